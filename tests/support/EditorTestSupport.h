#pragma once

// Helpers for the tests that open the plug-in's editor in-process.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#include "support/ScopedUserHome.h"

namespace zev4test
{
    // Every editor test runs with its own temporary home, so that it never
    // reads or writes a real user's presets.
    using ScopedConfigHome = ScopedUserHome;

    // Counts what a processor tells its host: parameter changes and gestures.
    class HostNotificationCounter : private juce::AudioProcessorListener
    {
    public:
        explicit HostNotificationCounter (juce::AudioProcessor& p);
        ~HostNotificationCounter() override;

        std::atomic<int> changes { 0 }, gestureBegins { 0 }, gestureEnds { 0 };
        std::atomic<int> lastIndex { -1 };
        std::atomic<float> lastValue { -1.0f };

        void reset() noexcept;

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

        juce::AudioProcessor& processor;
    };

    // Sends real mouse presses to a component that is on the desktop, through
    // its window peer, so that the framework's hit-testing decides who gets
    // them (exactly as for a click by a person).
    class DesktopMouse
    {
    public:
        explicit DesktopMouse (juce::Component& topLevel) : window (topLevel) {}

        // One press and release at a point in the top-level component.
        void click (juce::Point<float> position);
        // Two clicks close enough in time to count as a double-click.
        void doubleClick (juce::Point<float> position);
        // Press at one point, move there with the button held, release.
        void drag (juce::Point<float> from, juce::Point<float> to);
        // One notch of the wheel, up (deltaY > 0) or down.
        void wheel (juce::Point<float> position, float deltaY);

    private:
        void press (juce::Point<float> position);
        void release (juce::Point<float> position);
        void send (juce::Point<float> position, juce::ModifierKeys mods);

        juce::Component& window;
        juce::int64 time = 0;
    };

    // Puts a component on the desktop (a real X window) for the object's life.
    class ScopedDesktopWindow
    {
    public:
        explicit ScopedDesktopWindow (juce::Component& c);
        ~ScopedDesktopWindow();

    private:
        juce::Component& component;
    };

    // The centre of a child in its parent's coordinates.
    inline juce::Point<float> centreOf (const juce::Component& c) { return c.getBounds().toFloat().getCentre(); }

    // Reads one pixel of what a component draws, in its own coordinates.
    juce::Colour pixelOf (juce::Component& c, int x, int y);
}
