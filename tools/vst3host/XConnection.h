#pragma once

#include <juce_core/juce_core.h>

struct _XDisplay; // Xlib's Display

namespace zev4host
{
    // A connection of this program's own to the X server of $DISPLAY (JUCE's
    // is not ours to share), closed when it goes.
    // An X server resets itself when its last client leaves (Xvfb does unless
    // started with -noreset) and turns away a connection that comes
    // meanwhile: the connect fails with EAGAIN, or the server drops it. Xlib
    // does not try again, so this does, for up to two seconds.
    class XConnection
    {
    public:
        XConnection();
        ~XConnection();

        // Null when no connection could be made.
        _XDisplay* get() const noexcept { return display; }

        // What to tell the user when no connection could be made.
        static juce::String failureMessage();

    private:
        _XDisplay* display = nullptr;

        JUCE_DECLARE_NON_COPYABLE (XConnection)
    };
}
