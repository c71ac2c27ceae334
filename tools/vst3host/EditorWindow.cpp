/*
 * Shows a hosted plug-in's editor on the X desktop as a top-level window and captures screen
 * pixels by reading the root window back from the X server. EditorWindow owns the editor it gets
 * from the plug-in. Construction, resize and destruction each run the message loop, so window
 * events and the plug-in's queued messages are handled at those points. grab waits, then passes
 * the window's bounds to grabScreenArea, which opens its own short-lived XConnection and copies
 * the area pixel by pixel into an RGB image. writePng saves such an image and refuses null ones.
 */
#include "EditorWindow.h"

#include "HostSession.h"
#include "XConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zev4host
{
    EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position)
    {
        // The unique_ptr takes ownership here. It is null when the plug-in has no editor, and
        // every other method checks for that.
        editor.reset (plugin.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        // The hosted view is attached when the host's component becomes
        // visible on the desktop, so hide it until it has a window.
        editor->setVisible (false);
        editor->setTopLeftPosition (position);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The message loop runs so the window is mapped and the plug-in's view is attached before
        // the constructor returns.
        pumpMessages (100);
    }

    EditorWindow::~EditorWindow()
    {
        if (editor != nullptr)
        {
            // JUCE's embedding of the plug-in's view answers a move or a
            // resize with a message to itself that it does not take back when
            // it is deleted: let the window's last events arrive, then every
            // message they queued, while it still exists.
            pumpMessages (50);
            // The flag is shared with the lambda, so it stays alive if the wait below times out
            // and the lambda runs after this destructor.
            auto reached = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([reached] { *reached = true; });
            // callAsync messages are delivered in order, so the flag being set means everything
            // queued before it has run. The wait is capped at 2000 ms in 10 ms steps.
            for (int waited = 0; ! *reached && waited < 2000; waited += 10)
                pumpMessages (10);

            editor->removeFromDesktop();
            editor.reset();
            // Gives messages queued by the removal and the deletion time to be delivered.
            pumpMessages (20);
        }
    }

    void EditorWindow::resize (int width, int height)
    {
        if (editor == nullptr)
            return;

        editor->setSize (width, height);
        // The plug-in's answer to the new size and the resulting repaint are handled before resize
        // returns.
        pumpMessages (100);
    }

    juce::Rectangle<int> EditorWindow::getScreenBounds() const
    {
        return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
    }

    std::optional<juce::Image> EditorWindow::grab (int settleMilliseconds) const
    {
        // An engaged optional holding a null image, unlike grabScreenArea's empty optional, which
        // means no display.
        if (editor == nullptr)
            return juce::Image();

        pumpMessages (settleMilliseconds);
        // Bounds are read after settling, since the plug-in may have moved or resized its window
        // meanwhile.
        return grabScreenArea (getScreenBounds());
    }

    namespace
    {
        juce::Rectangle<int> wholeScreen (Display* display)
        {
            const int screen = DefaultScreen (display);
            // A rectangle at (0, 0) with the size of the default screen.
            return { DisplayWidth (display, screen), DisplayHeight (display, screen) };
        }
    }

    std::optional<juce::Rectangle<int>> screenArea()
    {
        const XConnection connection;
        if (connection.get() == nullptr)
            return std::nullopt;

        return wholeScreen (connection.get());
    }

    std::optional<juce::Image> grabScreenArea (juce::Rectangle<int> area)
    {
        const XConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
            return std::nullopt;

        const int screen = DefaultScreen (display);
        juce::Image result;

        // An empty area, or one reaching past the screen, leaves result null but still engaged.
        if (! area.isEmpty() && wholeScreen (display).contains (area))
        {
            // Flushes outstanding requests and waits for the server, so the capture includes
            // drawing already requested.
            XSync (display, False);

            if (XImage* x = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(),
                                       (unsigned int) area.getWidth(), (unsigned int) area.getHeight(),
                                       AllPlanes, ZPixmap))
            {
                result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
                juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

                // Scales one masked field of a pixel to 0 to 255. With mask 0xf800 the shift is 11
                // and the maximum 31, so a field value of 16 gives 16 × 255 / 31 = 131. With
                // 0xff0000 the value passes through unchanged. A zero mask gives 0.
                const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
                {
                    if (mask == 0)
                        return 0;
                    int shift = 0;
                    while (((mask >> shift) & 1) == 0)
                        ++shift;
                    const auto maximum = mask >> shift;
                    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
                };

                for (int y = 0; y < area.getHeight(); ++y)
                    for (int px = 0; px < area.getWidth(); ++px)
                    {
                        // Reading pixel by pixel through XGetPixel works for any depth and byte
                        // order the server returns.
                        const auto p = XGetPixel (x, px, y);
                        pixels.setPixelColour (px, y, juce::Colour (channel (p, x->red_mask),
                                                                    channel (p, x->green_mask),
                                                                    channel (p, x->blue_mask)));
                    }

                // Frees the XImage and its pixel data. The copy in result is kept.
                XDestroyImage (x);
            }
        }

        return result;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        if (! image.isValid())
            return false;

        // Deleted first because FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }
}
