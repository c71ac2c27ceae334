#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zev4test
{
    // Pointer input synthesised on the X server of $DISPLAY through the XTEST
    // extension, so that it reaches whichever window lies under the pointer,
    // in this process or in a plug-in's, exactly as a person's click does.
    // XTEST's library is loaded at run time: only the tests that click need it.
    class XPointer
    {
    public:
        XPointer();
        ~XPointer();

        // False when no connection to the display could be made or XTEST's
        // library is missing; whyUnavailable() then says which.
        bool isAvailable() const;
        juce::String whyUnavailable() const;

        // Moves the pointer there and presses and releases a button.
        void click (juce::Point<int> screenPosition, unsigned int button = 1);

        // The top-level windows that are on the screen now.
        std::vector<unsigned long> viewableTopLevelWindows() const;

        // A window's area on the screen.
        juce::Rectangle<int> screenBoundsOf (unsigned long window) const;

    private:
        struct Impl;
        Impl* impl = nullptr;

        JUCE_DECLARE_NON_COPYABLE (XPointer)
    };
}
