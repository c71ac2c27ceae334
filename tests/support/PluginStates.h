#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <map>
#include <memory>

// Building, wrapping and reading saved states, for tests that restore a state
// in-process or through the VST3 host.
namespace zev4test
{
    using ParameterValues = std::map<juce::String, float>;

    // A plain value for every one of the 21 parameters, each different from
    // its default.
    const ParameterValues& nonDefaultValues();

    // The plug-in's own state bytes, written by its state writer after the
    // given parameters (plain values) and oversampling settings were set.
    juce::MemoryBlock makeState (int osFactor, bool highQuality, const ParameterValues& values = {});

    // The framework's binary form of an XML element (a hand-made state).
    juce::MemoryBlock binaryFromXml (const juce::XmlElement& xml);

    // The XML element inside the plug-in's own state bytes.
    std::unique_ptr<juce::XmlElement> xmlFromBinary (const juce::MemoryBlock& bytes);

    // JUCE's VST3 host keeps a hosted plug-in's state as an XML wrapper with
    // the component's bytes in base64; this builds that wrapper around the
    // plug-in's own bytes, ready for AudioPluginInstance::setStateInformation.
    juce::MemoryBlock wrapForHost (const juce::MemoryBlock& pluginState);

    // The plug-in's own XML element out of a hosted instance's state.
    std::unique_ptr<juce::XmlElement> pluginXmlFromHost (juce::AudioPluginInstance& plugin);

    // The plain value a state's PARAM element holds for a parameter, or NaN.
    float storedValue (const juce::XmlElement& state, const juce::String& paramId);

    // The latency (host-rate samples, fraction kept) of a cascade of the
    // plug-in's first `stages` half-band stages.
    double referenceLatency (int stages, bool highQuality);

    // The pass-band gain in dB of that cascade (up and down again) for a
    // sine, measured like the tests measure tones (lengths in samples).
    double referenceCascadeGainDb (int stages, bool highQuality, double frequency, double sampleRate,
                                   int length, int settle, int measured);
}
