#pragma once

#include <juce_core/juce_core.h>

namespace zev4test
{
    // An Xvfb of its own, so that tests that click on the screen and read it
    // back are never disturbed by the windows or the pointer of tests running
    // beside them on the shared display.
    class PrivateXServer
    {
    public:
        // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH for its one screen.
        explicit PrivateXServer (const juce::String& screen = "1920x1080x24");
        ~PrivateXServer();

        // ":<n>", or empty when the server could not be started.
        const juce::String& getDisplay() const noexcept { return display; }

    private:
        juce::ChildProcess server;
        juce::String display;

        JUCE_DECLARE_NON_COPYABLE (PrivateXServer)
    };

    // A process connects to one X display for good, so a test that needs a
    // private server runs in a child process of this test program: called
    // first thing in a test, it returns false in that child, which goes on
    // with the test, and true in the parent once it has run the child and
    // failed the test when the child's run failed.
    bool delegateToPrivateXServer();
}
