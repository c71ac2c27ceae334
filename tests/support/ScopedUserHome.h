#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>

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
        ScopedUserHome()
        {
            // X clients find their credentials in ~/.Xauthority unless told
            // otherwise; windows opened meanwhile must still reach the display.
            if (std::getenv ("XAUTHORITY") == nullptr)
            {
                const auto cookies = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Xauthority");
                ::setenv ("XAUTHORITY", cookies.getFullPathName().toRawUTF8(), 1);
                setXAuthority = true;
            }

            home.createDirectory();
            configHome.createDirectory();
            set ("HOME", home.getFullPathName(), oldHome);
            set ("XDG_CONFIG_HOME", configHome.getFullPathName(), oldConfigHome);
        }

        ~ScopedUserHome()
        {
            restore ("HOME", oldHome);
            restore ("XDG_CONFIG_HOME", oldConfigHome);

            if (setXAuthority)
                ::unsetenv ("XAUTHORITY");

            home.deleteRecursively();
        }

        // Where the application-data folder now is.
        const juce::File& folder() const noexcept { return configHome; }

    private:
        static void set (const char* name, const juce::String& value, std::unique_ptr<juce::String>& old)
        {
            if (const char* current = std::getenv (name))
                old = std::make_unique<juce::String> (current);

            ::setenv (name, value.toRawUTF8(), 1);
        }

        static void restore (const char* name, const std::unique_ptr<juce::String>& old)
        {
            if (old != nullptr)
                ::setenv (name, old->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

        juce::File home = juce::File::createTempFile ("zev4-home");
        juce::File configHome = home.getChildFile (".config");
        std::unique_ptr<juce::String> oldHome, oldConfigHome;
        bool setXAuthority = false;
    };
}
