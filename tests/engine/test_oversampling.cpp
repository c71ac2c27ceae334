/*
 * Checks the processor's oversampling from outside: how a requested factor turns into a number of
 * half-band stages, the rate the engine is designed at, the reported latency, and how audio
 * behaves through restarts, oversized blocks, odd channel counts and bypass. Processors come from
 * makePrepared and are fed through process. Most tests run two processors side by side, one
 * changed and one fresh or twin, and require bit-identical output. The other tests compare against
 * reference figures (referenceLatency, referenceCascadeGainDb) or against the engine measured
 * alone at the processing rate.
 */
#include "engine/OversamplingStages.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/PluginStates.h"
#include "support/ProcessorFixtures.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zev4test;

namespace
{
    // stages is the floor of log2 of osFactor, so a factor that is not a power of two rounds down:
    // 7 gives 2 stages and runs at 4x, and 31 gives 4 stages and runs at 16x.
    struct FactorCase { int osFactor; int stages; };

    // Factors the menus offer, and others that only a restored state brings.
    constexpr FactorCase factorTable[] = {
        { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 }, { 7, 2 }, { 8, 3 },
        { 15, 3 }, { 16, 4 }, { 31, 4 }, { 32, 5 },
    };

    // Only the powers of two from 1 to 32. The long-block test runs each of them once.
    constexpr int menuFactors[] = { 1, 2, 4, 8, 16, 32 };
}

// Runs 3 rates × 2 qualities × 11 table rows, which prepares 66 processors, each checked on its
// own.
TEST (OversamplingRebuild, StagesRatesDriveConstantsAndLatencyFollowTheFactor)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool hq : { false, true })
            for (const auto& c : factorTable)
            {
                SCOPED_TRACE (juce::String (c.osFactor) + "x " + (hq ? "HQ" : "IIR") + " at " + juce::String (rate));
                auto p = makePrepared (c.osFactor, hq, rate);

                // This is the rate multiplier actually used, not the requested one: osFactor 5 has
                // 2 stages, so factor is 4.
                const int factor = 1 << c.stages;
                // Zero stages (factor 1) must leave no oversampler at all, and any stage count
                // above zero must create one.
                EXPECT_EQ (p->oversampler == nullptr, c.stages == 0);
                if (p->oversampler != nullptr)
                {
                    EXPECT_EQ (p->oversampler->getOversamplingFactor(), (size_t) factor);
                }

                // Every filter channel must be designed at the host rate times the stage factor,
                // e.g. 44100 × 8 = 352800 for 3 stages.
                const double fs = rate * factor;
                EXPECT_EQ (p->engine.xavL.sampleRate, fs);
                EXPECT_EQ (p->engine.xavR.sampleRate, fs);
                EXPECT_EQ (p->engine.vuxL.sampleRate, fs);
                EXPECT_EQ (p->engine.vuxR.sampleRate, fs);

                // A drive designed at fs replaces both drive channels in a copy of the real
                // engine. Any difference sameEngine finds is then in the drive constants alone.
                DriveChannel expectedDrive;
                expectedDrive.setSampleRate (fs);
                expectedDrive.setDrive (0.0);
                EqEngine expected = p->engine;
                expected.driveL = expectedDrive;
                expected.driveR = expectedDrive;
                EXPECT_TRUE (sameEngine (p->engine, expected)) << "drive constants not designed for " << fs;

                // The cast truncates the reference delay. The next test makes sure truncation and
                // rounding really differ somewhere.
                EXPECT_EQ (p->getLatencySamples(), (int) referenceLatency (c.stages, hq));
            }
}

TEST (OversamplingRebuild, HalfBandStagesHaveTheirWidthsAndStopBands)
{
    // Stage 0 is the narrowest with the deepest stop bands. Each later stage keeps widths 0.10 and
    // 0.12, and its stop bands rise by 10 dB per stage.
    struct Row { int stage; float upWidth, upStopDb, downWidth, downStopDb; };
    constexpr Row table[] = {
        { 0, 0.05f, -90.0f, 0.06f, -75.0f },
        { 1, 0.10f, -80.0f, 0.12f, -65.0f },
        { 2, 0.10f, -70.0f, 0.12f, -55.0f },
        { 3, 0.10f, -60.0f, 0.12f, -45.0f },
        { 4, 0.10f, -50.0f, 0.12f, -35.0f },
    };

    for (const auto& row : table)
    {
        const auto s = stageSpec (row.stage);
        EXPECT_EQ (s.upWidth, row.upWidth) << "stage " << row.stage;
        EXPECT_EQ (s.upStopDb, row.upStopDb) << "stage " << row.stage;
        EXPECT_EQ (s.downWidth, row.downWidth) << "stage " << row.stage;
        EXPECT_EQ (s.downStopDb, row.downStopDb) << "stage " << row.stage;
    }

    // stagesForFactor must agree with the same table the rebuild test uses.
    for (const auto& c : factorTable)
        EXPECT_EQ (stagesForFactor (c.osFactor), c.stages) << c.osFactor;
}

TEST (OversamplingRebuild, LatencyIsTheCascadeDelayWithItsFractionDropped)
{
    // Guards the comparison above: the reported figure is the truncated
    // fractional delay, not a rounded one.
    int fractional = 0;
    for (bool hq : { false, true })
        for (int stages = 1; stages <= 5; ++stages)
        {
            const double exact = referenceLatency (stages, hq);
            // Covers 2 to 32x in powers of two at the default rate of makePrepared.
            auto p = makePrepared (1 << stages, hq);
            EXPECT_EQ (p->getLatencySamples(), (int) std::floor (exact)) << stages << " stages, hq " << hq;
            // A fraction above one half is where rounding would report one sample more than
            // truncation, e.g. 12.7 rounds to 13 but truncates to 12.
            if (exact - std::floor (exact) > 0.5)
                ++fractional;
        }
    // Without such a case, the truncation checks here and above could not tell floor from round.
    EXPECT_GT (fractional, 0) << "no case where rounding and truncation differ";
}

//==============================================================================
namespace
{
    // Each value selects one of the three ways restart below brings a processor back.
    enum class Restart { rebuild, releaseResources, prepareAgain };

    void restart (VarnokAudioProcessor& p, Restart how)
    {
        switch (how)
        {
            case Restart::rebuild:
                // The rebuild runs with processing suspended and is resumed afterwards.
                p.suspendProcessing (true);
                p.rebuildProcessing();
                p.suspendProcessing (false);
                break;
            case Restart::releaseResources: p.releaseResources(); break;
            // Prepares again with the stored host rate and block size, so only the states can
            // change, not the configuration.
            case Restart::prepareAgain:     p.prepareToPlay (p.hostSampleRate, p.hostBlockSize); break;
        }
    }
}

// Covers 2 factors × 3 restart kinds × bypass off or on, which is 12 traced cases.
TEST (OversamplingRebuild, RestartsZeroEveryStateSoAudioStartsFromSilence)
{
    for (int factor : { 1, 8 })
        for (auto how : { Restart::rebuild, Restart::releaseResources, Restart::prepareAgain })
            for (bool bypassed : { false, true })
            {
                SCOPED_TRACE (juce::String (factor) + "x, restart " + juce::String ((int) how)
                              + (bypassed ? ", then bypassed" : ""));
                // Both processors are set up identically with HQ and drive 0.8. They differ only
                // in the audio used has seen and in the restart.
                auto used = makePrepared (factor, true);
                auto fresh = makePrepared (factor, true);
                for (auto* p : { used.get(), fresh.get() })
                    setPlain (*p, ParamIDs::drive, 0.8f);

                juce::AudioBuffer<float> buffer (2, 512);
                // Three blocks of noise (seeds 10 to 12) leave something in every filter, drive
                // and oversampler state.
                for (int i = 0; i < 3; ++i)
                {
                    fillNoise (buffer, 10 + i);
                    process (*used, buffer);
                }
                // ASSERT stops the case if nothing was left to clear, since the check after the
                // restart would then prove nothing.
                ASSERT_FALSE (statesCleared (used->engine));

                restart (*used, how);
                EXPECT_TRUE (statesCleared (used->engine));

                // Bypass is set only after the restart. The bypassed cases therefore also check
                // that the bypass delay line starts from silence.
                for (auto* p : { used.get(), fresh.get() })
                    setPlain (*p, ParamIDs::bypass, bypassed ? 1.0f : 0.0f);

                juce::AudioBuffer<float> a (2, 512), b (2, 512);
                fillNoise (a, 99);
                b.makeCopyOf (a);
                process (*used, a);
                process (*fresh, b);
                EXPECT_TRUE (bitIdentical (a, b)) << "the oversampler, the engine or the bypass delay kept old samples";
            }
}

//==============================================================================
// A host that passes more samples than it announced gets the same output as if
// it had sent the block in pieces of the announced size.
TEST (OversamplingBlocks, LongerBlocksThanPreparedComeOutAsIfSentInPieces)
{
    // preparedSize is what the processor was prepared with. hostBlock is how many samples one call
    // then passes.
    struct Case { int osFactor; int preparedSize; int hostBlock; };
    std::vector<Case> cases;
    for (int factor : menuFactors)
        cases.push_back ({ factor, 64, 4 * 64 });
    // 273 samples in pieces of 64 give four full pieces and a last one of 17.
    cases.push_back ({ 8, 64, 4 * 64 + 17 });  // a last piece shorter than the others
    // piece is jmax(1, 0) = 1, so the reference processor gets seven one-sample calls.
    cases.push_back ({ 4, 0, 7 });             // announced 0: pieces of one sample
    // A negative announced size is clamped the same way and gives five one-sample pieces.
    cases.push_back ({ 2, -3, 5 });

    for (const auto& c : cases)
        for (bool hq : { false, true })
        {
            SCOPED_TRACE (juce::String (c.osFactor) + "x hq " + juce::String ((int) hq) + ", prepared "
                          + juce::String (c.preparedSize) + ", block " + juce::String (c.hostBlock));
            auto whole = makePrepared (c.osFactor, hq, 48000.0, c.preparedSize);
            auto pieces = makePrepared (c.osFactor, hq, 48000.0, c.preparedSize);
            const int piece = juce::jmax (1, c.preparedSize);

            // A second round checks that the state left by the first round also matches between
            // the two processors.
            for (int round = 0; round < 2; ++round)
            {
                juce::AudioBuffer<float> a (2, c.hostBlock), b (2, c.hostBlock);
                fillNoise (a, 7 + round);
                b.makeCopyOf (a);

                process (*whole, a);

                for (int start = 0; start < c.hostBlock; start += piece)
                {
                    const int n = juce::jmin (piece, c.hostBlock - start);
                    // The view writes into b's own memory, so processing the pieces fills b in
                    // place just as processing the whole block fills a.
                    juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, n);
                    process (*pieces, view);
                }

                ASSERT_TRUE (bitIdentical (a, b)) << "round " << round;
                ASSERT_TRUE (allFinite (a));
            }
        }
}

TEST (OversamplingBlocks, ChannelCountsOtherThanStereo)
{
    for (int factor : { 1, 4 })
    {
        SCOPED_TRACE (juce::String (factor) + "x");
        auto stereo = makePrepared (factor, false);
        auto mono = makePrepared (factor, false);
        auto wide = makePrepared (factor, false);
        auto none = makePrepared (factor, false);

        // z has no channels at all. w has one channel beyond the stereo pair.
        juce::AudioBuffer<float> s (2, 512), m (1, 512), w (3, 512), z (0, 512);
        for (int round = 0; round < 3; ++round)
        {
            fillSine (s, 200.0 + 100.0 * round, 48000.0, 0.3f);
            // Every channel of m and w gets the same sine as the stereo buffer's first channel.
            m.copyFrom (0, 0, s, 0, 0, 512);
            for (int ch = 0; ch < 3; ++ch)
                w.copyFrom (ch, 0, s, 0, 0, 512);
            // Keeps the third channel's input so it can be compared after processing.
            juce::AudioBuffer<float> extra (1, 512);
            extra.copyFrom (0, 0, w, 2, 0, 512);

            process (*stereo, s);
            process (*mono, m);
            process (*wide, w);
            process (*none, z);

            // Equal inputs on both chains: one channel carries what either would.
            EXPECT_EQ (0, std::memcmp (m.getReadPointer (0), s.getReadPointer (0), 512 * sizeof (float)));
            // The first two channels of a three-channel block must come out exactly as stereo
            // would give them.
            EXPECT_EQ (0, std::memcmp (w.getReadPointer (0), s.getReadPointer (0), 512 * sizeof (float)));
            EXPECT_EQ (0, std::memcmp (w.getReadPointer (1), s.getReadPointer (1), 512 * sizeof (float)));
            // Any channel beyond the two must come back exactly as it went in.
            EXPECT_EQ (0, std::memcmp (w.getReadPointer (2), extra.getReadPointer (0), 512 * sizeof (float)))
                << "a channel beyond the two was changed";
        }

        // Blocks without channels run nothing: neither the engine nor the
        // oversampler moved, so the first real block comes out as from a
        // fresh processor.
        EXPECT_TRUE (statesCleared (none->engine));
        // A fresh processor shows the output that none must match after all its empty blocks.
        auto fresh = makePrepared (factor, false);
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        fillNoise (a, 5);
        b.makeCopyOf (a);
        process (*none, a);
        process (*fresh, b);
        EXPECT_TRUE (bitIdentical (a, b));
    }
}

//==============================================================================
// A low sine lies in the pass band of every half-band stage, so the oversampled
// path must give what the engine gives at the processing rate, only later by
// the oversampler's delay.
TEST (OversamplingAudio, LowSineHasTheEngineGainAndTheReportedDelay)
{
    // At 48 kHz a 100 Hz period is 480 samples, so settle skips 20 whole periods.
    constexpr double rate = 48000.0, frequency = 100.0;
    constexpr int length = 24000, settle = 9600, measured = 14400; // 30 whole periods

    const auto configure = [] (VarnokAudioProcessor& p)
    {
        setPlain (p, ParamIDs::xavLowFreq, 2.0f); // 60 Hz
        setPlain (p, ParamIDs::xavLowBoost, 6.0f);
        setPlain (p, ParamIDs::vuxLowDip, 3.0f);
        setPlain (p, ParamIDs::outputGain, 4.0f);
        setPlain (p, ParamIDs::drive, 0.3f);
    };

    // Factor 1 is left out because without stages there is no cascade to measure.
    for (int factor : { 2, 4, 8, 16, 32 })
        for (bool hq : { false, true })
        {
            SCOPED_TRACE (juce::String (factor) + "x " + (hq ? "HQ" : "IIR"));
            auto p = makePrepared (factor, hq, rate);
            configure (*p);
            // ref is the tone measured through the engine alone at the processing rate. It is the
            // figure the oversampled path must match.
            const auto ref = engineToneAtProcessingRate (*p, frequency, 0.2f, length, settle, measured);
            // The stage count is log2 of the factor, e.g. 16 gives 4. This is the gain the
            // half-band cascade alone gives the tone.
            const double cascadeDb = referenceCascadeGainDb (juce::roundToInt (std::log2 (factor)), hq, frequency, rate,
                                                             length, settle, measured);
            // Requires the settings to move the gain by more than 3 dB, so a gain match cannot
            // come from a path that does nothing.
            ASSERT_GT (std::abs (juce::Decibels::gainToDecibels (ref.amplitude / 0.2)), 3.0) << "the settings should change the gain";

            juce::AudioBuffer<float> out (2, length);
            fillSine (out, frequency, rate, 0.2f);
            // 24000 samples in 512-sample calls gives 46 full blocks and a last one of 448.
            for (int start = 0; start < length; start += 512)
            {
                juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
                process (*p, view);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto tone = measureTone (out.getReadPointer (ch) + settle, measured, settle, frequency, rate);
                const double gainDiffDb = juce::Decibels::gainToDecibels (tone.amplitude / ref.amplitude);
                // A phase lag divided by the radians per sample gives a delay in samples. At 100
                // Hz and 48 kHz one sample is about 0.0131 rad, so 0.131 rad of lag is about 10
                // samples.
                const double delay = (ref.phase - tone.phase) / (juce::MathConstants<double>::twoPi * frequency / rate);
                const int reported = p->getLatencySamples();
                const double exact = referenceLatency (juce::roundToInt (std::log2 (factor)), hq);

                // What is left is the pass-band ripple of the half-band filters.
                EXPECT_NEAR (gainDiffDb, cascadeDb, 0.005);
                EXPECT_NEAR (delay, exact, 0.05);
                // The measured delay must lie from the truncated latency up to one sample above
                // it, each bound with 0.05 of slack.
                EXPECT_GE (delay, reported - 0.05);
                EXPECT_LT (delay, reported + 1.05) << "more delay than the reported latency plus its dropped fraction";
            }
        }
}

// Bypassed, a block comes out exactly the latency late and the engine stands
// still, but the oversampler runs on over the input. Switching back, its
// filters hold the input of the moment, so the output soon becomes exactly
// that of a twin that processed the bypassed block and then had its engine put
// back; an oversampler that had stood still would feed the engine stale input
// and never meet the twin again.
TEST (OversamplingAudio, BypassDelaysByTheLatencyFreezesTheEngineAndRunsTheOversampler)
{
    // The same size is used for preparing and for each of the three blocks, so no block is split.
    constexpr int block = 512;

    for (int factor : { 1, 8 })
    {
        SCOPED_TRACE (juce::String (factor) + "x");
        auto bypassed = makePrepared (factor, true, 48000.0, block);
        auto twin = makePrepared (factor, true, 48000.0, block);
        const int latency = bypassed->getLatencySamples();
        ASSERT_EQ (latency, twin->getLatencySamples());

        // Three blocks: processed, bypassed, processed.
        juce::AudioBuffer<float> input (2, 3 * block);
        fillNoise (input, 30);
        // Each processor works in place on its own copy of the same input.
        auto viaBypass = input, viaTwin = input;
        const auto blockOf = [] (juce::AudioBuffer<float>& b, int k)
        {
            return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), b.getNumChannels(), k * block, block);
        };
        auto processBlockOf = [&] (VarnokAudioProcessor& p, juce::AudioBuffer<float>& b, int k)
        {
            auto view = blockOf (b, k);
            process (p, view);
        };

        processBlockOf (*bypassed, viaBypass, 0);
        processBlockOf (*twin, viaTwin, 0);

        // The engine before the bypassed block. It is used to check that nothing moved and to
        // reset the twin.
        const EqEngine before = bypassed->engine;
        setPlain (*bypassed, ParamIDs::bypass, 1.0f);
        processBlockOf (*bypassed, viaBypass, 1);
        processBlockOf (*twin, viaTwin, 1);
        // The twin processed block 1 normally, so its oversampler saw the same input. Its engine
        // is then put back to the pre-bypass state.
        twin->engine = before;

        {
            // Views over the first two blocks. The processed first block and the bypassed second
            // one together must be the input, the latency late.
            const juce::AudioBuffer<float> out (viaBypass.getArrayOfWritePointers(), 2, 0, 2 * block);
            const juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, 0, 2 * block);
            EXPECT_TRUE (isDelayedCopy (out, in, latency, block)) << "bypassed audio is not the input, the latency late";
        }
        EXPECT_TRUE (sameEngine (bypassed->engine, before)) << "a state moved while bypassed";
        EXPECT_EQ (bypassed->getLatencySamples(), latency);

        setPlain (*bypassed, ParamIDs::bypass, 0.0f);
        processBlockOf (*bypassed, viaBypass, 2);
        processBlockOf (*twin, viaTwin, 2);

        // Only what the bypassed block left in the down-sampling filters
        // differs, and it is gone once they have taken in as much again.
        const int settled = 2 * block + 2 * latency;
        const juce::AudioBuffer<float> a (viaBypass.getArrayOfWritePointers(), 2, settled, 3 * block - settled);
        const juce::AudioBuffer<float> b (viaTwin.getArrayOfWritePointers(), 2, settled, 3 * block - settled);
        EXPECT_TRUE (bitIdentical (a, b));
    }
}
