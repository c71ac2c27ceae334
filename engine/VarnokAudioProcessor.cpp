#include "engine/VarnokAudioProcessor.h"

#include "editor/VarnokEQEditor.h"
#include "engine/OversamplingStages.h"
#include "engine/ScopedSuspension.h"
#include "engine/StateGuard.h"

#include <cmath>

namespace
{
    // A piece of the host's buffer as the oversampler takes it: never more
    // than the two channels it was built for.
    juce::dsp::AudioBlock<float> oversamplerBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        return { buffer.getArrayOfWritePointers(), (size_t) juce::jmin (2, buffer.getNumChannels()),
                 (size_t) startSample, (size_t) numSamples };
    }

    void zeroUnusableSamples (juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            ::zeroUnusableSamples (block.getChannelPointer (ch), (int) block.getNumSamples());
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout VarnokAudioProcessor::createParameterLayout()
{
    return createZev4ParameterLayout();
}

VarnokAudioProcessor::VarnokAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "VarnokEQ", createParameterLayout())
{
    xavEnabledValue = apvts.getRawParameterValue (ParamIDs::xavEnabled);
    bypassValue = apvts.getRawParameterValue (ParamIDs::bypass);
}

VarnokAudioProcessor::~VarnokAudioProcessor()
{
    oversampler.reset();
}

const juce::String VarnokAudioProcessor::getName() const { return "Brimlex ZEV-4"; }
double VarnokAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VarnokAudioProcessor::acceptsMidi() const { return false; }
bool VarnokAudioProcessor::producesMidi() const { return false; }
bool VarnokAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* VarnokAudioProcessor::createEditor() { return new VarnokEQEditor (*this); }
bool VarnokAudioProcessor::hasEditor() const { return true; }
int VarnokAudioProcessor::getNumPrograms() { return 1; }
int VarnokAudioProcessor::getCurrentProgram() { return 0; }
void VarnokAudioProcessor::setCurrentProgram (int) {}

// The wrapper publishes the one program to the host, and validators reject a
// program without a name.
const juce::String VarnokAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void VarnokAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VarnokAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine and the oversampler are built for exactly two channels.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void VarnokAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    hostSampleRate = sampleRate;
    hostBlockSize = maximumExpectedSamplesPerBlock;
    rebuildProcessing();
}

void VarnokAudioProcessor::releaseResources()
{
    engine.clearState();
    if (oversampler != nullptr)
        oversampler->reset();
    bypassDelay.clear();
}

void VarnokAudioProcessor::rebuildProcessing()
{
    int stages = 0;

    if (osFactor < 2)
    {
        oversampler.reset();
    }
    else
    {
        stages = stagesForFactor (osFactor);
        const auto kind = highQuality ? juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple
                                      : juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR;

        // The one-argument constructor starts with a pass-through stage of its
        // own; dropping it keeps the cascade to exactly the half-band stages.
        auto fresh = std::make_unique<juce::dsp::Oversampling<float>> (2);
        fresh->clearOversamplingStages();
        for (int k = 0; k < stages; ++k)
        {
            const auto s = stageSpec (k);
            fresh->addOversamplingStage (kind, s.upWidth, s.upStopDb, s.downWidth, s.downStopDb);
        }

        oversampler = std::move (fresh);
        oversampler->initProcessing ((size_t) juce::jmax (1, hostBlockSize));
    }

    const double fs = hostSampleRate * (double) (1 << stages);
    engine.xavL.sampleRate = fs;
    engine.vuxL.sampleRate = fs;
    engine.xavR.sampleRate = fs;
    engine.vuxR.sampleRate = fs;

    engine.driveL.setSampleRate (fs);
    engine.driveR.setSampleRate (fs);

    updateDspFromParameters();
    engine.clearState();

    const int latency = oversampler != nullptr ? (int) oversampler->getLatencyInSamples() : 0;
    bypassDelay.prepare (2, latency, hostBlockSize);
    setLatencySamples (latency);
}

void VarnokAudioProcessor::updateDspFromParameters() noexcept
{
    soundParameters.writeInto (engine);

    // The response display reads this copy, never the live filters.
    xavResponse.publish (engine.xavL);
}

float VarnokAudioProcessor::getXavResponseDb (float frequencyHz) const noexcept
{
    if (xavEnabledValue->load() <= 0.5f)
        return 0.0f;

    double v[XavResponseSnapshot::numValues];
    xavResponse.read (v);

    const double w = juce::MathConstants<double>::twoPi * (double) frequencyHz / v[XavResponseSnapshot::numValues - 1];
    double sum = 0.0;
    for (int f = 0; f < XavResponseSnapshot::numFilters; ++f)
    {
        const double* c = v + f * 5;
        sum += biquadMagnitudeDb (c[0], c[1], c[2], c[3], c[4], w);
    }
    return (float) sum;
}

//==============================================================================
void VarnokAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    updateDspFromParameters();
    processInChunks (buffer, bypassValue->load() > 0.5f);
}

void VarnokAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    updateDspFromParameters();
    processInChunks (buffer, true);
}

void VarnokAudioProcessor::processInChunks (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    if (buffer.getNumChannels() == 0)
        return;

    // The oversampler's buffers hold hostBlockSize samples; a host that sends
    // more than it announced gets its block processed in pieces of that size,
    // exactly as if it had sent the pieces itself.
    const int total = buffer.getNumSamples();
    const int chunk = oversampler != nullptr ? juce::jmax (1, hostBlockSize) : total;

    for (int start = 0; start < total; start += chunk)
    {
        const int n = juce::jmin (chunk, total - start);

        // Fed bypassed or not, so that a switch either way continues the
        // input's timeline.
        bypassDelay.write (buffer, start, n);

        if (bypassed)
            bypassChunk (buffer, start, n);
        else
            processChunk (buffer, start, n);
    }
}

// The input, as late as the processed path. The engine's states stand still,
// but the oversampler keeps running on the input (without the engine between
// its halves): when processing resumes, its filters hold the input of the
// moment, not the moment bypass began, so nothing is replayed and nothing that
// came meanwhile is lost.
void VarnokAudioProcessor::bypassChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (oversampler != nullptr)
    {
        auto block = oversamplerBlock (buffer, startSample, numSamples);
        // The delay line has the input already; the oversampler's filters,
        // which the processed path goes on with, must not take a bad sample.
        zeroUnusableSamples (block);
        oversampler->processSamplesUp (block);
        oversampler->processSamplesDown (block);
    }

    bypassDelay.read (buffer, startSample, numSamples);
}

void VarnokAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (oversampler == nullptr)
    {
        float* const left = buffer.getWritePointer (0, startSample);
        float* const right = getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2
                                 ? buffer.getWritePointer (1, startSample)
                                 : left;
        float* const channels[2] = { left, right };
        engine.process (channels, numSamples);
        return;
    }

    auto block = oversamplerBlock (buffer, startSample, numSamples);
    const auto numChannels = block.getNumChannels();

    // What the oversampler's filters must never see, in either direction.
    zeroUnusableSamples (block);

    // The up-sampled block always has the oversampler's two channels; with a
    // one-channel buffer the second holds nothing of ours, so both chains run
    // on the first, as they do without oversampling.
    auto up = oversampler->processSamplesUp (block);
    float* const left = up.getChannelPointer (0);
    float* const right = numChannels > 1 ? up.getChannelPointer (1) : left;
    float* const channels[2] = { left, right };
    const int upSamples = (int) up.getNumSamples();
    engine.process (channels, upSamples);

    zeroUnusableSamples (left, upSamples);
    zeroUnusableSamples (right, upSamples);
    oversampler->processSamplesDown (block);
}

//==============================================================================
void VarnokAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("osFactor", osFactor, nullptr);
    state.setProperty ("highQuality", highQuality, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VarnokAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readBinaryStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = stateTreeFromXml (*xml, apvts);
    if (! isAcceptableStateTree (tree, apvts))
        return;

    // Read in full range first: as an int, "4294967304" would wrap to 8.
    const double storedFactor = tree.hasProperty ("osFactor") ? (double) tree.getProperty ("osFactor") : osFactor;
    const bool newQuality = tree.hasProperty ("highQuality") ? (bool) tree.getProperty ("highQuality") : highQuality;

    // The two settings live in the processor; left in the tree they would
    // travel into user presets, which never carry them.
    tree.removeProperty ("osFactor", nullptr);
    tree.removeProperty ("highQuality", nullptr);
    replaceParameterState (apvts, tree);

    const ScopedSuspension suspension (*this);
    osFactor = storedFactor >= 2.0 ? (storedFactor < 32.0 ? (int) storedFactor : 32) : 1; // NaN gives 1
    highQuality = newQuality;
    rebuildProcessing();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VarnokAudioProcessor();
}
