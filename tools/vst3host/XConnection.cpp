/*
 * Opens an Xlib connection to the display named by DISPLAY, retrying for up to two seconds so that
 * a display server still starting up can be reached, and closes it on destruction. display stays
 * null when no display is named or every attempt fails. failureMessage tells those two cases
 * apart.
 */
#include "XConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <X11/Xlib.h>

namespace zev4host
{
    XConnection::XConnection()
    {
        using namespace std::chrono;

        // With no display named there is nothing to wait for.
        if (*XDisplayName (nullptr) == 0)
            return;

        // The wait between attempts doubles from 5 ms (5, 10, 20, 40, 80) and then stays at 100 ms
        // until two seconds have passed.
        const auto giveUp = steady_clock::now() + seconds (2);
        auto pause = milliseconds (5);

        while ((display = XOpenDisplay (nullptr)) == nullptr && steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for (pause);
            pause = std::min (pause * 2, milliseconds (100));
        }
    }

    XConnection::~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    juce::String XConnection::failureMessage()
    {
        const juce::String name (XDisplayName (nullptr));
        return name.isEmpty() ? juce::String ("could not connect to the X display: DISPLAY is not set")
                              : "could not connect to the X display " + name;
    }
}
