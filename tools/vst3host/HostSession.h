#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a VST3 bundle the way a DAW does, through JUCE's VST3 hosting.
namespace zev4host
{
    struct LoadResult
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::PluginDescription description;
        juce::String error;
    };

    // Scans the bundle and instantiates its first plug-in, prepared for the
    // given rate and block size with stereo in and out.
    LoadResult loadBundle (const juce::File& bundle, double sampleRate, int blockSize);

    // The VST3 parameter ID under which the plug-in publishes an identifier.
    juce::String vst3IdFor (const juce::String& paramId);

    // Finds a hosted parameter by its identifier (the plug-in's parameter ID).
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& paramId);

    // Sets a parameter by its plain value: a number in the parameter's own
    // range or a text the parameter understands ("8k", "On").
    bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& paramId, const juce::String& text);

    // Processes the buffer in place in blocks of at most blockSize samples.
    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

    // Lets asynchronous host notifications (latency changes) arrive.
    void pumpMessages (int milliseconds);

    // A human-readable report of what the host sees: identity, buses,
    // parameters (name, default, text, steps), programs, latency, tail.
    juce::String describe (juce::AudioPluginInstance& plugin, const juce::PluginDescription& description);
}
