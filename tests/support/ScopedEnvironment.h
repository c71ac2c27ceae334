#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace zev4test
{
    // Sets an environment variable (or, given nothing, unsets it) for the
    // object's life, then puts back what was there.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* n, const std::optional<juce::String>& value) : name (n)
        {
            if (const char* old = std::getenv (name))
                oldValue = juce::String (old);

            if (value)
                ::setenv (name, value->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            if (oldValue)
                ::setenv (name, oldValue->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        std::optional<juce::String> oldValue;

        JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
    };
}
