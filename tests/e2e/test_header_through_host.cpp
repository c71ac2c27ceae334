// The header through the real bundle: the project's VST3 host opens the
// plug-in's window on the X server, and clicks synthesised there reach the
// plug-in as a person's would. What changes is read back from the host (its
// parameters and latency) and from the screen.
#include "EditorWindow.h"
#include "HostSession.h"
#include "XConnection.h"
#include "editor/VarnokEQEditor.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/HostedPlugin.h"
#include "support/PrivateXServer.h"
#include "support/ScopedUserHome.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zev4test;

namespace
{
    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMilliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            zev4host::pumpMessages (20);

        return condition();
    }

    int channelDifference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    // The largest difference between two images over an area of both.
    int worstDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int worst = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                worst = juce::jmax (worst, channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)));
        return worst;
    }

    float hostedValue (juce::AudioPluginInstance& plugin, const char* paramId)
    {
        auto* p = zev4host::findParameter (plugin, paramId);
        return p != nullptr ? p->getValue() : -1.0f;
    }

    // Each test runs on an X server of its own (see delegateToPrivateXServer),
    // so no other test's window or pointer can get in the way of its clicks.
    class HeaderThroughHost : public ::testing::Test
    {
    protected:
        // Loads the bundle and opens its window through the host; false when
        // that failed (and the test has failed).
        bool open()
        {
            if (! pointer.isAvailable())
            {
                ADD_FAILURE() << pointer.whyUnavailable();
                return false;
            }

            plugin = loadTestBundle (48000.0, 512);

            if (plugin == nullptr)
                return false;

            window = std::make_unique<zev4host::EditorWindow> (*plugin, juce::Point<int> (40, 60));

            if (! window->isOpen())
            {
                ADD_FAILURE() << "the plug-in opened no editor";
                return false;
            }

            // The editor class itself says where its header areas are and
            // what they look like at this size.
            screen = window->getScreenBounds();
            local = std::make_unique<VarnokEQEditor> (localProcessor);
            local->setSize (screen.getWidth(), screen.getHeight());
            grabWindow(); // lets it paint once
            return true;
        }

        // The window as the screen shows it, after letting it paint.
        juce::Image grabWindow()
        {
            const auto image = window->grab (300);
            if (! image)
                ADD_FAILURE() << "cannot grab the window: " << zev4host::XConnection::failureMessage();
            return image.value_or (juce::Image());
        }

        void TearDown() override
        {
            window.reset();
            local.reset();
        }

        juce::Point<int> onScreen (juce::Rectangle<float> area) const
        {
            return screen.getPosition() + area.getCentre().roundToInt();
        }

        // What the editor paints for a state, to compare with the screen.
        juce::Image localPaint()
        {
            return local->createComponentSnapshot (local->getLocalBounds(), false, 1.0f);
        }

        ScopedUserHome home; // before any editor opens: never the user's presets
        XPointer pointer;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<zev4host::EditorWindow> window;
        juce::Rectangle<int> screen;

        VarnokAudioProcessor localProcessor;
        std::unique_ptr<VarnokEQEditor> local;
    };
}

TEST_F (HeaderThroughHost, TwoClicksOnNextShowTheThirdPresetAndSetItsParametersInTheHost)
{
    if (delegateToPrivateXServer() || ! open())
        return;

    const auto box = local->presetBoxArea.getSmallestIntegerContainer().reduced (4);
    EXPECT_EQ (hostedValue (*plugin, ParamIDs::xavLowBoost), 0.0f);

    const auto driveReaches = [&] (float value)
    {
        return pumpUntil ([&] { return std::abs (hostedValue (*plugin, ParamIDs::drive) - value) < 1.0e-4f; });
    };

    // Preset 1, "Vocal Air", drives at 0.15; preset 2 at 0.25.
    pointer.click (onScreen (local->nextPresetArea));
    ASSERT_TRUE (driveReaches (0.15f)) << "the first click did not load the next preset";
    pointer.click (onScreen (local->nextPresetArea));
    ASSERT_TRUE (driveReaches (0.25f)) << "the second click did not load the next preset";

    // "Vocal Warm": 100 Hz, 3, 0, 8k, 20k, 2, 0, 0.2 and drive 0.25,
    // normalised as the host sees them.
    const std::pair<const char*, float> expected[] = {
        { ParamIDs::xavLowFreq, 1.0f }, { ParamIDs::xavLowBoost, 0.3f }, { ParamIDs::xavLowCut, 0.0f },
        { ParamIDs::xavHighFreq, 0.5f }, { ParamIDs::xavAttenSel, 1.0f }, { ParamIDs::xavHighBoost, 0.2f },
        { ParamIDs::xavHighCut, 0.0f }, { ParamIDs::xavHighBw, 0.2f }, { ParamIDs::drive, 0.25f } };

    for (auto [id, value] : expected)
        EXPECT_NEAR (hostedValue (*plugin, id), value, 1.0e-4f) << id;

    // The box on the screen shows the name exactly as the editor draws it.
    const auto shown = grabWindow();
    ASSERT_TRUE (shown.isValid());

    local->currentPresetName = "Vocal Warm";
    EXPECT_LE (worstDifference (shown, localPaint(), box), 8);

    for (auto* other : { "Vocal Air", "Default" })
    {
        local->currentPresetName = other;
        EXPECT_GT (worstDifference (shown, localPaint(), box), 60) << other;
    }
}

TEST_F (HeaderThroughHost, ChoosingX4InTheOsMenuChangesTheLatencyTheHostSees)
{
    if (delegateToPrivateXServer() || ! open())
        return;

    EXPECT_EQ (plugin->getLatencySamples(), 0);
    const auto before = pointer.viewableTopLevelWindows();

    pointer.click (onScreen (local->oversamplingArea));

    // The menu is a window of its own, opened against the OS box.
    unsigned long menu = 0;
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (auto w : pointer.viewableTopLevelWindows())
            if (std::find (before.begin(), before.end(), w) == before.end())
                menu = w;
        return menu != 0;
    })) << "no menu opened";

    const auto menuBounds = pointer.screenBoundsOf (menu);
    const auto osBox = local->oversamplingArea.translated ((float) screen.getX(), (float) screen.getY());
    EXPECT_NEAR ((float) menuBounds.getX(), osBox.getX(), 4.0f);
    EXPECT_TRUE (menuBounds.getY() >= (int) osBox.getBottom() - 1 || menuBounds.getBottom() <= (int) osBox.getY() + 1);

    // Its rows from the bottom up are x32, x16, x8 and x4, each of the
    // framework's standard item height.
    juce::LookAndFeel_V4 lookAndFeel;
    int itemWidth = 0, itemHeight = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("x4", false, -1, itemWidth, itemHeight);
    const int border = lookAndFeel.getPopupMenuBorderSize();
    const juce::Point<int> x4 (menuBounds.getCentreX(), menuBounds.getBottom() - border - 3 * itemHeight - itemHeight / 2);

    // The framework ignores a release in a menu's first moments (it would
    // be the release of the click that opened it); a person is slower.
    zev4host::pumpMessages (400);
    pointer.click (x4);

    // The latency of four times oversampling, as the processor reports it.
    localProcessor.prepareToPlay (48000.0, 512);
    localProcessor.osFactor = 4;
    localProcessor.rebuildProcessing();
    const int expectedLatency = localProcessor.getLatencySamples();
    ASSERT_GT (expectedLatency, 0);

    EXPECT_TRUE (pumpUntil ([&] { return plugin->getLatencySamples() == expectedLatency; }))
        << "the host sees a latency of " << plugin->getLatencySamples();

    // And the OS box says so.
    const auto shown = grabWindow();
    EXPECT_LE (worstDifference (shown, localPaint(), local->oversamplingArea.getSmallestIntegerContainer().reduced (4)), 8);
}
