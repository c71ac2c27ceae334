/*
 * HostNotificationCounter stays registered with its processor for its whole life and tallies each
 * callback. DesktopMouse builds every press, move and release through send, which stamps each
 * event with a strictly increasing time. The wheel uses the same clock. ScopedDesktopWindow ties
 * desktop membership to a scope, and pixelOf reads one pixel from a fresh snapshot.
 */
#include "support/EditorTestSupport.h"

#include <cstdlib>

namespace zev4test
{
    //==========================================================================
    HostNotificationCounter::HostNotificationCounter (juce::AudioProcessor& p) : processor (p)
    {
        // Registration here and removal in the destructor mean the processor must outlive the
        // counter.
        processor.addListener (this);
    }

    HostNotificationCounter::~HostNotificationCounter()
    {
        processor.removeListener (this);
    }

    void HostNotificationCounter::reset() noexcept
    {
        changes = 0;
        gestureBegins = 0;
        gestureEnds = 0;
        // The -1 values mean that no change has been seen yet, the same as at construction.
        lastIndex = -1;
        lastValue = -1.0f;
    }

    void HostNotificationCounter::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
    {
        ++changes;
        lastIndex = index;
        lastValue = value;
    }

    void HostNotificationCounter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
    {
        ++gestureBegins;
    }

    void HostNotificationCounter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
    {
        ++gestureEnds;
    }

    //==========================================================================
    void DesktopMouse::send (juce::Point<float> position, juce::ModifierKeys mods)
    {
        auto* peer = window.getPeer();
        // Checked only in debug builds. The window must already be on the desktop, for instance
        // through ScopedDesktopWindow.
        jassert (peer != nullptr);

        // Each event is at least one millisecond after the one before. With the previous time at
        // 1000 and the clock also at 1000, this event gets 1001, so events sent within one
        // millisecond keep their order.
        time = juce::jmax (time + 1, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    void DesktopMouse::press (juce::Point<float> position)
    {
        send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void DesktopMouse::release (juce::Point<float> position)
    {
        send (position, juce::ModifierKeys());
    }

    void DesktopMouse::drag (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);

        // Ten moves with the button held, each a tenth further. From (0,0) to (100,0) the moves go
        // to x = 10, 20, up to 100, so the last move lands exactly on the release point.
        for (int step = 1; step <= 10; ++step)
            send (from + (to - from) * ((float) step / 10.0f),
                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

        release (to);
    }

    void DesktopMouse::wheel (juce::Point<float> position, float deltaY)
    {
        auto* peer = window.getPeer();
        jassert (peer != nullptr);

        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;

        // The wheel goes to the component under the pointer, so move there first.
        send (position, juce::ModifierKeys());
        // The wheel event gets its own time, later than the move just sent.
        time = juce::jmax (time + 1, juce::Time::currentTimeMillis());
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);
    }

    void DesktopMouse::click (juce::Point<float> position)
    {
        press (position);
        release (position);
    }

    void DesktopMouse::doubleClick (juce::Point<float> position)
    {
        click (position);
        // The two clicks are sent back to back, one millisecond apart per event, well inside any
        // double-click interval.
        click (position);
    }

    //==========================================================================
    ScopedDesktopWindow::ScopedDesktopWindow (juce::Component& c) : component (c)
    {
        // No window style flags are passed, so the component gets a bare window of its own.
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ScopedDesktopWindow::~ScopedDesktopWindow()
    {
        component.removeFromDesktop();
    }

    juce::Colour pixelOf (juce::Component& c, int x, int y)
    {
        // Each call renders the whole component into a new image at scale 1, so reading many
        // pixels repaints it many times. x and y are measured from the component's top-left
        // corner.
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
        return image.getPixelAt (x, y);
    }
}
