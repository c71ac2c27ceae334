#pragma once

#include "support/ScopedEnvironment.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zev4test
{
    // Points the user's application-data folder at a fresh temporary folder
    // for the object's life. JUCE 7.0.5 on Linux does not read the
    // XDG_CONFIG_HOME variable (only a line of that name in
    // ~/.config/user-dirs.dirs) and otherwise uses ~/.config, so it is $HOME
    // that has to move; XDG_CONFIG_HOME is set as well for frameworks that
    // do read it. Both are restored afterwards, and the folder removed.
    class ScopedUserHome
    {
    public:
        ScopedUserHome() { configHome.createDirectory(); }
        ~ScopedUserHome() { home.deleteRecursively(); }

        // Where the application-data folder now is.
        const juce::File& folder() const noexcept { return configHome; }

    private:
        // X clients find their credentials in ~/.Xauthority unless told
        // otherwise; windows opened meanwhile must still reach the display.
        static juce::String xAuthority()
        {
            if (const char* set = std::getenv ("XAUTHORITY"))
                return set;
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Xauthority").getFullPathName();
        }

        // In this order: the credentials are found before the home moves.
        ScopedEnvironment credentials { "XAUTHORITY", xAuthority() };
        juce::File home = juce::File::createTempFile ("zev4-home");
        juce::File configHome = home.getChildFile (".config");
        ScopedEnvironment homeVariable { "HOME", home.getFullPathName() };
        ScopedEnvironment configHomeVariable { "XDG_CONFIG_HOME", configHome.getFullPathName() };
    };
}
