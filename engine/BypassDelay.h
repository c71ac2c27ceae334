#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The bypassed path's delay. With oversampling the host delays every other
// track by the latency the plug-in reports, so a bypassed plug-in has to be
// exactly that late too, or switching bypass moves the track in time.
//
// It is fed every block, bypassed or not, so that it always holds the input's
// recent past: a switch either way continues the input's timeline without a
// gap or a repeat. Each piece of audio is written first and then, when
// bypassed, read back in place, which leaves the buffer free for other work
// in between.
class BypassDelay
{
public:
    // Allocates: runs while the audio thread cannot run. A delay of 0 makes
    // both calls below do nothing.
    void prepare (int numChannels, int delaySamples, int maxBlockSamples)
    {
        delay = juce::jmax (0, delaySamples);
        const int size = delay > 0 ? delay + juce::jmax (1, maxBlockSamples) : 0;
        ring.setSize (numChannels, size);
        ring.clear();
        writePos = 0;
    }

    void clear() noexcept
    {
        ring.clear();
        writePos = 0;
    }

    // Records numSamples samples from startSample of the buffer's first
    // channels (at most as many as the delay was prepared for).
    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        if (delay == 0)
            return;

        jassert (numSamples <= ring.getNumSamples() - delay);
        const int size = ring.getNumSamples();
        const int first = juce::jmin (numSamples, size - writePos);

        for (int ch = 0; ch < channelsOf (buffer); ++ch)
        {
            const float* in = buffer.getReadPointer (ch, startSample);
            float* line = ring.getWritePointer (ch);
            juce::FloatVectorOperations::copy (line + writePos, in, first);
            juce::FloatVectorOperations::copy (line, in + first, numSamples - first);
        }

        writePos = (writePos + numSamples) % size;
    }

    // Replaces the piece just written with the input of delay samples earlier.
    void read (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) const noexcept
    {
        if (delay == 0)
            return;

        const int size = ring.getNumSamples();
        const int readPos = ((writePos - numSamples - delay) % size + size) % size;
        const int first = juce::jmin (numSamples, size - readPos);

        for (int ch = 0; ch < channelsOf (buffer); ++ch)
        {
            const float* line = ring.getReadPointer (ch);
            float* out = buffer.getWritePointer (ch, startSample);
            juce::FloatVectorOperations::copy (out, line + readPos, first);
            juce::FloatVectorOperations::copy (out + first, line, numSamples - first);
        }
    }

private:
    int channelsOf (const juce::AudioBuffer<float>& buffer) const noexcept
    {
        return juce::jmin (buffer.getNumChannels(), ring.getNumChannels());
    }

    juce::AudioBuffer<float> ring;
    int delay = 0, writePos = 0;
};
