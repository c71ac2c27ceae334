/*
 * Checks the latency the hosted bundle reports for each oversampling factor, filter quality and
 * sample rate, that the host is told only when latency really changes, and that a sine through the
 * hosted plug-in carries the engine's gain and a delay matching the report. Each case restores a
 * state built by makeState through the host, then waits with waitForLatency for the expected
 * value, since the change arrives asynchronously. The sine test builds a directly prepared twin
 * with the same state as reference and compares amplitude and phase measured over the same window
 * of both outputs.
 */
#include "engine/VarnokAudioProcessor.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"
#include "support/ProcessorFixtures.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zev4test;

namespace
{
    // stages is the number of 2x stages: log2 of the factor for powers of two, and one for factor
    // 3, which runs at 2x.
    struct FactorCase { int osFactor; int stages; };

    // The menu's factors, and 3, which only a restored state can bring.
    constexpr FactorCase factors[] = { { 1, 0 }, { 2, 1 }, { 4, 2 }, { 8, 3 }, { 16, 4 }, { 32, 5 }, { 3, 1 } };

    // referenceLatency gives a fractional delay and the cast truncates it, e.g. 12.6 becomes 12,
    // the whole-sample part the host is told.
    int expectedLatency (int stages, bool highQuality)
    {
        return (int) referenceLatency (stages, highQuality);
    }
}

// Each rate loads a fresh plug-in at latency 0, then restores every factor under both qualities on
// that one instance, so each case starts from the state the previous case left.
TEST (HostLatency, IsTheOversamplersDelayWithoutItsFractionForEveryFactorQualityAndRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto plugin = loadTestBundle (rate, 512);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getLatencySamples(), 0);

        for (bool hq : { false, true })
            for (const auto& c : factors)
            {
                SCOPED_TRACE (juce::String (c.osFactor) + "x " + (hq ? "HQ" : "IIR"));
                restoreThroughHost (*plugin, makeState (c.osFactor, hq));

                EXPECT_EQ (waitForLatency (*plugin, expectedLatency (c.stages, hq)), expectedLatency (c.stages, hq));
                // The state read back from the host confirms the restored factor and quality,
                // including factor 3, which the menu does not offer.
                auto xml = pluginXmlFromHost (*plugin);
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (xml->getIntAttribute ("osFactor"), c.osFactor);
                EXPECT_EQ (xml->getBoolAttribute ("highQuality"), hq);
            }
    }
}

// Steps run in order on one instance and each row's expectation depends on the row before it, e.g.
// 3x after 2x reports no change because both run one stage.
TEST (HostLatency, OnlyAChangedLatencyReachesTheHost)
{
    auto plugin = loadTestBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    LatencyChangeCounter counter;
    plugin->addListener (&counter);

    struct Step { int osFactor; bool hq; bool latencyChanges; };
    const Step steps[] = {
        { 8, true, true },
        { 8, true, false },   // the same settings rebuilt
        { 8, false, true },   // other filters, other delay
        { 2, false, true },
        { 3, false, false },  // runs at 2x as well
        { 1, false, true },   // back to no oversampling: latency 0
        { 1, true, false },   // quality without oversampling changes nothing
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.osFactor) + "x hq " + juce::String ((int) s.hq));
        const int before = counter.changes;
        restoreThroughHost (*plugin, makeState (s.osFactor, s.hq));

        // The change travels asynchronously; on a loaded machine it may need
        // longer than the usual settling time.
        for (int waited = 0; s.latencyChanges && counter.changes == before && waited < 5000; waited += 20)
            zev4host::pumpMessages (20);

        // Only rows that expect a change wait, for up to 5000 ms; rows expecting none are checked
        // right after the restore.
        EXPECT_EQ (counter.changes - before, s.latencyChanges ? 1 : 0);
    }
    // The last two rows run at 1x, so latency ends at 0.
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    plugin->removeListener (&counter);
}

//==============================================================================
namespace
{
    // Applied on top of each state in the sine test, so the engine shapes the tone with boost,
    // gain and drive rather than passing it flat.
    const ParameterValues toneSettings {
        { ParamIDs::xavLowFreq, 2.0f }, { ParamIDs::xavLowBoost, 6.0f }, { ParamIDs::outputGain, 4.0f }, { ParamIDs::drive, 0.3f },
    };

    constexpr double toneRate = 48000.0, toneFrequency = 100.0;
    // At 48 kHz a 100 Hz period is 480 samples, so 9600 samples settle for 20 periods and the
    // 14400 measured cover 30, ending at sample 24000.
    constexpr int toneLength = 24000, toneSettle = 9600, toneMeasured = 14400; // 30 whole periods
}

// A low sine through the hosted plug-in comes out as the engine shapes it at
// the processing rate, later by the latency the host was told (plus at most the
// fraction that was dropped from it).
TEST (HostAudio, OversampledSineHasTheEngineGainAndTheReportedDelay)
{
    // The stage count for each factor is log2 of it, rounded: 3 for 8x, 5 for 32x and 1 for 2x.
    for (auto [factor, hq] : { std::pair { 8, true }, { 32, false }, { 2, true } })
    {
        SCOPED_TRACE (juce::String (factor) + "x " + (hq ? "HQ" : "IIR"));
        auto plugin = loadTestBundle (toneRate, 512);
        ASSERT_NE (plugin, nullptr);
        restoreThroughHost (*plugin, makeState (factor, hq, toneSettings));
        const int reported = waitForLatency (*plugin, (int) referenceLatency (juce::roundToInt (std::log2 (factor)), hq));
        ASSERT_GT (reported, 0);

        // The twin gives the engine's own amplitude and phase at the processing rate, and
        // cascadeDb the gain the oversampling filters add at 100 Hz.
        auto twin = makePrepared (factor, hq, toneRate);
        restore (*twin, makeState (factor, hq, toneSettings));
        const auto ref = engineToneAtProcessingRate (*twin, toneFrequency, 0.2f, toneLength, toneSettle, toneMeasured);
        const double cascadeDb = referenceCascadeGainDb (juce::roundToInt (std::log2 (factor)), hq, toneFrequency, toneRate,
                                                         toneLength, toneSettle, toneMeasured);

        juce::AudioBuffer<float> out (2, toneLength);
        fillSine (out, toneFrequency, toneRate, 0.2f);
        zev4host::processInBlocks (*plugin, out, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto tone = measureTone (out.getReadPointer (ch) + toneSettle, toneMeasured, toneSettle, toneFrequency, toneRate);
            // The phase difference becomes samples when divided by radians per sample, 2 pi x 100
            // / 48000 = 0.0131; output lagging the reference gives a positive delay.
            const double delay = (ref.phase - tone.phase) / (juce::MathConstants<double>::twoPi * toneFrequency / toneRate);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (tone.amplitude / ref.amplitude), cascadeDb, 0.005);
            // The delay must lie between the reported latency and one sample more, the fraction
            // dropped from it, with 0.05 sample of slack each way.
            EXPECT_GE (delay, reported - 0.05);
            EXPECT_LT (delay, reported + 1.05);
        }
    }
}
