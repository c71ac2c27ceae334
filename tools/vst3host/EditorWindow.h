#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zev4host
{
    // Opens a hosted plug-in's editor in a top-level window of its own, the
    // way a DAW does, and reads back what that window shows on the screen.
    // Needs an X display; on a bare X server (Xvfb) the program must have
    // installed an X error handler before JUCE opened its first window.
    // One window per plug-in instance at a time: the plug-in keeps a single
    // editor.
    class EditorWindow
    {
    public:
        // Opens the editor at the plug-in's own size with its top-left corner
        // at `position` on the screen. isOpen() is false when the plug-in has
        // no editor.
        explicit EditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position = {});
        ~EditorWindow();

        bool isOpen() const noexcept { return editor != nullptr; }
        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

        // Asks for a new size as a host does when the user drags its window's
        // frame: the plug-in checks the size, may change it, and is resized.
        void resize (int width, int height);

        juce::Rectangle<int> getScreenBounds() const;

        // Lets the plug-in paint for a while, then grabs the window's pixels
        // from the X server, as grabScreenArea does. A null image when the
        // plug-in has no editor.
        std::optional<juce::Image> grab (int settleMilliseconds = 500) const;

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE (EditorWindow)
    };

    // The whole screen of $DISPLAY. Nothing when no connection to it could be
    // made (XConnection::failureMessage() says so).
    std::optional<juce::Rectangle<int>> screenArea();

    // Reads an area of the screen of $DISPLAY as an RGB image. Nothing when
    // no connection to it could be made; a null image when the area is not
    // wholly on the screen: a picture of part of the area would pass for the
    // whole of it.
    std::optional<juce::Image> grabScreenArea (juce::Rectangle<int> area);

    bool writePng (const juce::Image& image, const juce::File& file);
}
