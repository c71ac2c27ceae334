// The processor object as the framework sees it: construction, host answers,
// block processing rules (bypass, empty blocks, channel layouts) and the
// audio thread's no-allocation rule.
#include "editor/VarnokEQEditor.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ScopedUserHome.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace
{
    void setPlain (VarnokAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    juce::AudioBuffer<float> noise (int channels, int samples, int seed = 1)
    {
        juce::AudioBuffer<float> b (channels, samples);
        zev4test::fillNoise (b, seed, 0.8f);
        return b;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return zev4test::bitIdentical (a, b);
    }

    // A setting that makes every section, the drive and the output gain work.
    void setBusySound (VarnokAudioProcessor& p)
    {
        setPlain (p, ParamIDs::xavLowBoost, 6.0f);
        setPlain (p, ParamIDs::xavLowCut, 3.0f);
        setPlain (p, ParamIDs::xavHighBoost, 7.0f);
        setPlain (p, ParamIDs::xavHighCut, 2.0f);
        setPlain (p, ParamIDs::vuxMid1Boost, 4.0f);
        setPlain (p, ParamIDs::vuxHiDip, 3.0f);
        setPlain (p, ParamIDs::drive, 0.7f);
        setPlain (p, ParamIDs::outputGain, -3.0f);
    }
}

TEST (Processor, NewProcessorBeforePreparation)
{
    VarnokAudioProcessor p;
    EXPECT_EQ (p.osFactor, 1);
    EXPECT_FALSE (p.highQuality);
    EXPECT_EQ (p.oversampler, nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.hostSampleRate, 44100.0);
    EXPECT_EQ (p.hostBlockSize, 512);
    EXPECT_EQ (p.getName(), "Brimlex ZEV-4");
    EXPECT_NE (p.xavEnabledValue, nullptr);
    EXPECT_NE (p.bypassValue, nullptr);
    EXPECT_EQ (p.apvts.state.getType().toString(), "VarnokEQ");
    // Until the first rebuild every filter is the identity: the response is flat.
    EXPECT_NEAR (p.getXavResponseDb (1000.0f), 0.0f, 1e-9f);
}

TEST (Processor, HostAnswers)
{
    VarnokAudioProcessor p;
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());

    EXPECT_EQ (p.getNumPrograms(), 1);
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (5), "");
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Default");

    for (int factor : { 1, 8, 32 })
    {
        p.osFactor = factor;
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0) << factor;
    }
}

TEST (Processor, BusesAreOneStereoInputAndOutput)
{
    VarnokAudioProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);

    // Only stereo in and out: the engine and the oversampler handle two channels.
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::mono(), false },
                           Case { Set::stereo(), Set::mono(), false },
                           Case { Set::mono(), Set::stereo(), false },
                           Case { Set::create5point1(), Set::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, EachEditorRequestReturnsAFreshWindowOnThisProcessor)
{
    zev4test::ScopedUserHome home;
    VarnokAudioProcessor p;

    std::unique_ptr<juce::AudioProcessorEditor> first (p.createEditor());
    auto* firstWindow = dynamic_cast<VarnokEQEditor*> (first.get());
    ASSERT_NE (firstWindow, nullptr);
    EXPECT_EQ (first->getAudioProcessor(), &p);
    EXPECT_EQ (&firstWindow->processorRef, &p);
    firstWindow->loadFactoryPreset (6);
    ASSERT_EQ (firstWindow->currentPresetName, "Drum Bus");
    first.reset();

    // A window never carries anything over from an earlier one.
    std::unique_ptr<juce::AudioProcessorEditor> second (p.createEditor());
    auto* secondWindow = dynamic_cast<VarnokEQEditor*> (second.get());
    ASSERT_NE (secondWindow, nullptr);
    EXPECT_EQ (&secondWindow->processorRef, &p);
    EXPECT_EQ (secondWindow->currentPresetName, "Default");
    EXPECT_EQ (secondWindow->currentPresetIndex, 0);
}

class BlockProcessing : public ::testing::TestWithParam<int> // oversampling factor
{
protected:
    void SetUp() override
    {
        p.osFactor = GetParam();
        p.prepareToPlay (48000.0, 256);
        setBusySound (p);
    }

    VarnokAudioProcessor p;
    juce::MidiBuffer midi;
};

// Bypassed, through the parameter or the host's own bypass, every block comes
// out exactly the reported latency late (without oversampling: bit-identical),
// whether it is shorter or longer than the prepared size; no filter or drive
// state moves, and nothing is allocated.
TEST_P (BlockProcessing, BypassDelaysEveryBlockByTheLatencyAndFreezesTheStates)
{
    const int latency = p.getLatencySamples();
    EXPECT_EQ (latency > 0, GetParam() > 1);

    // Run with bypass off first so that the states hold something; the first
    // bypassed samples are the last of this block.
    constexpr int lengths[] = { 256, 256, 1000, 7, 256, 600 };
    constexpr int total = 256 + 256 + 1000 + 7 + 256 + 600;
    auto input = noise (2, total, 7);
    auto output = input;
    const auto blockAt = [&output] (int start, int length)
    {
        return juce::AudioBuffer<float> (output.getArrayOfWritePointers(), 2, start, length);
    };

    auto warm = blockAt (0, lengths[0]);
    p.processBlock (warm, midi);

    const auto engineBefore = p.engine;
    setPlain (p, ParamIDs::bypass, 1.0f);

    size_t allocations = 0;
    for (int b = 1, start = lengths[0]; b < (int) std::size (lengths); start += lengths[b++])
    {
        auto block = blockAt (start, lengths[b]);
        const ScopedAllocationCounter counter;
        if (b % 2 == 0)
            p.processBlockBypassed (block, midi);
        else
            p.processBlock (block, midi);
        allocations += counter.count();
    }

    EXPECT_TRUE (zev4test::isDelayedCopy (output, input, latency, lengths[0]));
    EXPECT_EQ (allocations, 0u);

    // No filter or drive state moved while bypassed.
    EXPECT_EQ (std::memcmp (&engineBefore.xavL, &p.engine.xavL, sizeof (XavChannel)), 0);
    EXPECT_EQ (p.engine.driveL.feedbackState, engineBefore.driveL.feedbackState);
    EXPECT_EQ (p.engine.vuxR.hiDipFilter.z1, engineBefore.vuxR.hiDipFilter.z1);
}

TEST_P (BlockProcessing, ZeroSampleBlockIsSafeAndStillReadsParameters)
{
    setPlain (p, ParamIDs::xavLowBoost, 10.0f);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_DOUBLE_EQ (p.engine.xavL.lowBoost, 10.0);
    EXPECT_DOUBLE_EQ (p.engine.xavR.lowBoost, 10.0);
}

INSTANTIATE_TEST_SUITE_P (Factors, BlockProcessing, ::testing::Values (1, 4, 32));

//==============================================================================
class AudioThread : public ::testing::TestWithParam<std::tuple<int, bool>> // factor, high quality
{
protected:
    void SetUp() override
    {
        p.osFactor = std::get<0> (GetParam());
        p.highQuality = std::get<1> (GetParam());
        p.prepareToPlay (48000.0, 256);
        setBusySound (p);
    }

    VarnokAudioProcessor p;
    juce::MidiBuffer midi;
};

TEST_P (AudioThread, AllocatesNothing)
{
    auto buffer = noise (2, 256);

    for (bool bypassed : { false, true, false })
    {
        setPlain (p, ParamIDs::bypass, bypassed ? 1.0f : 0.0f);

        // The switch itself, and the blocks after it.
        ScopedAllocationCounter counter;
        for (int i = 0; i < 8; ++i)
            p.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << (bypassed ? "bypassed" : "processing");
    }

    // A block longer than announced is cut into pieces, also without allocating.
    auto longBuffer = noise (2, 1000);
    ScopedAllocationCounter counter;
    p.processBlock (longBuffer, midi);
    EXPECT_EQ (counter.count(), 0u) << "longer block";
}

INSTANTIATE_TEST_SUITE_P (FactorsAndQualities, AudioThread,
                          ::testing::Combine (::testing::Values (1, 4, 32), ::testing::Bool()));

// A shelving filter gives half its gain in dB at its corner frequency, whatever
// its slope: a quiet tone there, against the same tone with the knob at 0,
// shows the designed gain at the designed corner. The drive is always in the
// path; at this level it is linear and its own gain the same in both runs.
TEST (Processor, KnobsBoostAndCutByTheirDesignedGainAtTheirCorner)
{
    struct Case { const char* knob; float value; const char* selector; float choice; double cornerHz, gainDb; };
    const Case cases[] = {
        { ParamIDs::xavLowBoost,  10.0f, ParamIDs::xavLowFreq,  3.0f, 477.0,  8.74 / 2.0 },        // 4.77 x 100 Hz
        { ParamIDs::xavLowCut,    10.0f, ParamIDs::xavLowFreq,  2.0f, 202.2, -18.57 / 2.0 },       // 3.37 x 60 Hz
        { ParamIDs::xavHighBoost,  6.0f, ParamIDs::xavHighFreq, 3.0f, 1804.0, 7.7 * 0.6 / 2.0 },   // 0.2255 x 8 kHz
        { ParamIDs::xavHighCut,   10.0f, ParamIDs::xavAttenSel, 0.0f, 2675.0, -18.8 / 2.0 },       // 0.535 x 5 kHz
    };

    constexpr double rate = 48000.0;
    constexpr float level = 0.01f;
    constexpr int length = 48000, settle = 24000;

    const auto toneAmplitude = [&] (int factor, const Case& c, float knobValue)
    {
        VarnokAudioProcessor p;
        p.osFactor = factor;
        p.prepareToPlay (rate, 512);
        setPlain (p, c.selector, c.choice);
        setPlain (p, c.knob, knobValue);

        juce::AudioBuffer<float> audio (2, length);
        zev4test::fillSine (audio, c.cornerHz, rate, level);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += 512)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
            p.processBlock (block, midi);
        }
        EXPECT_TRUE (zev4test::allFinite (audio));

        // As many whole periods of the tone as fit after the settling.
        const int measured = (int) (std::floor ((length - settle) * c.cornerHz / rate) * rate / c.cornerHz);
        return zev4test::measureTone (audio.getReadPointer (0) + settle, measured, settle, c.cornerHz, rate).amplitude;
    };

    for (int factor : { 1, 4 })
        for (const auto& c : cases)
        {
            const double gainDb = juce::Decibels::gainToDecibels (toneAmplitude (factor, c, c.value)
                                                                  / toneAmplitude (factor, c, 0.0f));
            EXPECT_NEAR (gainDb, c.gainDb, 0.02) << c.knob << " at " << factor << "x";
        }
}

TEST (Processor, ChannelsBeyondTheSecondComeBackUnchanged)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (44100.0, 128);
    setBusySound (p);
    const auto input = noise (4, 128);
    auto buffer = input;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int c = 2; c < 4; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 128), 0) << c;
    EXPECT_NE (std::memcmp (buffer.getReadPointer (0), input.getReadPointer (0), sizeof (float) * 128), 0);
}

TEST (Processor, ReleaseThenProcessContinuesAtTheSameRateFromZeroedStates)
{
    VarnokAudioProcessor p;
    p.osFactor = 4;
    p.prepareToPlay (48000.0, 128);
    setBusySound (p);
    juce::MidiBuffer midi;
    auto warm = noise (2, 128, 3);
    p.processBlock (warm, midi);

    p.releaseResources();
    EXPECT_NE (p.oversampler, nullptr);
    EXPECT_DOUBLE_EQ (p.engine.xavL.sampleRate, 192000.0);
    EXPECT_EQ (p.engine.driveL.feedbackState, 0.0);
    EXPECT_EQ (p.engine.xavL.lowShelf.z1, 0.0);

    // Same as a freshly prepared processor.
    VarnokAudioProcessor fresh;
    fresh.osFactor = 4;
    fresh.prepareToPlay (48000.0, 128);
    setBusySound (fresh);
    auto a = noise (2, 128, 5);
    auto b = a;
    p.processBlock (a, midi);
    fresh.processBlock (b, midi);
    EXPECT_TRUE (identical (a, b));
}
