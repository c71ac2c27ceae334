// The drive stage: its small-signal gains, silence and DC behaviour, that it
// shapes even at drive 0, the drive mapping, and the lane tanh that the
// engine runs it with.
#include "engine/EqEngine.h"
#include "support/ToneMeter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    DriveChannel makeDrive (double rate, double drive)
    {
        DriveChannel d;
        d.setSampleRate (rate);
        d.setDrive (drive);
        return d;
    }

    // The stage through the engine's two-lane path, on both channels at once
    // (every section switched off, unity output gain).
    EqEngine driveOnlyEngine (double rate, double drive)
    {
        EqEngine e;
        e.xavOn = e.vuxOn = false;
        e.driveL = e.driveR = makeDrive (rate, drive);
        return e;
    }

    // Runs `input` through one path; the result is the left channel's output.
    std::vector<double> runDrive (bool lanePath, double rate, double drive, const std::vector<double>& input)
    {
        std::vector<double> out (input.size());
        if (! lanePath)
        {
            auto d = makeDrive (rate, drive);
            for (size_t i = 0; i < input.size(); ++i)
                out[i] = d.processSample (input[i]);
            return out;
        }

        auto e = driveOnlyEngine (rate, drive);
        std::vector<float> l (input.begin(), input.end()), r = l;
        float* const channels[2] = { l.data(), r.data() };
        e.process (channels, (int) l.size());
        std::copy (l.begin(), l.end(), out.begin());
        return out;
    }

    const char* pathName (bool lanePath) { return lanePath ? "engine lanes" : "one channel"; }

    std::vector<double> sine (double hz, double amplitude, double rate, int length)
    {
        std::vector<double> v ((size_t) length);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = amplitude * std::sin (2.0 * pi * hz * (double) i / rate);
        return v;
    }

    bool allStatesZero (const DriveChannel& d)
    {
        for (double v : { d.inDcX1, d.inDcY1, d.inLp, d.inEnv, d.posDcX1, d.posDcY1, d.negDcX1, d.negDcY1,
                          d.midDcX1, d.midDcY1, d.midLp, d.midEnv, d.clipDcX1, d.clipDcY1, d.outDcX1, d.outDcY1,
                          d.outLp, d.outEnv, d.feedbackState, d.harmDcX1, d.harmDcY1 })
            if (v != 0.0)
                return false;
        return true;
    }
}

// A 1 kHz sine of amplitude 0.001 at 44.1 kHz, once settled: close to
// 4.7 x 0.25 x G / (1 + 0.18 G), G = posGain x clipGain.
TEST (Drive, SmallSignalGain)
{
    constexpr double rate = 44100.0;
    const auto input = sine (1000.0, 0.001, rate, 44100);

    struct Case { double drive, gain; };
    for (bool lanePath : { false, true })
        for (const auto& c : { Case { 0.0, 0.993 }, Case { 0.5, 1.73 }, Case { 1.0, 2.43 } })
        {
            const auto out = runDrive (lanePath, rate, c.drive, input);
            const double gain = zev4test::toneAmplitude (out.data() + 22050, 22050, 1000.0, rate) / 0.001;
            EXPECT_NEAR (gain, c.gain, 0.005) << pathName (lanePath) << ", drive " << c.drive;
        }
}

TEST (Drive, SilenceStaysExactlyZero)
{
    for (double drive : { 0.0, 0.5, 1.0 })
    {
        auto d = makeDrive (48000.0, drive);
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (d.processSample (0.0), 0.0);
        EXPECT_TRUE (allStatesZero (d)) << drive;

        auto e = driveOnlyEngine (48000.0, drive);
        std::vector<float> l (4800, 0.0f), r (4800, 0.0f);
        float* const channels[2] = { l.data(), r.data() };
        e.process (channels, 4800);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f) << i;
        EXPECT_TRUE (allStatesZero (e.driveL) && allStatesZero (e.driveR)) << drive;
    }
}

// The DC blockers remove a constant, and every stage after a blocker then
// sees nothing: a step of 0.5 is gone below 1e-60 within five seconds. At
// full drive the stronger feedback slows the last of it down.
TEST (Drive, ConstantInputDecaysToNothing)
{
    constexpr double rate = 44100.0;
    const std::vector<double> step (5 * 44100, 0.5);

    struct Case { double drive, bound; };
    for (const auto& c : { Case { 0.0, 1e-60 }, Case { 1.0, 1e-25 } })
    {
        const auto out = runDrive (false, rate, c.drive, step);
        EXPECT_GT (std::abs (out[100]), 1e-3);

        double last = 0.0;
        for (size_t i = out.size() - 4410; i < out.size(); ++i)
            last = std::max (last, std::abs (out[i]));
        EXPECT_LT (last, c.bound) << "drive " << c.drive;

        // The engine's float output cannot show that; its double states can:
        // the last output is the harmonic path's plus the scaled output stage's.
        auto e = driveOnlyEngine (rate, c.drive);
        std::vector<float> l (step.size(), 0.5f), r = l;
        float* const channels[2] = { l.data(), r.data() };
        e.process (channels, (int) l.size());
        for (const auto* d : { &e.driveL, &e.driveR })
            EXPECT_LT (std::abs (d->harmDcY1 + d->outputScale * 4.0 * d->feedbackState), c.bound) << "drive " << c.drive;
    }
}

// Biases, the balanced pair's asymmetry, the clipper's square and the
// harmonic path all work at drive 0 too: a clean sine gains harmonics.
TEST (Drive, ShapesTheSignalAtDriveZero)
{
    constexpr double rate = 48000.0;
    const auto out = runDrive (false, rate, 0.0, sine (1000.0, 0.5, rate, 48000));

    const double fundamental = zev4test::toneAmplitude (out.data() + 24000, 24000, 1000.0, rate);
    const double second = zev4test::toneAmplitude (out.data() + 24000, 24000, 2000.0, rate);
    const double third = zev4test::toneAmplitude (out.data() + 24000, 24000, 3000.0, rate);
    EXPECT_GT (second / fundamental, 1e-3);
    EXPECT_GT (third / fundamental, 1e-5);
}

TEST (Drive, DriveMapsOntoTheStageConstants)
{
    struct Field { double DriveChannel::* field; double atZero, atOne; };
    const Field fields[] = {
        { &DriveChannel::inBias, 0.1, 0.35 },     { &DriveChannel::posGain, 1.0, 2.2 },
        { &DriveChannel::negGain, 1.0, 2.2 },     { &DriveChannel::evenCut, 0.78, 0.68 },
        { &DriveChannel::midBias, 0.07, 0.27 },   { &DriveChannel::clipGain, 1.0, 1.5 },
        { &DriveChannel::outBias, 0.12, 0.42 },   { &DriveChannel::harmonicAmount, 0.045, 0.265 },
        { &DriveChannel::outputScale, 1.175, 1.175 },
        // Fixed by construction, whatever the drive.
        { &DriveChannel::posAsym, 0.26, 0.26 },   { &DriveChannel::negAsym, 0.26, 0.26 },
        { &DriveChannel::posCubic, 0.05, 0.05 },  { &DriveChannel::negCubic, 0.05, 0.05 },
        { &DriveChannel::posSquare, 1.6, 1.6 },   { &DriveChannel::negSquare, 1.6, 1.6 },
        { &DriveChannel::clipSoftness, 0.7, 0.7 }, { &DriveChannel::feedbackAmount, 0.18, 0.18 },
    };

    DriveChannel d;
    for (int i = 0; i < 2; ++i)
    {
        d.setDrive ((double) i);
        for (const auto& f : fields)
            EXPECT_NEAR (d.*f.field, i == 0 ? f.atZero : f.atOne, 1e-15);
    }
}

//==============================================================================
// The engine's tanh against the library's, over every magnitude that matters.
TEST (LaneTanh, AgreesWithTheLibraryTanh)
{
    constexpr double ulp = std::numeric_limits<double>::epsilon();
    double worst = 0.0, worstAt = 0.0;

    const auto check = [&] (double x)
    {
        const Lanes y = lanes::tanh (Lanes { x, -x });
        const double expected = std::tanh (x);
        const double error = std::abs (y[0] - expected) / std::max (std::abs (expected), std::numeric_limits<double>::min());
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
        ASSERT_EQ (y[1], -y[0]) << x; // odd, bit for bit
    };

    juce::Random random (21);
    for (int i = 0; i < 2000000; ++i)
        check (std::ldexp (random.nextDouble(), random.nextInt ({ -40, 7 }))); // 1e-12 .. 64
    for (double x = 0.0; x < 25.0; x += 1.0 / 1024.0)
        check (x);

    EXPECT_LT (worst, 4.0 * ulp) << "worst at " << worstAt;
}

TEST (LaneTanh, SpecialValues)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { double x, expected; };
    for (const auto& c : { Case { 0.0, 0.0 }, Case { 1e-300, 1e-300 }, Case { 20.0, 1.0 }, Case { 40.0, 1.0 },
                           Case { 1e300, 1.0 }, Case { inf, 1.0 }, Case { -inf, -1.0 } })
    {
        const Lanes y = lanes::tanh (lanes::splat (c.x));
        EXPECT_EQ (y[0], c.expected) << c.x;
        EXPECT_EQ (y[1], c.expected) << c.x;
    }

    EXPECT_TRUE (std::signbit (lanes::tanh (lanes::splat (-0.0))[0]));
    EXPECT_TRUE (std::isnan (lanes::tanh (lanes::splat (std::numeric_limits<double>::quiet_NaN()))[0]));

    // Each lane on its own.
    const Lanes mixed = lanes::tanh (Lanes { 0.5, -3.0 });
    EXPECT_NEAR (mixed[0], std::tanh (0.5), 1e-16);
    EXPECT_NEAR (mixed[1], std::tanh (-3.0), 1e-16);
}
