/*
 * Generates test signals, and compares and measures buffers. The fills are reproducible: noise
 * from a seeded generator, and a sine from sample 0. The comparisons work bit for bit through
 * memcmp, so values that are equal as floats but differ in bits, such as 0 and -0, count as
 * different. measureTone correlates the samples with a sine and a cosine at one frequency to
 * recover amplitude and phase.
 */
#include "support/SignalTools.h"

#include <cmath>
#include <cstring>

namespace zev4test
{
    void fillNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed, float peak)
    {
        // The same seed gives the same noise. Channels are filled one after another from one
        // generator, so they differ from each other. Each value lies in [-peak, peak).
        juce::Random random (seed);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, peak * (2.0f * random.nextFloat() - 1.0f));
    }

    void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude)
    {
        // The phase advance per sample: for example, 1 kHz at 48 kHz is about 0.1309 radians.
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (amplitude * std::sin (w * i));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
        }
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Buffers of different shapes are never identical, and this check keeps memcmp from
        // reading past the shorter one.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    bool isDelayedCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                        int delay, int from)
    {
        if (output.getNumChannels() != input.getNumChannels() || output.getNumSamples() != input.getNumSamples())
            return false;

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = juce::jmax (0, from); i < output.getNumSamples(); ++i)
            {
                // Before the delay the output must be silent with the exact bits of +0.0, so -0.0
                // fails. A `from` below 0 is treated as 0.
                const float expected = i >= delay ? input.getSample (ch, i - delay) : 0.0f;
                if (std::memcmp (&expected, output.getReadPointer (ch, i), sizeof (float)) != 0)
                    return false;
            }
        return true;
    }

    Tone measureTone (const float* samples, int numSamples, int firstSample, double frequency, double sampleRate)
    {
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        double s = 0.0, c = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            // firstSample offsets the time, so the phase is measured against a sine starting at
            // sample 0 rather than at the stretch's start.
            const double t = w * (firstSample + i);
            s += samples[i] * std::sin (t);
            c += samples[i] * std::cos (t);
        }
        // Over whole periods the sum of sin² is numSamples / 2, so scaling by 2 / numSamples turns
        // each sum into the coefficient of sin t or cos t. For example, a unit sine gives s = 1
        // and c = 0: amplitude 1, phase 0.
        s *= 2.0 / numSamples;
        c *= 2.0 / numSamples;
        // x = A sin (t + phase) = A cos (phase) sin t + A sin (phase) cos t
        return { std::hypot (s, c), std::atan2 (c, s) };
    }
}
