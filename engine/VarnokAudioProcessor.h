#pragma once

#include "engine/BypassDelay.h"
#include "engine/EqEngine.h"
#include "engine/Parameters.h"
#include "engine/ResponseSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class VarnokAudioProcessor : public juce::AudioProcessor
{
public:
    VarnokAudioProcessor();
    ~VarnokAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: the same delayed pass-through as the parameter.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Brings the oversampler, every rate, every filter and the latency up to
    // date. Runs on the message thread while block processing cannot run.
    void rebuildProcessing();
    // Reads every parameter into the engine and redesigns every filter.
    void updateDspFromParameters() noexcept;
    // The program section's magnitude response in dB (0 while it is off).
    float getXavResponseDb (float frequencyHz) const noexcept;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    EqEngine engine;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int osFactor = 1;
    bool highQuality = false;
    double hostSampleRate = 44100.0;
    int hostBlockSize = 512;
    std::atomic<float>* xavEnabledValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

private:
    void processInChunks (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void bypassChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    BypassDelay bypassDelay;

    XavResponseSnapshot xavResponse;
    SoundParameters soundParameters { apvts }; // after apvts: looks its parameters up once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnokAudioProcessor)
};
