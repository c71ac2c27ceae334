/*
 * Starts a private Xvfb and reruns the current test in a child process of this program on that
 * display. The constructor launches the server and reads the display number it reports.
 * delegateToPrivateXServer tells the child from the parent by an environment marker: the child
 * goes on with the test, and the parent starts the child, waits for it and judges its output.
 */
#include "support/PrivateXServer.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zev4test
{
    namespace
    {
        // Only the marker's presence is checked, never its value.
        constexpr const char* childMarker = "ZEV4_TEST_ON_PRIVATE_DISPLAY";
    }

    PrivateXServer::PrivateXServer (const juce::String& screen)
    {
        // -noreset: a server that resets when its last client leaves turns
        // away whoever connects meanwhile.
        if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset",
                                                "-screen", "0", screen },
                            juce::ChildProcess::wantStdOut))
            return;

        // Xvfb writes the number of the display it took once it is ready.
        juce::String text;
        char buffer[32];
        // There is a ten-second limit. The deadline is checked only between reads, and a read of
        // zero or fewer bytes also ends the wait.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! text.containsChar ('\n') && juce::Time::getMillisecondCounter() < deadline)
        {
            const int n = server.readProcessOutput (buffer, (int) sizeof (buffer));

            if (n <= 0)
                break;

            // The number may arrive in pieces, so the text grows until a newline shows it is
            // complete.
            text += juce::String (buffer, (size_t) n);
        }

        // With no newline the display stays empty, which getDisplay reports as failure. For
        // example, the text "5\n" becomes ":5".
        if (text.containsChar ('\n'))
            display = ":" + text.trim();
    }

    PrivateXServer::~PrivateXServer()
    {
        // Stops the server when the object goes, so the display lasts exactly as long as its
        // PrivateXServer.
        server.kill();
    }

    bool delegateToPrivateXServer()
    {
        // In the child the marker is set, so the test body runs here, on the private display.
        if (std::getenv (childMarker) != nullptr)
            return false;

        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The filter names only the current test, so the child runs that single test.
        const auto filter = juce::String (test->test_suite_name()) + "." + test->name();

        PrivateXServer server;

        if (server.getDisplay().isEmpty())
        {
            ADD_FAILURE() << "could not start a private Xvfb";
            // True tells the caller to stop; the test is already marked failed.
            return true;
        }

        juce::String output;
        int exitCode = -1;

        {
            // Both variables are set only inside this block, so the child inherits them when it
            // starts. The parent's environment is put back before the checks below run.
            const ScopedEnvironment display ("DISPLAY", server.getDisplay());
            const ScopedEnvironment marker (childMarker, "1");

            juce::ChildProcess child;
            const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

            if (! child.start (juce::StringArray { self, "--gtest_filter=" + filter },
                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                ADD_FAILURE() << "could not start " << self;
                return true;
            }

            // Output is read until the child closes it; the wait then allows up to a minute more.
            output = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            exitCode = (int) child.getExitCode();
        }

        // The child must have run the test and passed it, not skipped it.
        EXPECT_TRUE (exitCode == 0 && output.contains ("[  PASSED  ] 1 test") && ! output.contains ("[  SKIPPED ]"))
            << "on " << server.getDisplay() << ", exit code " << exitCode << ":\n" << output;
        // Every path in the parent returns true, so the parent never runs the test body itself.
        return true;
    }
}
