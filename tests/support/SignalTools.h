#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Small signal helpers for audio tests.
namespace zev4test
{
    // Fills every channel with reproducible white noise of the given peak.
    void fillNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed, float peak = 0.5f);

    // Fills every channel with the same sine, phase 0 at sample 0.
    void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude);

    bool allFinite (const juce::AudioBuffer<float>& buffer);

    // True when both buffers hold exactly the same samples.
    bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    // True when, from sample `from` on, every channel of `output` is `input`
    // delayed by exactly `delay` samples (silence before the input began), bit
    // for bit. Both buffers have the same shape.
    bool isDelayedCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                        int delay, int from = 0);

    // Amplitude and phase (radians, of a sine starting at phase 0) of one
    // frequency in a stretch of samples, which should hold whole periods.
    struct Tone { double amplitude, phase; };
    Tone measureTone (const float* samples, int numSamples, int firstSample, double frequency, double sampleRate);
}
