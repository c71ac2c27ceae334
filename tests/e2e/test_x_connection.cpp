// The host's own connections to the X server: one that the server turns away
// for a moment is tried again, and one that never comes is reported as such,
// not as an area off the screen.
#include "EditorWindow.h"
#include "XConnection.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace zev4test;

namespace
{
    // An X server of its own whose every client slot is taken, so that it
    // turns each new connection away ("Maximum number of clients reached").
    class FullXServer
    {
    public:
        FullXServer()
        {
            // Xlib would take an empty name for $DISPLAY.
            if (server.getDisplay().isEmpty())
                return;

            // Full once three tries in a row are refused: a busy server turns
            // one away now and then without being full.
            for (int refusals = 0; refusals < 3 && connections.size() < 4096;)
            {
                if (Display* d = XOpenDisplay (server.getDisplay().toRawUTF8()))
                {
                    connections.push_back (d);
                    refusals = 0;
                }
                else
                {
                    ++refusals;
                }
            }
        }

        ~FullXServer()
        {
            for (auto* d : connections)
                XCloseDisplay (d);
        }

        bool isFull() const { return ! connections.empty(); }
        const juce::String& getDisplay() const { return server.getDisplay(); }

        // Lets one more client in.
        void freeOneSlot()
        {
            XCloseDisplay (connections.back());
            connections.pop_back();
        }

    private:
        PrivateXServer server;
        std::vector<Display*> connections;
    };
}

TEST (XConnection, ReachesAServerThatTurnedItAwayOnceASlotFrees)
{
    FullXServer full;
    ASSERT_TRUE (full.isFull()) << "could not start and fill a private Xvfb";
    const ScopedEnvironment display ("DISPLAY", full.getDisplay());

    std::thread letOneIn ([&full]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        full.freeOneSlot();
    });

    const zev4host::XConnection connection;
    letOneIn.join();

    EXPECT_NE (connection.get(), nullptr) << zev4host::XConnection::failureMessage();
}

TEST (XConnection, ScreenReadingsSayWhenNoConnectionCouldBeMade)
{
    FullXServer full;
    ASSERT_TRUE (full.isFull()) << "could not start and fill a private Xvfb";

    struct Case
    {
        const char* what;
        std::optional<juce::String> display; // nothing: DISPLAY unset
    };

    const Case cases[] = {
        { "a server that stays full", full.getDisplay() },
        { "no server at that display", juce::String (":65000") },
        { "DISPLAY unset", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedEnvironment display ("DISPLAY", c.display);

        // Nothing, where an area off the screen gives a null image.
        EXPECT_FALSE (zev4host::screenArea().has_value());
        EXPECT_FALSE (zev4host::grabScreenArea ({ 0, 0, 10, 10 }).has_value());
        EXPECT_TRUE (zev4host::XConnection::failureMessage().contains (c.display.value_or ("DISPLAY is not set")))
            << zev4host::XConnection::failureMessage();
    }
}
