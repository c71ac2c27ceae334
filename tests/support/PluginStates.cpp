/*
 * Builds saved states for tests, converts them between XML and the framework's binary form, wraps
 * and unwraps them the way JUCE's VST3 host keeps a hosted plug-in's state, and builds a
 * stand-alone oversampling cascade as a reference for latency and gain. makeState runs a real
 * processor's state writer. wrapForHost and pluginXmlFromHost go opposite ways around the host:
 * the first puts the plug-in's bytes, in base64, into an IComponent child, and the second reads
 * them back out and decodes the binary XML. referenceCascade repeats the stage list from
 * stageSpec, so the reference needs no processor.
 */
#include "support/PluginStates.h"

#include "engine/OversamplingStages.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/SignalTools.h"

#include <cmath>
#include <limits>

namespace zev4test
{
    const ParameterValues& nonDefaultValues()
    {
        // These are plain values, not 0..1 ones; users such as makeState convert them with each
        // parameter's own range. The map is built on first use and returned by reference, so every
        // caller sees the same one.
        static const ParameterValues values {
            { ParamIDs::xavEnabled, 0.0f },   { ParamIDs::xavLowFreq, 2.0f },    { ParamIDs::xavLowBoost, 3.5f },
            { ParamIDs::xavLowCut, 1.25f },   { ParamIDs::xavHighFreq, 5.0f },   { ParamIDs::xavAttenSel, 1.0f },
            { ParamIDs::xavHighBw, 0.375f },  { ParamIDs::xavHighBoost, 6.5f },  { ParamIDs::xavHighCut, 2.75f },
            { ParamIDs::vuxEnabled, 0.0f },   { ParamIDs::vuxLowDipFreq, 3.0f }, { ParamIDs::vuxLowDip, 4.5f },
            { ParamIDs::vuxMid1Freq, 6.0f },  { ParamIDs::vuxMid1Boost, 7.25f }, { ParamIDs::vuxMid2Freq, 1.0f },
            { ParamIDs::vuxMid2Boost, 8.5f }, { ParamIDs::vuxHiDipFreq, 4.0f },  { ParamIDs::vuxHiDip, 9.75f },
            { ParamIDs::outputGain, -3.5f },  { ParamIDs::drive, 0.625f },       { ParamIDs::bypass, 1.0f },
        };
        return values;
    }

    juce::MemoryBlock makeState (int osFactor, bool highQuality, const ParameterValues& values)
    {
        VarnokAudioProcessor processor;

        // An identifier the processor does not have is skipped without error.
        // setValueNotifyingHost takes a 0..1 value, hence convertTo0to1 on the plain one.
        for (const auto& [id, value] : values)
            if (auto* p = processor.apvts.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));

        // The oversampling settings are fields rather than parameters, so they are set directly,
        // before getStateInformation runs.
        processor.osFactor = osFactor;
        processor.highQuality = highQuality;

        juce::MemoryBlock bytes;
        // This is the plug-in's own writer, so the bytes carry no host wrapper; wrapForHost adds
        // one when a test needs it.
        processor.getStateInformation (bytes);
        return bytes;
    }

    juce::MemoryBlock binaryFromXml (const juce::XmlElement& xml)
    {
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (xml, bytes);
        return bytes;
    }

    std::unique_ptr<juce::XmlElement> xmlFromBinary (const juce::MemoryBlock& bytes)
    {
        // Returns null when the bytes are not in the framework's binary XML form.
        return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    }

    juce::MemoryBlock wrapForHost (const juce::MemoryBlock& pluginState)
    {
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
        return binaryFromXml (wrapper);
    }

    std::unique_ptr<juce::XmlElement> pluginXmlFromHost (juce::AudioPluginInstance& plugin)
    {
        // Each step below returns null at the first thing that does not parse, so a test can
        // assert on null instead of crashing.
        juce::MemoryBlock hostBlob;
        plugin.getStateInformation (hostBlob);

        auto wrapper = xmlFromBinary (hostBlob);
        if (wrapper == nullptr)
            return nullptr;

        auto* component = wrapper->getChildByName ("IComponent");
        if (component == nullptr)
            return nullptr;

        // The component's bytes are the plug-in's binary XML followed by the
        // wrapper's private trailer; the binary form carries its own length.
        juce::MemoryBlock componentBytes;
        if (! componentBytes.fromBase64Encoding (component->getAllSubText()))
            return nullptr;

        return xmlFromBinary (componentBytes);
    }

    float storedValue (const juce::XmlElement& state, const juce::String& paramId)
    {
        // Only direct children are searched, and the first with a matching id wins. A match
        // without a value attribute gives NaN, as does no match, so a test can tell a missing
        // value from zero.
        for (auto* child : state.getChildIterator())
            if (child->getStringAttribute ("id") == paramId)
                return (float) child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

        return std::numeric_limits<float>::quiet_NaN();
    }

    namespace
    {
        // The plug-in's own stage list, in a cascade built apart from the processor.
        std::unique_ptr<juce::dsp::Oversampling<float>> referenceCascade (int stages, bool highQuality)
        {
            using OS = juce::dsp::Oversampling<float>;
            // The 2 is the channel count. Clearing first makes sure the cascade holds only the
            // stages added below.
            auto cascade = std::make_unique<OS> (2);
            cascade->clearOversamplingStages();
            for (int k = 0; k < stages; ++k)
            {
                const auto s = stageSpec (k);
                // highQuality chooses FIR equiripple half-band filters, otherwise polyphase IIR
                // ones. Widths and stop-band attenuations come from stageSpec (k) for stage k.
                cascade->addOversamplingStage (highQuality ? OS::filterHalfBandFIREquiripple : OS::filterHalfBandPolyphaseIIR,
                                               s.upWidth, s.upStopDb, s.downWidth, s.downStopDb);
            }
            return cascade;
        }
    }

    double referenceLatency (int stages, bool highQuality)
    {
        // Zero stages means no oversampling and so no delay, and no empty cascade is built.
        // Otherwise the cascade's latency is returned as a double, fraction included.
        return stages == 0 ? 0.0 : (double) referenceCascade (stages, highQuality)->getLatencyInSamples();
    }

    double referenceCascadeGainDb (int stages, bool highQuality, double frequency, double sampleRate,
                                   int length, int settle, int measured)
    {
        if (stages == 0)
            return 0.0;

        // Audio is fed in slices of at most 512 samples, the size initProcessing prepared for. The
        // last slice may be shorter: a length of 1000 gives slices of 512 and 488.
        constexpr int blockSize = 512;
        auto cascade = referenceCascade (stages, highQuality);
        cascade->initProcessing (blockSize);

        // Two channels match the cascade's channel count. Both carry the same sine at amplitude 1,
        // so the measured amplitude in dB is the round trip's gain directly.
        juce::AudioBuffer<float> audio (2, length);
        fillSine (audio, frequency, sampleRate, 1.0f);
        for (int start = 0; start < length; start += blockSize)
        {
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), 2, (size_t) start,
                                                (size_t) juce::jmin (blockSize, length - start));
            // Up, then straight down on the same block, so after the round trip the host-rate
            // block holds the filtered, delayed signal in place of the input.
            cascade->processSamplesUp (block);
            cascade->processSamplesDown (block);
        }

        // Only channel 0 is measured. `settle` skips the start-up transient and is passed as
        // firstSample, so the phase stays referred to sample 0.
        const auto tone = measureTone (audio.getReadPointer (0) + settle, measured, settle, frequency, sampleRate);
        return juce::Decibels::gainToDecibels (tone.amplitude);
    }
}
