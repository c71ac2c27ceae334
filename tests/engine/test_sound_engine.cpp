// The stereo chain as the block callback runs it: the two-lane engine against
// a plain one-channel-at-a-time transcription, block boundaries, a shared
// channel, the section switches, the per-block reading of the parameters
// (including a tree whose parameters are missing, of the wrong class or
// hold NaN), and one bad sample from the host on one channel.
#include "engine/VarnokAudioProcessor.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // The engine as the processor runs it: in place, a host block at a time.
    void processInBlocks (EqEngine& e, std::vector<float>& l, std::vector<float>& r, int blockSize = 512)
    {
        const int n = (int) l.size();
        for (int start = 0; start < n; start += blockSize)
        {
            float* const channels[2] = { l.data() + start, r.data() + start };
            e.process (channels, std::min (blockSize, n - start));
        }
    }

    // The chain exactly as written for one channel at a time: each section's
    // own processSample, the drive with the library's tanh, in double.
    void plainProcess (EqEngine& e, const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            double l = inL[i], r = inR[i];
            if (e.xavOn)
            {
                l = e.xavL.processSample (l);
                r = e.xavR.processSample (r);
            }
            if (e.vuxOn)
            {
                l = e.vuxL.processSample (l);
                r = e.vuxR.processSample (r);
            }
            l = e.driveL.processSample (l);
            r = e.driveR.processSample (r);
            outL[i] = (float) (l * e.outputGain);
            outR[i] = (float) (r * e.outputGain);
        }
    }

    struct Setting
    {
        double lowFreq, lowBoost, lowCut, highFreq, attenFreq, highBoost, highCut, highBw;
        double lowDipFreq, lowDip, mid1Freq, mid1Boost, mid2Freq, mid2Boost, hiDipFreq, hiDip;
        double drive;
    };

    // The loudest corner: every boost up, full drive.
    const Setting loud { 60, 10, 0, 8000, 20000, 10, 0, 1, 300, -10, 1000, 10, 1000, 10, 3000, 0, 1.0 };
    const Setting busy { 30, 6, 3, 5000, 10000, 7, 2, 0.4, 250, 2, 500, 4, 1500, 3, 4000, 3, 0.5 };
    const Setting gentle { 100, 2, 8, 16000, 5000, 1, 9, 0.9, 400, 8, 200, 1, 2000, 2, 1500, 6, 0.0 };

    void apply (const Setting& s, XavChannel& x, VuxChannel& v, DriveChannel& d, double rate)
    {
        x.sampleRate = v.sampleRate = rate;
        x.lowFreq = s.lowFreq; x.lowBoost = s.lowBoost; x.lowCut = s.lowCut; x.highFreq = s.highFreq;
        x.attenFreq = s.attenFreq; x.highBoost = s.highBoost; x.highCut = s.highCut; x.highBw = s.highBw;
        x.updateCoefficients();
        v.lowDipFreq = s.lowDipFreq; v.lowDip = s.lowDip; v.mid1Freq = s.mid1Freq; v.mid1Boost = s.mid1Boost;
        v.mid2Freq = s.mid2Freq; v.mid2Boost = s.mid2Boost; v.hiDipFreq = s.hiDipFreq; v.hiDip = s.hiDip;
        v.updateCoefficients();
        d.setSampleRate (rate);
        d.setDrive (s.drive);
    }

    // Left and right deliberately different, so that a lane mix-up shows.
    EqEngine makeEngine (const Setting& left, const Setting& right, double rate, double outputGainDb)
    {
        EqEngine e;
        apply (left, e.xavL, e.vuxL, e.driveL, rate);
        apply (right, e.xavR, e.vuxR, e.driveR, rate);
        e.outputGain = std::pow (10.0, outputGainDb / 20.0);
        return e;
    }

    using Signal = std::function<float (int i, int channel)>;

    std::vector<float> makeSignal (const Signal& signal, int channel, int n)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = signal (i, channel);
        return v;
    }

    float noise (int i, int channel)
    {
        // Reproducible white noise filling ±1.
        auto h = (std::uint32_t) i * 2654435761u + (std::uint32_t) channel * 40503u;
        h ^= h >> 15; h *= 2246822519u; h ^= h >> 13;
        return (float) h / 4294967295.0f * 2.0f - 1.0f;
    }

    float squareWave (int i, int channel) { return ((i / (37 + channel)) % 2) == 0 ? 1.0f : -1.0f; }

    float sweep (int i, int channel)
    {
        const double t = i / 48000.0;
        return (float) ((channel == 0 ? 1.0 : 0.7) * std::sin (2.0 * pi * (20.0 * t + 4000.0 * t * t)));
    }

    float burstsAndSilence (int i, int channel) { return (i / 3000) % 2 == 0 ? noise (i, channel) : 0.0f; }

    // Every state of both engines agrees to within rounding.
    void expectSameStates (const EqEngine& a, const EqEngine& b)
    {
        const auto near = [] (double x, double y) { return std::abs (x - y) <= 1e-9 * std::max (1.0, std::abs (y)); };

        for (auto ch : { &EqEngine::xavL, &EqEngine::xavR })
            for (auto f : { &XavChannel::lowShelf, &XavChannel::lowCutShelf, &XavChannel::interactionDip,
                            &XavChannel::highShelf, &XavChannel::highCutShelf })
                EXPECT_TRUE (near ((a.*ch.*f).z1, (b.*ch.*f).z1) && near ((a.*ch.*f).z2, (b.*ch.*f).z2));

        for (auto ch : { &EqEngine::vuxL, &EqEngine::vuxR })
            for (auto f : { &VuxChannel::lowDipFilter, &VuxChannel::mid1Filter, &VuxChannel::mid2Filter, &VuxChannel::hiDipFilter })
                EXPECT_TRUE (near ((a.*ch.*f).z1, (b.*ch.*f).z1) && near ((a.*ch.*f).z2, (b.*ch.*f).z2));

        for (auto ch : { &EqEngine::driveL, &EqEngine::driveR })
            for (auto s : { &DriveChannel::inDcX1, &DriveChannel::inDcY1, &DriveChannel::inLp, &DriveChannel::inEnv,
                            &DriveChannel::posDcX1, &DriveChannel::posDcY1, &DriveChannel::negDcX1, &DriveChannel::negDcY1,
                            &DriveChannel::midDcX1, &DriveChannel::midDcY1, &DriveChannel::midLp, &DriveChannel::midEnv,
                            &DriveChannel::clipDcX1, &DriveChannel::clipDcY1, &DriveChannel::outDcX1, &DriveChannel::outDcY1,
                            &DriveChannel::outLp, &DriveChannel::outEnv, &DriveChannel::feedbackState,
                            &DriveChannel::harmDcX1, &DriveChannel::harmDcY1 })
                EXPECT_TRUE (near (a.*ch.*s, b.*ch.*s)) << (a.*ch.*s) << " vs " << (b.*ch.*s);
    }

    bool sameBytes (const EqEngine& a, const EqEngine& b)
    {
        return std::memcmp (&a.xavL, &b.xavL, offsetof (EqEngine, xavOn)) == 0
            && a.xavOn == b.xavOn && a.vuxOn == b.vuxOn && a.outputGain == b.outputGain;
    }
}

//==============================================================================
// Every output within 1e-6 (relative above 1) of the plain transcription, on
// signals within ±1, across rates, drives, switches and output gains.
TEST (SoundEngine, TwoLaneChainMatchesThePlainTranscription)
{
    struct Case { const char* what; Setting left, right; double rate, gainDb; bool xavOn, vuxOn; Signal signal; };
    const Case cases[] = {
        { "busy, noise, 48k",            busy, gentle, 48000.0, -3.0, true, true, noise },
        { "loud, square, 44.1k",         loud, busy, 44100.0, 12.0, true, true, squareWave },
        { "gentle, sweep, 96k",          gentle, loud, 96000.0, 0.0, true, true, sweep },
        { "loud, bursts, 192k",          loud, loud, 192000.0, -12.0, true, true, burstsAndSilence },
        { "program section off",         busy, loud, 48000.0, 0.0, false, true, noise },
        { "mid-range section off",       loud, gentle, 48000.0, 6.0, true, false, squareWave },
        { "drive alone, 8k",             gentle, busy, 8000.0, 0.0, false, false, noise },
    };

    constexpr int n = 24000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto fast = makeEngine (c.left, c.right, c.rate, c.gainDb);
        fast.xavOn = c.xavOn;
        fast.vuxOn = c.vuxOn;
        auto plain = fast;

        const auto inL = makeSignal (c.signal, 0, n), inR = makeSignal (c.signal, 1, n);
        std::vector<float> plainL (n), plainR (n);
        plainProcess (plain, inL.data(), inR.data(), plainL.data(), plainR.data(), n);

        auto l = inL, r = inR;
        processInBlocks (fast, l, r);

        double worst = 0.0;
        for (size_t i = 0; i < (size_t) n; ++i)
            for (auto [x, y] : { std::pair { l[i], plainL[i] }, std::pair { r[i], plainR[i] } })
            {
                ASSERT_TRUE (std::isfinite (x));
                worst = std::max (worst, std::abs ((double) x - y) / std::max (1.0, std::abs ((double) y)));
            }
        EXPECT_LE (worst, 1e-6);
        expectSameStates (fast, plain);
    }
}

// Each call picks the states up where the last one left them: any split of
// the samples into calls gives the same result, bit for bit.
TEST (SoundEngine, BlockBoundariesDoNotMatter)
{
    constexpr int n = 9000;
    const auto inL = makeSignal (noise, 0, n), inR = makeSignal (sweep, 1, n);

    auto whole = makeEngine (loud, busy, 48000.0, 3.0);
    auto pieces = whole;

    auto wl = inL, wr = inR;
    float* const all[2] = { wl.data(), wr.data() };
    whole.process (all, n);

    auto pl = inL, pr = inR;
    juce::Random random (4);
    for (int start = 0; start < n;)
    {
        const int count = std::min (n - start, random.nextInt ({ 0, 700 }));
        float* const channels[2] = { pl.data() + start, pr.data() + start };
        pieces.process (channels, count);
        start += count;
    }

    EXPECT_EQ (wl, pl);
    EXPECT_EQ (wr, pr);
    EXPECT_TRUE (sameBytes (whole, pieces));
}

// Both pointers on one channel: both chains read it before either writes,
// and the right chain's result is the one that stays.
TEST (SoundEngine, OneSharedChannelKeepsTheRightChainsResult)
{
    constexpr int n = 4096;
    const auto input = makeSignal (noise, 0, n);

    auto fast = makeEngine (busy, loud, 48000.0, 0.0);
    auto plain = fast;

    std::vector<float> expectedL (n), expectedR (n);
    plainProcess (plain, input.data(), input.data(), expectedL.data(), expectedR.data(), n);

    auto shared = input;
    float* const channels[2] = { shared.data(), shared.data() };
    fast.process (channels, n);

    for (size_t i = 0; i < (size_t) n; ++i)
        ASSERT_NEAR (shared[i], expectedR[i], 1e-6 * std::max (1.0f, std::abs (expectedR[i]))) << i;
    expectSameStates (fast, plain);
}

TEST (SoundEngine, EmptyCallTouchesNothing)
{
    auto e = makeEngine (busy, busy, 48000.0, 0.0);
    const auto before = e;
    float dummy = 0.25f;
    float* const channels[2] = { &dummy, &dummy };
    for (int count : { 0, -5 })
        e.process (channels, count);
    EXPECT_TRUE (sameBytes (e, before));
    EXPECT_EQ (dummy, 0.25f);
}

// A section that is off is skipped: its states stand still and it resumes
// from them, as if the samples in between had never reached it.
TEST (SoundEngine, SwitchedOffSectionResumesFromItsStates)
{
    constexpr int n = 2000;
    const auto a = makeSignal (noise, 0, n), b = makeSignal (sweep, 0, n), c = makeSignal (squareWave, 0, n);

    for (bool programSection : { true, false })
    {
        SCOPED_TRACE (programSection ? "program section" : "mid-range section");
        auto e = makeEngine (busy, busy, 48000.0, 0.0);
        e.xavOn = programSection; // the mid-range section then sees the raw input
        auto lonely = e;          // runs its section on the first and last block only

        const auto run = [&e] (std::vector<float> left)
        {
            auto right = left;
            float* const channels[2] = { left.data(), right.data() };
            e.process (channels, n);
        };

        run (a);
        if (programSection) e.xavOn = false; else e.vuxOn = false;
        const auto frozen = e;
        run (b);

        if (programSection)
            EXPECT_EQ (std::memcmp (&frozen.xavL, &e.xavL, 2 * sizeof (XavChannel)), 0);
        else
            EXPECT_EQ (std::memcmp (&frozen.vuxL, &e.vuxL, 2 * sizeof (VuxChannel)), 0);
        EXPECT_NE (frozen.driveL.feedbackState, e.driveL.feedbackState);

        if (programSection) e.xavOn = true; else e.vuxOn = true;
        run (c);

        for (const auto* block : { &a, &c })
            for (float x : *block)
            {
                if (programSection)
                    lonely.xavL.processSample (x);
                else
                    lonely.vuxL.processSample (x);
            }

        if (programSection)
            EXPECT_EQ (std::memcmp (&lonely.xavL, &e.xavL, sizeof (XavChannel)), 0);
        else
            EXPECT_EQ (std::memcmp (&lonely.vuxL, &e.vuxL, sizeof (VuxChannel)), 0);
    }
}

//==============================================================================
namespace
{
    void setPlain (VarnokAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    bool isIdentity (const Biquad& f)
    {
        return f.b0 == 1.0 && f.b1 == 0.0 && f.b2 == 0.0 && f.a1 == 0.0 && f.a2 == 0.0;
    }
}

TEST (ParameterReading, EveryValueReachesBothChannels)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    using Check = std::function<bool (const EqEngine&)>;
    struct Case { const char* id; float value; Check check; };

    const auto bothXav = [] (double XavChannel::* f, double v) -> Check
    {
        return [=] (const EqEngine& e) { return e.xavL.*f == v && e.xavR.*f == v; };
    };
    const auto bothVux = [] (double VuxChannel::* f, double v) -> Check
    {
        return [=] (const EqEngine& e) { return e.vuxL.*f == v && e.vuxR.*f == v; };
    };
    const auto gainNear = [] (double v) -> Check
    {
        return [=] (const EqEngine& e) { return std::abs (e.outputGain - v) < 1e-15; };
    };

    const Case cases[] = {
        { ParamIDs::xavLowFreq, 3.0f, bothXav (&XavChannel::lowFreq, 100.0) },
        { ParamIDs::xavLowFreq, 0.0f, bothXav (&XavChannel::lowFreq, 20.0) },
        { ParamIDs::xavHighFreq, 6.0f, bothXav (&XavChannel::highFreq, 16000.0) },
        { ParamIDs::xavHighFreq, 4.0f, bothXav (&XavChannel::highFreq, 9000.0) },
        { ParamIDs::xavAttenSel, 1.0f, bothXav (&XavChannel::attenFreq, 10000.0) },
        { ParamIDs::xavLowBoost, 3.25f, bothXav (&XavChannel::lowBoost, 3.25) },
        { ParamIDs::xavLowCut, 7.5f, bothXav (&XavChannel::lowCut, 7.5) },
        { ParamIDs::xavHighBoost, 2.0f, bothXav (&XavChannel::highBoost, 2.0) },
        { ParamIDs::xavHighCut, 9.0f, bothXav (&XavChannel::highCut, 9.0) },
        { ParamIDs::xavHighBw, 0.25f, bothXav (&XavChannel::highBw, 0.25) },
        { ParamIDs::vuxLowDipFreq, 2.0f, bothVux (&VuxChannel::lowDipFreq, 300.0) },
        { ParamIDs::vuxMid1Freq, 6.0f, bothVux (&VuxChannel::mid1Freq, 2000.0) },
        { ParamIDs::vuxMid2Freq, 4.0f, bothVux (&VuxChannel::mid2Freq, 1000.0) },
        { ParamIDs::vuxMid2Freq, 5.0f, bothVux (&VuxChannel::mid2Freq, 1500.0) },
        { ParamIDs::vuxHiDipFreq, 0.0f, bothVux (&VuxChannel::hiDipFreq, 1500.0) },
        { ParamIDs::vuxLowDip, 1.5f, bothVux (&VuxChannel::lowDip, 1.5) },
        { ParamIDs::vuxMid1Boost, 2.5f, bothVux (&VuxChannel::mid1Boost, 2.5) },
        { ParamIDs::vuxMid2Boost, 3.5f, bothVux (&VuxChannel::mid2Boost, 3.5) },
        { ParamIDs::vuxHiDip, 4.5f, bothVux (&VuxChannel::hiDip, 4.5) },
        { ParamIDs::outputGain, -12.0f, gainNear (0.251188643150958) },
        { ParamIDs::outputGain, 12.0f, gainNear (3.981071705534972) },
        { ParamIDs::outputGain, 0.0f, [] (const EqEngine& e) { return e.outputGain == 1.0; } },
        { ParamIDs::drive, 0.5f, [] (const EqEngine& e) { return std::abs (e.driveL.posGain - 1.6) < 1e-12
                                                         && std::abs (e.driveR.harmonicAmount - 0.155) < 1e-12; } },
        { ParamIDs::xavEnabled, 0.0f, [] (const EqEngine& e) { return ! e.xavOn && e.vuxOn; } },
        { ParamIDs::vuxEnabled, 0.0f, [] (const EqEngine& e) { return ! e.xavOn && ! e.vuxOn; } },
        { ParamIDs::xavEnabled, 1.0f, [] (const EqEngine& e) { return e.xavOn && ! e.vuxOn; } },
    };

    // The defaults first: "20 Hz", "3k", "5k", "200 Hz", "500", "1k", "3k".
    p.updateDspFromParameters();
    EXPECT_EQ (p.engine.xavL.lowFreq, 20.0);
    EXPECT_EQ (p.engine.xavR.highFreq, 3000.0);
    EXPECT_EQ (p.engine.xavL.attenFreq, 5000.0);
    EXPECT_EQ (p.engine.vuxR.lowDipFreq, 200.0);
    EXPECT_EQ (p.engine.vuxL.mid1Freq, 500.0);
    EXPECT_EQ (p.engine.vuxR.mid2Freq, 1000.0);
    EXPECT_EQ (p.engine.vuxL.hiDipFreq, 3000.0);
    EXPECT_TRUE (p.engine.xavOn && p.engine.vuxOn);

    for (const auto& c : cases)
    {
        setPlain (p, c.id, c.value);
        p.updateDspFromParameters();
        EXPECT_TRUE (c.check (p.engine)) << c.id << " = " << c.value;
    }
}

// Coefficients follow the knobs at every call, also for a section that is
// off, and no redesign touches a state.
TEST (ParameterReading, RedesignsEveryCallAndKeepsTheStates)
{
    VarnokAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    setPlain (p, ParamIDs::xavLowBoost, 5.0f);
    setPlain (p, ParamIDs::vuxMid1Boost, 5.0f);
    setPlain (p, ParamIDs::drive, 0.4f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, noise (i, ch));
    p.processBlock (buffer, midi);

    // Twice in a row with nothing changed: the very same engine.
    const auto settled = p.engine;
    p.updateDspFromParameters();
    EXPECT_TRUE (sameBytes (settled, p.engine));

    setPlain (p, ParamIDs::xavEnabled, 0.0f);
    setPlain (p, ParamIDs::vuxEnabled, 0.0f);
    setPlain (p, ParamIDs::xavLowBoost, 9.0f);
    setPlain (p, ParamIDs::xavHighBoost, 4.0f);
    setPlain (p, ParamIDs::vuxMid1Boost, 0.0f);
    setPlain (p, ParamIDs::vuxHiDip, 6.0f);
    setPlain (p, ParamIDs::drive, 1.0f);
    p.updateDspFromParameters();

    const auto& e = p.engine;
    EXPECT_FALSE (e.xavOn);
    EXPECT_FALSE (e.vuxOn);
    for (auto x : { &EqEngine::xavL, &EqEngine::xavR })
    {
        EXPECT_NE ((e.*x).lowShelf.b0, (settled.*x).lowShelf.b0);
        EXPECT_FALSE (isIdentity ((e.*x).highShelf));
        EXPECT_EQ ((e.*x).lowShelf.z1, (settled.*x).lowShelf.z1);
        EXPECT_EQ ((e.*x).lowShelf.z2, (settled.*x).lowShelf.z2);
    }
    for (const auto* v : { &e.vuxL, &e.vuxR })
    {
        EXPECT_TRUE (isIdentity (v->mid1Filter));
        EXPECT_FALSE (isIdentity (v->hiDipFilter));
    }
    EXPECT_NEAR (e.driveL.posGain, 2.2, 1e-12);

    // Every state as the block left it.
    EXPECT_EQ (std::memcmp (&e.xavR.lowShelf.z1, &settled.xavR.lowShelf.z1, 2 * sizeof (double)), 0);
    EXPECT_EQ (e.vuxL.mid1Filter.z1, settled.vuxL.mid1Filter.z1);
    EXPECT_NE (e.vuxL.mid1Filter.z1, 0.0);
    EXPECT_EQ (e.driveR.feedbackState, settled.driveR.feedbackState);
    EXPECT_EQ (e.driveL.midEnv, settled.driveL.midEnv);
}

//==============================================================================
namespace
{
    // Just enough of a processor to own a parameter tree of any layout.
    struct TreeOwner : juce::AudioProcessor
    {
        TreeOwner() : juce::AudioProcessor (BusesProperties()) {}
        const juce::String getName() const override { return "tree owner"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };
}

// Missing identifiers and parameters of another class read as the fallbacks:
// the first table entry, false, 0. A float reads whatever its class; a choice
// with more entries than its table is held to the table's last one.
TEST (ParameterReading, MissingOrMistypedParametersReadAsFallbacks)
{
    TreeOwner owner;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::xavLowFreq, 0 }, "wrong class",
                                                             juce::NormalisableRange<float> (0.0f, 3.0f), 3.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::xavHighFreq, 0 }, "too many",
                                                              juce::StringArray { "a", "b", "c", "d", "e", "f", "g", "h", "i" }, 8));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::xavEnabled, 0 }, "not a switch",
                                                              juce::StringArray { "off", "on" }, 1));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::xavLowBoost, 0 }, "integer", 0, 10, 7));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::xavLowCut, 0 }, "switch", true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::vuxMid2Boost, 0 }, "right class",
                                                             juce::NormalisableRange<float> (0.0f, 10.0f), 2.5f));
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "Odd", std::move (layout));

    // Start from values that every fallback must overwrite.
    EqEngine e;
    for (auto* x : { &e.xavL, &e.xavR })
    {
        x->lowFreq = x->highFreq = x->attenFreq = x->highBoost = x->highCut = x->highBw = 777.0;
        x->sampleRate = 48000.0;
    }
    for (auto* v : { &e.vuxL, &e.vuxR })
    {
        v->lowDipFreq = v->mid1Freq = v->mid2Freq = v->hiDipFreq = v->lowDip = v->mid1Boost = v->hiDip = 777.0;
        v->sampleRate = 48000.0;
    }
    e.outputGain = 5.0;
    e.driveL.setDrive (0.9);
    e.driveR.setDrive (0.9);

    SoundParameters (tree).writeInto (e);

    for (const auto* x : { &e.xavL, &e.xavR })
    {
        EXPECT_EQ (x->lowFreq, 20.0);      // wrong class: first entry
        EXPECT_EQ (x->highFreq, 16000.0);  // index 8 held to the table's last
        EXPECT_EQ (x->attenFreq, 5000.0);  // missing: first entry
        EXPECT_EQ (x->lowBoost, 7.0);      // a float reads whatever its class
        EXPECT_EQ (x->lowCut, 1.0);
        EXPECT_EQ (x->highBoost, 0.0);     // missing knobs read 0
        EXPECT_EQ (x->highCut, 0.0);
        EXPECT_EQ (x->highBw, 0.0);
        EXPECT_FALSE (isIdentity (x->lowShelf)); // designed all the same
    }
    EXPECT_FALSE (e.xavOn); // wrong class
    EXPECT_FALSE (e.vuxOn); // missing

    for (const auto* v : { &e.vuxL, &e.vuxR })
    {
        EXPECT_EQ (v->lowDipFreq, 200.0);
        EXPECT_EQ (v->mid1Freq, 200.0);
        EXPECT_EQ (v->mid2Freq, 200.0);
        EXPECT_EQ (v->hiDipFreq, 1500.0);
        EXPECT_EQ (v->lowDip, 0.0);
        EXPECT_EQ (v->mid1Boost, 0.0);
        EXPECT_EQ (v->mid2Boost, 2.5);
        EXPECT_EQ (v->hiDip, 0.0);
        EXPECT_TRUE (isIdentity (v->lowDipFilter));
        EXPECT_FALSE (isIdentity (v->mid2Filter));
    }
    EXPECT_EQ (e.outputGain, 1.0); // 0 dB
    EXPECT_EQ (e.driveL.posGain, 1.0); // drive 0
    EXPECT_EQ (e.driveR.inBias, 0.1);
}

// Host rates below 44.1 kHz bring the highest centres near half the rate;
// the whole processor stays finite there under changes at every block.
TEST (ParameterReading, LowHostRatesStayFiniteUnderAutomation)
{
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0 })
    {
        VarnokAudioProcessor p;
        p.prepareToPlay (rate, 256);
        juce::Random random (juce::roundToInt (rate));
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < (int) (3.0 * rate) / 256; ++block)
        {
            for (const char* id : ParamIDs::all)
                if (juce::String (id) != ParamIDs::bypass)
                    p.apvts.getParameter (id)->setValueNotifyingHost (random.nextInt (3) == 0 ? 1.0f : random.nextFloat());

            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, noise (block * 256 + i, ch));
            p.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, block " << block;
        }
    }
}

// A knob or a switch that holds a value that is not finite reads as its
// default. A choice cannot hold one: it rounds NaN to an index as it is set.
TEST (ParameterReading, ValuesThatAreNotFiniteReadAsTheDefault)
{
    TreeOwner owner;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::xavLowBoost, 0 }, "knob",
                                                             juce::NormalisableRange<float> (0.0f, 10.0f), 4.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::drive, 0 }, ParamIDs::drive,
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::outputGain, 0 }, "gain",
                                                             juce::NormalisableRange<float> (-12.0f, 12.0f), 6.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::vuxEnabled, 0 }, "switch", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::xavHighFreq, 0 }, "choice",
                                                              juce::StringArray { "3k", "4k", "5k", "8k", "9k", "12k", "16k" }, 3));
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "Odd", std::move (layout));

    for (const char* id : { ParamIDs::xavLowBoost, ParamIDs::drive, ParamIDs::outputGain, ParamIDs::vuxEnabled, ParamIDs::xavHighFreq })
        tree.getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());

    for (const char* id : { ParamIDs::xavLowBoost, ParamIDs::drive, ParamIDs::outputGain, ParamIDs::vuxEnabled })
        ASSERT_TRUE (std::isnan (tree.getParameter (id)->getValue())) << id << " never held NaN: the test shows nothing";
    ASSERT_TRUE (std::isfinite (tree.getParameter (ParamIDs::xavHighFreq)->getValue()));

    EqEngine e;
    for (auto* x : { &e.xavL, &e.xavR })
        x->sampleRate = 48000.0;
    for (auto* v : { &e.vuxL, &e.vuxR })
        v->sampleRate = 48000.0;
    SoundParameters (tree).writeInto (e);

    for (const auto* x : { &e.xavL, &e.xavR })
    {
        EXPECT_EQ (x->lowBoost, 4.0);
        EXPECT_TRUE (std::isfinite (x->lowShelf.b0) && std::isfinite (x->highShelf.a1));
    }
    EXPECT_TRUE (e.vuxOn);
    EXPECT_NEAR (e.outputGain, std::pow (10.0, 6.0 / 20.0), 1e-6);
    EXPECT_NEAR (e.driveL.posGain, 1.6, 1e-12);
    EXPECT_NEAR (e.driveR.harmonicAmount, 0.155, 1e-12);
}

//==============================================================================
namespace
{
    // The filter and drive states of one channel, as the engine clears them.
    bool channelCleared (const XavChannel& x, const VuxChannel& v, const DriveChannel& d)
    {
        auto cx = x; auto cv = v; auto cd = d;
        cx.clearState(); cv.clearState(); cd.clearState();
        return std::memcmp (&cx, &x, sizeof x) == 0 && std::memcmp (&cv, &v, sizeof v) == 0
            && std::memcmp (&cd, &d, sizeof d) == 0;
    }
}

// A channel whose states are no longer finite, or add up to more than the
// engine allows, starts again from silence after the call; the other channel
// is exactly what it would have been.
TEST (SoundEngine, ARunawayChannelIsClearedAndTheOtherIsUntouched)
{
    struct Case { const char* what; double DriveChannel::* state; double value; bool cleared; };
    const Case cases[] = {
        { "NaN feedback", &DriveChannel::feedbackState, std::numeric_limits<double>::quiet_NaN(), true },
        { "infinite envelope", &DriveChannel::inEnv, std::numeric_limits<double>::infinity(), true },
        { "-infinite harmonic", &DriveChannel::harmDcY1, -std::numeric_limits<double>::infinity(), true },
        // The harmonic path's DC blocker lets a third of this go in one block.
        { "harmonic past the limit", &DriveChannel::harmDcY1, 2.0 * EqEngine::maxStateSum, true },
        { "harmonic within the limit", &DriveChannel::harmDcY1, 0.9 * EqEngine::maxStateSum, false },
    };

    constexpr int n = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = makeEngine (busy, loud, 48000.0, 0.0);
        auto inL = makeSignal (noise, 0, n), inR = makeSignal (noise, 1, n);
        float* const warm[2] = { inL.data(), inR.data() };
        e.process (warm, n);

        auto clean = e;
        e.driveL.*c.state = c.value;

        auto l = makeSignal (sweep, 0, n), r = makeSignal (sweep, 1, n);
        auto cl = l, cr = r;
        float* const channels[2] = { l.data(), r.data() };
        float* const cleanChannels[2] = { cl.data(), cr.data() };
        e.process (channels, n);
        clean.process (cleanChannels, n);

        EXPECT_EQ (channelCleared (e.xavL, e.vuxL, e.driveL), c.cleared);
        EXPECT_EQ (r, cr);
        EXPECT_EQ (std::memcmp (&e.xavR, &clean.xavR, sizeof (XavChannel)), 0);
        EXPECT_EQ (std::memcmp (&e.vuxR, &clean.vuxR, sizeof (VuxChannel)), 0);
        EXPECT_EQ (std::memcmp (&e.driveR, &clean.driveR, sizeof (DriveChannel)), 0);
    }
}

// Audio far louder than any real signal (40 dB over full scale, every boost
// up, full drive) is never taken for a runaway: the engine still agrees with
// the plain transcription, which clears nothing.
TEST (SoundEngine, LoudAudioIsNeverCleared)
{
    constexpr int n = 48000;
    const auto loudNoise = [] (int i, int channel) { return 100.0f * noise (i, channel); };
    for (double rate : { 44100.0, 1536000.0 })
    {
        SCOPED_TRACE (rate);
        auto fast = makeEngine (loud, loud, rate, 12.0);
        auto plain = fast;
        const auto inL = makeSignal (loudNoise, 0, n), inR = makeSignal (loudNoise, 1, n);
        std::vector<float> plainL (n), plainR (n);
        plainProcess (plain, inL.data(), inR.data(), plainL.data(), plainR.data(), n);

        auto l = inL, r = inR;
        processInBlocks (fast, l, r);
        expectSameStates (fast, plain);
        EXPECT_FALSE (channelCleared (fast.xavL, fast.vuxL, fast.driveL));
    }
}

TEST (SoundEngine, UnusableSamplesBecomeZero)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Nine samples: two vector steps and a tail.
    constexpr float limit = maxOversampledSample;
    std::vector<float> samples { 0.5f, nan, -inf, inf, limit, -limit, 1.01f * limit, -3.0e38f, nan };
    const std::vector<float> expected { 0.5f, 0.0f, 0.0f, 0.0f, limit, -limit, 0.0f, 0.0f, 0.0f };
    zeroUnusableSamples (samples.data(), (int) samples.size());
    EXPECT_EQ (samples, expected);
}

//==============================================================================
namespace
{
    struct Mode { const char* what; int factor; bool highQuality; };
    const Mode modes[] = { { "1x", 1, false }, { "4x IIR", 4, false }, { "8x high quality", 8, true } };

    // Runs noise through two processors alike, except that `spoil` gets at
    // one of them just before its third block. The right channel must stay
    // bit for bit the clean run's, the left must be finite from the next
    // block on and, a few blocks later, sound like the clean run again (not
    // silent, as a channel of the oversampler stuck on NaN would leave it).
    void expectOnlyItsBlockOnTheLeft (const Mode& mode, const std::function<void (VarnokAudioProcessor&, juce::AudioBuffer<float>&)>& spoil)
    {
        constexpr int blockSize = 512, badBlock = 2, blocks = 10;
        auto hit = zev4test::makePrepared (mode.factor, mode.highQuality, 48000.0, blockSize);
        auto clean = zev4test::makePrepared (mode.factor, mode.highQuality, 48000.0, blockSize);
        for (auto* p : { hit.get(), clean.get() })
        {
            zev4test::setPlain (*p, ParamIDs::xavLowBoost, 6.0f);
            zev4test::setPlain (*p, ParamIDs::vuxMid1Boost, 4.0f);
            zev4test::setPlain (*p, ParamIDs::drive, 0.7f);
        }

        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            zev4test::fillNoise (a, 7 + block);
            b.makeCopyOf (a);
            if (block == badBlock)
                spoil (*hit, a);

            zev4test::process (*hit, a);
            zev4test::process (*clean, b);

            ASSERT_EQ (std::memcmp (a.getReadPointer (1), b.getReadPointer (1), sizeof (float) * blockSize), 0)
                << "right channel, block " << block;
            if (block < badBlock)
            {
                ASSERT_TRUE (zev4test::bitIdentical (a, b)) << "block " << block;
            }
            else if (block > badBlock)
            {
                ASSERT_TRUE (zev4test::allFinite (a)) << "block " << block;
            }
        }

        const auto levelDb = [] (const juce::AudioBuffer<float>& x)
        {
            return juce::Decibels::gainToDecibels (x.getRMSLevel (0, 0, x.getNumSamples()), -400.0f);
        };
        EXPECT_NEAR (levelDb (a), levelDb (b), 0.5) << "the left channel has not recovered";
    }
}

// One bad sample from the host on the left, at the start, in the middle or at
// the end of a block.
TEST (BadSamples, OneBadSampleOnTheLeftStaysInItsBlockAndOffTheRight)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The last is the largest sample that the oversampler still takes in.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e12f, 1.0e30f, -maxOversampledSample };

    for (const auto& mode : modes)
        for (float value : bad)
            for (int position : { 0, 300, 511 })
            {
                SCOPED_TRACE (juce::String (mode.what) + ", " + juce::String (value) + " at " + juce::String (position));
                expectOnlyItsBlockOnTheLeft (mode, [=] (VarnokAudioProcessor&, juce::AudioBuffer<float>& audio)
                                             { audio.setSample (0, position, value); });
            }
}

// NaN that arises inside the engine itself (here planted in a state) goes no
// further than the engine's output either: the oversampler never sees it.
TEST (BadSamples, NaNFromInsideTheEngineNeverReachesTheOversampler)
{
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.what);
        expectOnlyItsBlockOnTheLeft (mode, [] (VarnokAudioProcessor& p, juce::AudioBuffer<float>&)
                                     { p.engine.driveL.feedbackState = std::numeric_limits<double>::quiet_NaN(); });
    }
}

// A bad sample that arrives while bypassed passes through the bypass delay as
// it came, but the oversampler, which keeps running meanwhile, must not take
// it: once bypass is off, the left channel is finite again and the right one
// never differs from a clean run.
TEST (BadSamples, OneBadSampleWhileBypassedDoesNotOutlastTheBypass)
{
    constexpr int blockSize = 512, bypassedBlock = 2, blocks = 8;

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.what);
        auto hit = zev4test::makePrepared (mode.factor, mode.highQuality, 48000.0, blockSize);
        auto clean = zev4test::makePrepared (mode.factor, mode.highQuality, 48000.0, blockSize);
        ASSERT_LT (hit->getLatencySamples(), blockSize - 100) << "the bad sample must leave the bypass within its block";

        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            for (auto* p : { hit.get(), clean.get() })
                zev4test::setPlain (*p, ParamIDs::bypass, block == bypassedBlock ? 1.0f : 0.0f);

            zev4test::fillNoise (a, 40 + block);
            b.makeCopyOf (a);
            if (block == bypassedBlock)
                a.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());

            zev4test::process (*hit, a);
            zev4test::process (*clean, b);

            ASSERT_EQ (std::memcmp (a.getReadPointer (1), b.getReadPointer (1), sizeof (float) * blockSize), 0)
                << "right channel, block " << block;
            if (block > bypassedBlock)
            {
                ASSERT_TRUE (zev4test::allFinite (a)) << "block " << block;
            }
        }
    }
}
