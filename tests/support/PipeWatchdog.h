#pragma once

// Runs code that must never wait on a named pipe (a FIFO), and tells
// whether it did, without hanging the test when it does.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace zev4test
{
    // Calls the function on this thread. Should it still be running after a
    // time far beyond any normal call, a writer opens the pipe and so releases
    // an open that waits for one; the call then counts as having waited.
    // Returns true when the call finished on its own.
    template <typename Function>
    bool finishesWithoutWaitingOn (const juce::File& pipe, Function&& function)
    {
        std::atomic<bool> finished { false }, released { false };

        std::thread watchdog ([&]
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);

            while (! finished && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));

            if (! finished)
            {
                released = true;

                // Read-write never waits itself; a reader that waits is let go
                // as a writer appears, and then finds the pipe empty.
                const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

                if (fd >= 0)
                    ::close (fd);
            }
        });

        function();
        finished = true;
        watchdog.join();
        return ! released;
    }
}
