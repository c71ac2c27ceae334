// The plug-in's window through the real bundle: opened by the project's VST3
// host in a real X window, grabbed from the screen, and opened and closed
// again and again while audio runs.
#include "EditorWindow.h"
#include "HostSession.h"
#include "XConnection.h"
#include "editor/VarnokEQEditor.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/EditorTestSupport.h"
#include "support/HostedPlugin.h"
#include "support/PrivateXServer.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <malloc.h>
#include <thread>

using namespace zev4test;

namespace
{
    juce::File bundleFile() { return juce::File (ZEV4_TEST_BUNDLE); }

    juce::File hostTool()
    {
       #ifdef ZEV4_HOST_TOOL
        return juce::File (ZEV4_HOST_TOOL);
       #else
        // <build>/Zev4_artefacts/<config>/VST3/<bundle> -> <build>/tools/vst3host/zev4-host
        return bundleFile().getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory()
                   .getChildFile ("tools/vst3host/zev4-host");
       #endif
    }

    struct Screenshot
    {
        juce::Image image;   // null when the tool wrote no picture
        juce::String output;
        int exitCode = -1;
    };

    // Runs the host tool on the test bundle, on an X server of its own with a
    // screen of the given size: processes a little audio with the given
    // settings, opens the plug-in's window, asks for a size, grabs.
    Screenshot screenshotThroughHostTool (const juce::StringArray& settings, juce::Point<int> size,
                                          const juce::String& screen = "1920x1080x24")
    {
        PrivateXServer x (screen);
        EXPECT_TRUE (x.getDisplay().isNotEmpty()) << "Xvfb did not start";
        if (x.getDisplay().isEmpty())
            return {};

        const ScopedConfigHome configHome;
        const auto png = configHome.folder().getChildFile ("editor.png");

        juce::StringArray args { "env", "DISPLAY=" + x.getDisplay(),
                                 "HOME=" + configHome.folder().getParentDirectory().getFullPathName(),
                                 "XDG_CONFIG_HOME=" + configHome.folder().getFullPathName(),
                                 hostTool().getFullPathName(), bundleFile().getFullPathName(),
                                 "--seconds", "0.2", "--screenshot", png.getFullPathName() };
        if (size != juce::Point<int>())
            args.addArray ({ "--editor-size", juce::String (size.x) + "x" + juce::String (size.y) });
        for (const auto& s : settings)
            args.addArray ({ "--set", s });

        juce::ChildProcess tool;
        Screenshot result;
        EXPECT_TRUE (tool.start (args)) << hostTool().getFullPathName();
        result.output = tool.readAllProcessOutput();
        EXPECT_TRUE (tool.waitForProcessToFinish (60000));
        result.exitCode = (int) tool.getExitCode();

        result.image = juce::ImageFileFormat::loadFrom (png);

        // Kept for the README when asked for.
        if (const auto dir = juce::SystemStats::getEnvironmentVariable ("ZEV4_SCREENSHOT_DIR", {}); dir.isNotEmpty())
            png.copyFileTo (juce::File (dir).getChildFile ("editor-" + juce::String (result.image.getWidth()) + "x"
                                                            + juce::String (result.image.getHeight()) + ".png"));
        return result;
    }

    // Mean absolute difference per channel (0..255) of two images over an area.
    double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                       + std::abs (p.getBlue() - q.getBlue());
                n += 3;
            }
        return n > 0 ? sum / n : 0.0;
    }

    // The faceplate photograph as the window should show it: stretched over
    // the band below the header.
    juce::Image expectedFaceplate (int width, int height)
    {
        const auto photo = juce::ImageCache::getFromMemory (BinaryData::faceplate_png, BinaryData::faceplate_pngSize);
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        const float s = (float) height / 701.0f;
        g.drawImage (photo, { 0.0f, 98.0f * s, (float) width, 413.0f * s }, juce::RectanglePlacement::stretchToFit);
        return image;
    }

    // What the editor draws in-process with the same settings, to compare
    // the real window with, region by region.
    juce::Image inProcessReference (const juce::StringArray& settings, int width, int height)
    {
        const ScopedConfigHome configHome;
        VarnokAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        for (const auto& s : settings)
        {
            auto* p = processor.apvts.getParameter (s.upToFirstOccurrenceOf ("=", false, false));
            p->setValueNotifyingHost (p->getValueForText (s.fromFirstOccurrenceOf ("=", false, false)));
        }
        processor.updateDspFromParameters();

        VarnokEQEditor editor (processor);
        editor.setSize (width, height);
        return editor.createComponentSnapshot (editor.getLocalBounds(), false, 1.0f).convertedToFormat (juce::Image::RGB);
    }

    struct Place
    {
        const char* name;
        float left, top, right, bottom;
    };

    // The photographed controls, in reference units.
    const Place controls[] = {
        { "low boost knob", 362, 143, 492, 273 },   { "low cut knob", 550, 143, 680, 273 },
        { "high boost knob", 802, 143, 932, 273 },  { "high cut knob", 986, 143, 1116, 273 },
        { "bandwidth knob", 676, 336, 806, 466 },   { "low frequency lever", 450, 312, 594, 492 },
        { "high frequency lever", 886, 308, 1036, 494 }, { "attenuation selector", 1162, 110.5f, 1312, 305.5f },
        { "power lever", 1215, 343, 1307, 459 },    { "section switch", 301, 357, 373, 447 },
        { "power lamp", 1144, 243, 1268, 367 },
    };

    juce::Rectangle<int> placeOf (const Place& p, int width, int height)
    {
        const float sx = (float) width / 1480.0f, s = (float) height / 701.0f;
        return juce::Rectangle<float>::leftTopRightBottom (p.left * sx, p.top * s, p.right * sx, p.bottom * s)
            .toNearestInt();
    }

    bool isCurve (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() > 0x90 && c.getBlue() < 0x90; }

    void checkWindow (const juce::Image& shot, const juce::StringArray& settings, int width, int height)
    {
        ASSERT_TRUE (shot.isValid());
        ASSERT_EQ (shot.getWidth(), width);
        ASSERT_EQ (shot.getHeight(), height);

        const float s = (float) height / 701.0f;
        const int faceTop = (int) std::ceil (98.0f * s), faceBottom = (int) (511.0f * s);

        // The faceplate photograph fills its band wherever no control lies.
        const auto faceplate = expectedFaceplate (width, height);
        juce::RectangleList<int> bare ({ 0, faceTop + 2, width, faceBottom - faceTop - 4 });
        for (const auto& c : controls)
            bare.subtract (placeOf (c, width, height).expanded (4));
        double bareDifference = 0.0;
        int bareArea = 0;
        for (const auto& r : bare)
        {
            bareDifference += meanDifference (shot, faceplate, r) * r.getWidth() * r.getHeight();
            bareArea += r.getWidth() * r.getHeight();
        }
        EXPECT_LT (bareDifference / bareArea, 6.0) << "the faceplate photograph is not where it belongs";
        // ...and the header above it is not the photograph.
        EXPECT_GT (meanDifference (shot, faceplate, { 0, 0, width, faceTop - 2 }), 10.0);

        // Every control is drawn on its place, as the editor draws it.
        const auto reference = inProcessReference (settings, width, height);
        for (const auto& c : controls)
        {
            const auto area = placeOf (c, width, height);
            EXPECT_LT (meanDifference (shot, reference, area), 4.0) << c.name;
        }

        // The response curve runs across the strip.
        int columnsWithCurve = 0;
        for (int x = 0; x < width; ++x)
            for (int y = faceBottom; y < height; ++y)
                if (isCurve (shot.getPixelAt (x, y)))
                {
                    ++columnsWithCurve;
                    break;
                }
        EXPECT_GT (columnsWithCurve, width * 9 / 10);
        EXPECT_LT (meanDifference (shot, reference, { 0, faceBottom, width, height - faceBottom }), 4.0);
    }

    // Settings as the host shows them, so that every lever is away from its
    // first position and the curve bends both ways.
    const juce::StringArray screenshotSettings { "xav_low_freq=60 Hz", "xav_low_boost=6", "xav_low_cut=3",
                                                 "xav_high_freq=9k", "xav_high_boost=8", "xav_high_bw=0.5",
                                                 "xav_atten_sel=10k", "xav_high_cut=2" };
}

//==============================================================================
TEST (EditorWindowThroughHost, OpensAtItsOpeningSizeShowingFaceplateControlsAndCurve)
{
    const auto shot = screenshotThroughHostTool (screenshotSettings, {});
    EXPECT_EQ (shot.exitCode, 0) << shot.output;
    EXPECT_TRUE (shot.output.contains ("Editor:    917 x 434")) << shot.output;
    checkWindow (shot.image, screenshotSettings, 917, 434);
}

TEST (EditorWindowThroughHost, GrowsToItsLargestSizeWhenTheHostAsksForMore)
{
    // The host asks for more than the largest size; the plug-in holds it to
    // 1480 x 701.
    const auto shot = screenshotThroughHostTool (screenshotSettings, { 2000, 1000 });
    EXPECT_EQ (shot.exitCode, 0) << shot.output;
    EXPECT_TRUE (shot.output.contains ("Editor:    1480 x 701")) << shot.output;
    checkWindow (shot.image, screenshotSettings, 1480, 701);
}

TEST (EditorWindowThroughHost, ScreenshotOfAWindowThatDoesNotFitOnTheScreenFailsAndWritesNothing)
{
    // X hands back only the part of a window that is on the screen; the tool
    // must not pass that off as the whole window.
    struct Case
    {
        const char* screen;
        const char* named;   // as the tool's message names it
        bool fits;
    };

    const Case cases[] = {
        { "1280x1024x24", "1280 x 1024", false },
        { "1479x1024x24", "1479 x 1024", false },   // one column short
        { "1480x700x24", "1480 x 700", false },     // one row short
        { "1480x701x24", "1480 x 701", true },      // exactly the window
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        const auto shot = screenshotThroughHostTool ({}, { 1480, 701 }, c.screen);

        if (c.fits)
        {
            EXPECT_EQ (shot.exitCode, 0) << shot.output;
            EXPECT_EQ (shot.image.getWidth(), 1480);
            EXPECT_EQ (shot.image.getHeight(), 701);
        }
        else
        {
            EXPECT_NE (shot.exitCode, 0) << shot.output;
            EXPECT_FALSE (shot.image.isValid()) << "a picture was written";
            EXPECT_TRUE (shot.output.contains ("does not fit on the " + juce::String (c.named) + " screen")) << shot.output;
        }
    }
}

TEST (EditorWindowThroughHost, ScreenGrabRefusesAnAreaReachingPastTheScreen)
{
    const auto screen = zev4host::screenArea();
    ASSERT_TRUE (screen.has_value()) << zev4host::XConnection::failureMessage();
    ASSERT_FALSE (screen->isEmpty());

    // The width of what a grab gave; -1 when it could not connect.
    const auto width = [] (juce::Rectangle<int> area)
    {
        const auto image = zev4host::grabScreenArea (area);
        if (! image)
        {
            ADD_FAILURE() << zev4host::XConnection::failureMessage();
            return -1;
        }
        return image->isValid() ? image->getWidth() : 0;
    };

    EXPECT_EQ (width ({ screen->getRight() - 10, screen->getBottom() - 10, 10, 10 }), 10);
    EXPECT_EQ (width ({ screen->getRight() - 10, 0, 11, 10 }), 0);
    EXPECT_EQ (width ({ 0, screen->getBottom() - 10, 10, 11 }), 0);
    EXPECT_EQ (width ({ -1, 0, 10, 10 }), 0);
}

TEST (EditorWindowThroughHost, HostResizesStayWithinTheLimitsAtTheFixedRatio)
{
    const ScopedConfigHome configHome;
    auto plugin = loadTestBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    zev4host::EditorWindow window (*plugin);
    ASSERT_TRUE (window.isOpen());
    EXPECT_EQ (window.getScreenBounds().getWidth(), 917);
    EXPECT_EQ (window.getScreenBounds().getHeight(), 434);

    const juce::Point<int> requests[] = { { 2000, 1000 }, { 300, 100 }, { 1100, 700 }, { 800, 300 } };
    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.toString());
        window.resize (request.x, request.y);
        const auto size = window.getScreenBounds();
        EXPECT_GE (size.getWidth(), 621);
        EXPECT_LE (size.getWidth(), 1480);
        EXPECT_GE (size.getHeight(), 294);
        EXPECT_LE (size.getHeight(), 701);
        // The wrapper rounds the constrained size up to whole pixels.
        EXPECT_NEAR (size.getHeight(), size.getWidth() * 701.0 / 1480.0, 1.0);
    }
}

//==============================================================================
namespace
{
    // Counts the X windows of this process (JUCE marks each window it
    // creates with the process id); other tests may open windows on the
    // same server at the same time.
    int countOwnWindows (Display* display, Window w, Atom pidAtom)
    {
        int total = 0;

        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            if (items == 1 && format == 32 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) getpid())
                ++total;
            XFree (data);
        }

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &n) != 0)
        {
            for (unsigned int i = 0; i < n; ++i)
                total += countOwnWindows (display, children[i], pidAtom);
            if (children != nullptr)
                XFree (children);
        }
        return total;
    }

    int windowsOfThisProcess()
    {
        const zev4host::XConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
        {
            ADD_FAILURE() << "cannot count the windows: " << zev4host::XConnection::failureMessage();
            return -1;
        }
        return countOwnWindows (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WM_PID", False));
    }

    size_t heapInUse()
    {
        malloc_trim (0);
        return mallinfo2().uordblks;
    }
}

TEST (EditorWindowThroughHost, OpeningAndClosingItTwentyTimesWhileAudioRunsLeaksAndChangesNothing)
{
    const ScopedConfigHome configHome;
    auto plugin = loadTestBundle (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (zev4host::setParameterFromText (*plugin, ParamIDs::xavLowBoost, "5"));

    HostNotificationCounter host (*plugin);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> audioWasFinite { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            plugin->processBlock (buffer, midi);
            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                audioWasFinite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const int windowsBefore = windowsOfThisProcess();

    // Once first, so that what lives for the program's life (decoded
    // photographs, fonts) is counted before, not as growth.
    {
        zev4host::EditorWindow window (*plugin);
        ASSERT_TRUE (window.isOpen());
        zev4host::pumpMessages (100);
    }
    zev4host::pumpMessages (100);
    const auto heapBefore = heapInUse();

    for (int i = 0; i < 20; ++i)
    {
        zev4host::EditorWindow window (*plugin, { 30 * i, 10 * i });
        ASSERT_TRUE (window.isOpen()) << i;
        zev4host::pumpMessages (60);
        if (i == 0)
        {
            EXPECT_GT (windowsOfThisProcess(), windowsBefore); // the count sees our windows
        }
    }

    zev4host::pumpMessages (200);
    const auto heapAfter = heapInUse();
    const int windowsAfter = windowsOfThisProcess();

    running = false;
    audio.join();

    EXPECT_EQ (windowsAfter, windowsBefore);
    // A window's worth of components and pictures is far more than this; what
    // is left is the allocator's and the framework's own bookkeeping.
    EXPECT_LT ((double) heapAfter - (double) heapBefore, 256.0 * 1024.0)
        << "heap before " << heapBefore << ", after " << heapAfter;

    EXPECT_GT (blocks.load(), 100);
    EXPECT_TRUE (audioWasFinite.load());
    EXPECT_EQ (host.changes.load(), 0);
    EXPECT_EQ (host.gestureBegins.load(), 0);
    EXPECT_EQ (zev4host::findParameter (*plugin, ParamIDs::xavLowBoost)->getCurrentValueAsText().getFloatValue(), 5.0f);
}
