#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Keeps block processing suspended for its lifetime, for a rebuild outside
// the host's preparation: the audio thread outputs silence instead of running
// on half-built state. Processing comes back on every way out, an exception
// from the rebuild included; if it was already suspended when the guard began
// (an outer guard), it stays so for the outer guard to resume.
class ScopedSuspension
{
public:
    explicit ScopedSuspension (juce::AudioProcessor& p) : processor (p), wasSuspended (p.isSuspended())
    {
        processor.suspendProcessing (true);
    }

    ~ScopedSuspension()
    {
        if (! wasSuspended)
            processor.suspendProcessing (false);
    }

private:
    juce::AudioProcessor& processor;
    const bool wasSuspended;

    JUCE_DECLARE_NON_COPYABLE (ScopedSuspension)
};
