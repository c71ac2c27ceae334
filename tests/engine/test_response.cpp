// The program section's response for the display: what it reads, that it is
// what the section does to a signal, the rate it uses, and that a reader on
// another thread always gets one whole design while the audio thread
// redesigns at every block (run this one under ThreadSanitizer too:
// -DZEV4_SANITIZE=thread).
#include "engine/VarnokAudioProcessor.h"
#include "support/ToneMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <complex>
#include <thread>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    void setPlain (VarnokAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    struct ProgramSetting
    {
        float lowFreqIndex, lowBoost, lowCut, highFreqIndex, highBoost, highBw, attenIndex, highCut;
    };

    void apply (VarnokAudioProcessor& p, const ProgramSetting& s)
    {
        setPlain (p, ParamIDs::xavLowFreq, s.lowFreqIndex);
        setPlain (p, ParamIDs::xavLowBoost, s.lowBoost);
        setPlain (p, ParamIDs::xavLowCut, s.lowCut);
        setPlain (p, ParamIDs::xavHighFreq, s.highFreqIndex);
        setPlain (p, ParamIDs::xavHighBoost, s.highBoost);
        setPlain (p, ParamIDs::xavHighBw, s.highBw);
        setPlain (p, ParamIDs::xavAttenSel, s.attenIndex);
        setPlain (p, ParamIDs::xavHighCut, s.highCut);
    }

    const ProgramSetting settingA { 0, 3, 6, 1, 4, 0.2f, 0, 5 };
    const ProgramSetting settingB { 3, 7, 2, 5, 9, 0.8f, 2, 1 };
    const ProgramSetting settingC { 2, 10, 0, 6, 10, 1.0f, 1, 10 };

    void runOneBlock (VarnokAudioProcessor& p, int samples = 64)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // The left channel's five filters, straight from their transfer functions.
    double sectionDb (const XavChannel& c, double hz)
    {
        const auto z = std::polar (1.0, -2.0 * pi * hz / c.sampleRate);
        double sum = 0.0;
        for (auto f : { &XavChannel::lowShelf, &XavChannel::lowCutShelf, &XavChannel::interactionDip,
                        &XavChannel::highShelf, &XavChannel::highCutShelf })
        {
            const auto& b = c.*f;
            sum += 20.0 * std::log10 (std::abs (b.b0 + b.b1 * z + b.b2 * z * z) / std::abs (1.0 + b.a1 * z + b.a2 * z * z));
        }
        return sum;
    }

    const double displayFrequencies[] = { 0.0, 10.0, 20.0, 45.0, 100.0, 250.0, 640.0, 1000.0, 2500.0,
                                          4000.0, 8000.0, 12000.0, 16000.0, 20000.0, 23999.0 };
}

TEST (ResponseDisplay, FlatBeforeAnyPreparationAndWithAllKnobsAtZero)
{
    VarnokAudioProcessor p;
    for (double hz : displayFrequencies)
        EXPECT_NEAR (p.getXavResponseDb ((float) hz), 0.0f, 1e-9f) << hz;

    p.prepareToPlay (48000.0, 64);
    runOneBlock (p);
    for (double hz : displayFrequencies)
        EXPECT_NEAR (p.getXavResponseDb ((float) hz), 0.0f, 1e-9f) << hz;
}

TEST (ResponseDisplay, IsTheSumOfTheLeftChannelsFilters)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (48000.0, 64);

    for (const auto& s : { settingA, settingB, settingC })
    {
        apply (p, s);
        runOneBlock (p);
        for (double hz : displayFrequencies)
            EXPECT_NEAR (p.getXavResponseDb ((float) hz), sectionDb (p.engine.xavL, hz), 1e-4) << hz;
    }
}

TEST (ResponseDisplay, ZeroDecibelsEverywhereWhileTheSectionIsOff)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    apply (p, settingC);
    setPlain (p, ParamIDs::xavEnabled, 0.0f);
    runOneBlock (p);

    ASSERT_FALSE (p.engine.xavL.lowShelf.b0 == 1.0 && p.engine.xavL.lowShelf.a1 == 0.0) << "the filters are designed";
    for (double hz : displayFrequencies)
        EXPECT_EQ (p.getXavResponseDb ((float) hz), 0.0f) << hz;

    setPlain (p, ParamIDs::xavEnabled, 1.0f);
    EXPECT_GT (p.getXavResponseDb (20.0f), 3.0f);
}

// Sines through the section: the display shows what it does to a signal.
TEST (ResponseDisplay, MatchesTheMeasuredGainOfSines)
{
    constexpr double rate = 48000.0;
    VarnokAudioProcessor p;
    p.prepareToPlay (rate, 64);

    for (const auto& s : { settingA, settingB, settingC })
    {
        apply (p, s);
        runOneBlock (p);

        for (double hz : { 30.0, 60.0, 150.0, 400.0, 1000.0, 3000.0, 6000.0, 12000.0, 16000.0, 20000.0 })
        {
            auto channel = p.engine.xavL;
            channel.clearState();
            std::vector<double> out (48000);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = channel.processSample (0.25 * std::sin (2.0 * pi * hz * (double) i / rate));

            const double measured = zev4test::toDb (zev4test::toneAmplitude (out.data() + 24000, 24000, hz, rate) / 0.25);
            EXPECT_NEAR (p.getXavResponseDb ((float) hz), measured, 0.005) << hz << " Hz";
        }
    }
}

// With four times oversampling the filters run at 192 kHz, and the response
// is read against that rate (beyond the host's half band, too).
TEST (ResponseDisplay, UsesTheProcessingRate)
{
    VarnokAudioProcessor p;
    p.osFactor = 4;
    p.prepareToPlay (48000.0, 64);
    apply (p, settingC);
    runOneBlock (p);

    ASSERT_EQ (p.engine.xavL.sampleRate, 192000.0);
    for (double hz : { 100.0, 2675.0, 20000.0, 40000.0, 90000.0 })
        EXPECT_NEAR (p.getXavResponseDb ((float) hz), sectionDb (p.engine.xavL, hz), 1e-4) << hz;

    // At 48 kHz the same shelves would read differently up high.
    XavChannel atHostRate = p.engine.xavL;
    atHostRate.sampleRate = 48000.0;
    atHostRate.updateCoefficients();
    EXPECT_GT (std::abs (p.getXavResponseDb (20000.0f) - (float) sectionDb (atHostRate, 20000.0)), 0.5f);
}

// The audio thread alternates between two designs that differ in all five
// filters, redesigning at every 64-sample block, while this thread reads the
// response. Each reading must be exactly that of one whole design; a copy
// mixed from two designs would read neither.
TEST (ResponseDisplay, AReaderAlwaysGetsOneWholeDesign)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (48000.0, 64);

    const float frequencies[] = { 40.0f, 300.0f, 2000.0f, 9000.0f, 15000.0f };
    float expectedA[5], expectedB[5];
    apply (p, settingA);
    runOneBlock (p);
    for (int i = 0; i < 5; ++i)
        expectedA[i] = p.getXavResponseDb (frequencies[i]);
    apply (p, settingB);
    runOneBlock (p);
    for (int i = 0; i < 5; ++i)
    {
        expectedB[i] = p.getXavResponseDb (frequencies[i]);
        ASSERT_NE (expectedA[i], expectedB[i]);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (bool useA = true; ! stop.load(); useA = ! useA)
        {
            apply (p, useA ? settingA : settingB);
            buffer.clear();
            p.processBlock (buffer, midi);
            ++blocks;
        }
    });

    int readsOfA = 0, readsOfB = 0, mixed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i)
    {
        const int k = i % 5;
        const float v = p.getXavResponseDb (frequencies[k]);
        if (v == expectedA[k])
            ++readsOfA;
        else if (v == expectedB[k])
            ++readsOfB;
        else
            ++mixed;

        if (i >= 20000 && readsOfA > 100 && readsOfB > 100 && blocks.load() > 1000)
            break;
    }

    stop = true;
    audio.join();

    EXPECT_EQ (mixed, 0);
    EXPECT_GT (readsOfA, 100) << "the test never saw the first design";
    EXPECT_GT (readsOfB, 100) << "the test never saw the second design";
}
