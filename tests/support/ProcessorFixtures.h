#pragma once

#include "engine/VarnokAudioProcessor.h"
#include "support/SignalTools.h"

#include <memory>

// In-process processors for engine tests.
namespace zev4test
{
    // A processor with the given oversampling settings, prepared as a host
    // would prepare it.
    std::unique_ptr<VarnokAudioProcessor> makePrepared (int osFactor, bool highQuality,
                                                        double sampleRate = 48000.0, int blockSize = 512);

    // Sets a parameter by its plain value, as an automation would.
    void setPlain (VarnokAudioProcessor& processor, const char* paramId, float plainValue);

    void process (VarnokAudioProcessor& processor, juce::AudioBuffer<float>& buffer);

    // Hands the plug-in's own state bytes to its state reader.
    void restore (VarnokAudioProcessor& processor, const juce::MemoryBlock& state);

    // What the processor's engine, as designed for its processing rate, makes
    // of a sine sampled directly at that rate: the reference for the
    // oversampled path, which should differ only by the oversampler's delay.
    // Lengths are in host-rate samples; the phase is that of a sine starting
    // at host sample 0.
    Tone engineToneAtProcessingRate (VarnokAudioProcessor& processor, double frequency, float amplitude,
                                     int length, int settle, int measured);

    // Every field of the two engines, states included, is the same.
    bool sameEngine (const EqEngine& a, const EqEngine& b);

    // Every filter and drive state of the engine is zero.
    bool statesCleared (const EqEngine& engine);
}
