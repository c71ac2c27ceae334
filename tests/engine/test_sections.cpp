// The two equaliser sections: the gains the knobs stand for, where each filter
// sits and how it is shaped (against the Audio EQ Cookbook designs that the
// framework ships), the identity thresholds, the guard against centre
// frequencies near half the rate, and the states across redesigns.
#include "engine/Sections.h"
#include "support/ToneMeter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // A biquad's gain at a frequency, straight from its transfer function.
    double gainDb (const Biquad& f, double hz, double rate)
    {
        // z is e^(-jω) with ω = 2π·hz/rate. So hz = 0 gives z = 1 and the gain
        // (b0+b1+b2)/(1+a1+a2), and hz = rate/2 gives z = -1 and (b0-b1+b2)/(1-a1+a2). The 0 Hz
        // and half-band cases below are read at exactly these two points.
        const auto z = std::polar (1.0, -2.0 * pi * hz / rate);
        const auto n = f.b0 + f.b1 * z + f.b2 * z * z;
        // a0 is taken as 1, so every Biquad measured here must already be normalised by a0, as
        // reference does for its own designs.
        const auto d = 1.0 + f.a1 * z + f.a2 * z * z;
        // An identity filter gives 1/1 here and so exactly 0 dB.
        return 20.0 * std::log10 (std::abs (n) / std::abs (d));
    }

    bool isIdentity (const Biquad& f)
    {
        // Exact comparison: a filter counts as left out only when every coefficient holds exactly
        // these values, not when it is merely close to flat.
        return f.b0 == 1.0 && f.b1 == 0.0 && f.b2 == 0.0 && f.a1 == 0.0 && f.a2 == 0.0;
    }

    // Finite, with both poles strictly inside the unit circle.
    bool isStable (const Biquad& f)
    {
        // Every coefficient must be finite, the numerator included, because the pole test below
        // looks at a1 and a2 only.
        for (double c : { f.b0, f.b1, f.b2, f.a1, f.a2 })
            if (! std::isfinite (c))
                return false;
        // The stability triangle for 1 + a1 z^-1 + a2 z^-2: |a2| < 1 and |a1| < 1 + a2 put both
        // roots strictly inside the unit circle. For example, a1 = -1.9 with a2 = 0.95 passes,
        // while a1 = -1.96 with the same a2 does not.
        return std::abs (f.a2) < 1.0 && std::abs (f.a1) < 1.0 + f.a2;
    }

    // Braced initialisers fill the fields in declaration order. So { 20.0, 10.0, 0.0 } sets
    // lowFreq, lowBoost and lowCut and leaves the high controls at these defaults, whose gains of
    // 0 keep both high filters out.
    struct XavSettings
    {
        double lowFreq = 20.0, lowBoost = 0.0, lowCut = 0.0;
        double highFreq = 3000.0, attenFreq = 5000.0, highBoost = 0.0, highCut = 0.0, highBw = 0.0;
    };

    // The inputs are plain fields, and updateCoefficients designs every filter from the values
    // present when it runs, so it must come after all of them are written.
    XavChannel designXav (const XavSettings& s, double rate)
    {
        XavChannel c;
        c.sampleRate = rate;
        c.lowFreq = s.lowFreq;
        c.lowBoost = s.lowBoost;
        c.lowCut = s.lowCut;
        c.highFreq = s.highFreq;
        c.attenFreq = s.attenFreq;
        c.highBoost = s.highBoost;
        c.highCut = s.highCut;
        c.highBw = s.highBw;
        c.updateCoefficients();
        return c;
    }

    // Same positional order as the fields: { 300.0, 10.0 } is a 10 dB low dip at 300 Hz with every
    // other gain at 0.
    struct VuxSettings
    {
        double lowDipFreq = 200.0, lowDip = 0.0, mid1Freq = 500.0, mid1Boost = 0.0;
        double mid2Freq = 1000.0, mid2Boost = 0.0, hiDipFreq = 3000.0, hiDip = 0.0;
    };

    VuxChannel designVux (const VuxSettings& s, double rate)
    {
        VuxChannel c;
        c.sampleRate = rate;
        c.lowDipFreq = s.lowDipFreq;
        c.lowDip = s.lowDip;
        c.mid1Freq = s.mid1Freq;
        c.mid1Boost = s.mid1Boost;
        c.mid2Freq = s.mid2Freq;
        c.mid2Boost = s.mid2Boost;
        c.hiDipFreq = s.hiDipFreq;
        c.hiDip = s.hiDip;
        c.updateCoefficients();
        return c;
    }

    // Summing the dB of all five filters multiplies their magnitudes, which is the response of the
    // filters in series. Identity filters add 0 dB, so this is the whole section whatever is
    // designed in. The sine test below checks this against processSample.
    double chainDb (const XavChannel& c, double hz)
    {
        double sum = 0.0;
        for (auto f : { &XavChannel::lowShelf, &XavChannel::lowCutShelf, &XavChannel::interactionDip,
                        &XavChannel::highShelf, &XavChannel::highCutShelf })
            sum += gainDb (c.*f, hz, c.sampleRate);
        return sum;
    }

    double chainDb (const VuxChannel& c, double hz)
    {
        double sum = 0.0;
        for (auto f : { &VuxChannel::lowDipFilter, &VuxChannel::mid1Filter, &VuxChannel::mid2Filter, &VuxChannel::hiDipFilter })
            sum += gainDb (c.*f, hz, c.sampleRate);
        return sum;
    }

    // The cookbook design as the framework writes it (Q form, its own
    // arithmetic), normalised by a0.
    enum class Kind { lowShelf, highShelf, peak };

    // Builds the expected filter with the framework's own cookbook makers, so a match checks shape
    // and placement independently of the section's arithmetic. For shelves slopeOrQ is the
    // cookbook slope S; for a peak it is Q.
    Biquad reference (Kind kind, double rate, double f0, double gainDb, double slopeOrQ)
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<double>;
        // gainFactor is the linear amplitude that the framework's makers take; A is its square
        // root, the cookbook A.
        const double gainFactor = std::pow (10.0, gainDb / 20.0);
        const double A = std::pow (10.0, gainDb / 40.0);
        // Turns slope S into Q by 1/Q = sqrt((A + 1/A)(1/S - 1) + 2). At S = 1 this gives Q =
        // 1/sqrt(2) whatever the gain. Only the two shelf branches use shelfQ.
        const double shelfQ = 1.0 / std::sqrt ((A + 1.0 / A) * (1.0 / slopeOrQ - 1.0) + 2.0);

        // The framework returns six values in the order b0, b1, b2, a0, a1, a2, which is why c[3]
        // is the divisor below.
        const auto c = kind == Kind::lowShelf  ? Design::makeLowShelf (rate, f0, shelfQ, gainFactor)
                     : kind == Kind::highShelf ? Design::makeHighShelf (rate, f0, shelfQ, gainFactor)
                                               : Design::makePeakFilter (rate, f0, slopeOrQ, gainFactor);
        Biquad f;
        f.b0 = c[0] / c[3];
        f.b1 = c[1] / c[3];
        f.b2 = c[2] / c[3];
        f.a1 = c[4] / c[3];
        f.a2 = c[5] / c[3];
        return f;
    }

    // Coefficients must agree within 1e-12, relative once above 1 and absolute below it, so
    // near-zero coefficients are not held to an impossible relative bound.
    void expectSameFilter (const Biquad& actual, const Biquad& expected, double rate)
    {
        const double a[] = { actual.b0, actual.b1, actual.b2, actual.a1, actual.a2 };
        const double e[] = { expected.b0, expected.b1, expected.b2, expected.a1, expected.a2 };
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (a[i], e[i], 1e-12 * std::max (1.0, std::abs (e[i]))) << "coefficient " << i;

        // Then the response is compared at log-spaced points, each 1.37 times the last (10, 13.7,
        // 18.77 Hz and so on), up to just under half the rate, within 1e-9 dB.
        for (double hz = 10.0; hz < 0.49 * rate; hz *= 1.37)
            EXPECT_NEAR (gainDb (actual, hz, rate), gainDb (expected, hz, rate), 1e-9) << hz << " Hz";
    }

    // Rates at which the guard moves no centre; allRates adds the lower ones, where the guard can
    // act.
    const double fullRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const double allRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0,
                                44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
}

//==============================================================================
TEST (ProgramSection, KnobGainsAtTheirReferenceFrequencies)
{
    constexpr double rate = 44100.0;
    // A null member pointer stands for the whole section, and the loop below then sums the section
    // with chainDb instead of reading one filter's gain.
    constexpr auto whole = (Biquad XavChannel::*) nullptr;

    struct Case
    {
        const char* what;
        XavSettings settings;
        Biquad XavChannel::* filter; // null: the whole section
        double hz, expectedDb;
    };

    // Gains scale with knob/10. A full boost is 8.74 dB at 0 Hz, and half a shelf's dB falls at
    // its centre (4.37 at 477 Hz for a 100 Hz setting). With both knobs at 5, the cut shelf is
    // 18.57 × 0.5 × (1 − 0.5) = 4.6425 dB and the dip 6.63 × 0.5 × 0.5 = 1.6575 dB. Knob values
    // are held to the range 0 to 10.
    const Case cases[] = {
        { "low boost 10 alone, 0 Hz",            { 20.0, 10.0, 0.0 },  whole, 0.0, 8.74 },
        { "low cut 10 alone, 0 Hz",              { 20.0, 0.0, 10.0 },  whole, 0.0, -18.57 },
        { "both low knobs 10, 0 Hz",             { 20.0, 10.0, 10.0 }, whole, 0.0, 8.74 },
        { "both low knobs 10, the dip",          { 20.0, 10.0, 10.0 }, &XavChannel::interactionDip, 155.0, -6.63 },
        { "both low knobs 5, the boost shelf",   { 20.0, 5.0, 5.0 },   &XavChannel::lowShelf, 0.0, 4.37 },
        { "both low knobs 5, the cut shelf",     { 20.0, 5.0, 5.0 },   &XavChannel::lowCutShelf, 0.0, -4.6425 },
        { "both low knobs 5, the dip",           { 20.0, 5.0, 5.0 },   &XavChannel::interactionDip, 155.0, -1.6575 },
        { "low boost at 100 Hz: half at 477 Hz", { 100.0, 10.0, 0.0 }, whole, 477.0, 4.37 },
        { "low cut at 100 Hz: half at 337 Hz",   { 100.0, 0.0, 10.0 }, whole, 337.0, -9.285 },
        { "high boost 10 at 16k, half band",     { 20.0, 0.0, 0.0, 16000.0, 5000.0, 10.0 }, whole, rate / 2.0, 7.7 },
        { "high boost 10 at 16k: half at 3608",  { 20.0, 0.0, 0.0, 16000.0, 5000.0, 10.0 }, whole, 3608.0, 3.85 },
        { "high cut 10 at 5k, half band",        { 20.0, 0.0, 0.0, 3000.0, 5000.0, 0.0, 10.0 }, whole, rate / 2.0, -18.8 },
        { "high cut 10 at 5k: half at 2675",     { 20.0, 0.0, 0.0, 3000.0, 5000.0, 0.0, 10.0 }, whole, 2675.0, -9.4 },
        { "knobs beyond 10 act as 10",           { 20.0, 14.0, 0.0 },  whole, 0.0, 8.74 },
        { "knobs below 0 act as 0",              { 20.0, -3.0, 10.0 }, whole, 0.0, -18.57 },
    };

    for (const auto& c : cases)
    {
        const auto channel = designXav (c.settings, rate);
        // Reading through the member pointer picks one filter; the whole-section cases add all
        // five, identities included.
        const double actual = c.filter == nullptr ? chainDb (channel, c.hz) : gainDb (channel.*c.filter, c.hz, rate);
        EXPECT_NEAR (actual, c.expectedDb, 1e-9) << c.what;
    }
}

TEST (ProgramSection, WhichFiltersExistForTheLowKnobs)
{
    struct Case { double lowBoost, lowCut; bool shelf, cutShelf, dip; };
    // A full boost leaves no cut shelf, because the cut shelf's gain goes with 1 − boost/10, while
    // the dip needs both knobs above zero. A boost of 0.0114 gives 8.74 × 0.00114 = 0.0099636 dB,
    // under the 0.01 dB threshold; 0.0115 gives 0.010051 dB and is designed.
    const Case cases[] = {
        { 0.0, 0.0, false, false, false },
        { 10.0, 0.0, true, false, false },
        { 0.0, 10.0, false, true, false },
        { 10.0, 10.0, true, false, true }, // a full boost leaves nothing of the cut shelf
        { 5.0, 5.0, true, true, true },
        { 0.0114, 0.0, false, false, false }, // 0.0099636 dB: not above 0.01 dB
        { 0.0115, 0.0, true, false, false },
    };

    for (const auto& c : cases)
    {
        const auto channel = designXav ({ 20.0, c.lowBoost, c.lowCut }, 44100.0);
        EXPECT_EQ (! isIdentity (channel.lowShelf), c.shelf) << c.lowBoost << " / " << c.lowCut;
        EXPECT_EQ (! isIdentity (channel.lowCutShelf), c.cutShelf) << c.lowBoost << " / " << c.lowCut;
        EXPECT_EQ (! isIdentity (channel.interactionDip), c.dip) << c.lowBoost << " / " << c.lowCut;
        // The high knobs stay at their default of 0, so neither high filter is designed.
        EXPECT_TRUE (isIdentity (channel.highShelf));
        EXPECT_TRUE (isIdentity (channel.highCutShelf));
    }
}

TEST (ProgramSection, AllKnobsAtZeroPassTheSignalUnchanged)
{
    for (double lowFreq : { 20.0, 100.0 })
    {
        // A bandwidth of 1 and a 20k high cut at 48 kHz change nothing when every gain is 0.
        // Pass-through is required bit for bit.
        auto channel = designXav ({ lowFreq, 0.0, 0.0, 16000.0, 20000.0, 0.0, 0.0, 1.0 }, 48000.0);
        juce::Random random (3);
        for (int i = 0; i < 1000; ++i)
        {
            const double x = random.nextDouble() * 2.0 - 1.0;
            ASSERT_EQ (channel.processSample (x), x);
        }
    }
}

// Every placement and shape against the cookbook: the centre frequencies the
// selectors give, the fixed slopes and Qs, the bandwidth control's slope, and
// boost against cut. At 44.1 kHz and above the designs are the plain ones.
TEST (ProgramSection, DesignsAreTheCookbookFiltersAtTheirPlaces)
{
    // Each placement is a fixed multiple of the selected frequency. The shelf sits at 4.77, the
    // cut shelf at 3.37 and the dip at 7.75 times lowFreq; the high shelf at 0.2255 times
    // highFreq; the high cut at 0.535 times attenFreq (20 × 4.77 = 95.4, 5000 × 0.535 = 2675).
    const double lowFreqs[] = { 20.0, 30.0, 60.0, 100.0 };
    const double shelfAt[] = { 95.4, 143.1, 286.2, 477.0 };
    const double cutShelfAt[] = { 67.4, 101.1, 202.2, 337.0 };
    const double dipAt[] = { 155.0, 232.5, 465.0, 775.0 };
    const double highFreqs[] = { 3000.0, 4000.0, 5000.0, 8000.0, 9000.0, 12000.0, 16000.0 };
    const double highShelfAt[] = { 676.5, 902.0, 1127.5, 1804.0, 2029.5, 2706.0, 3608.0 };
    const double attenFreqs[] = { 5000.0, 10000.0, 20000.0 };
    const double highCutAt[] = { 2675.0, 5350.0, 10700.0 };

    // b = 0.7, c = 0.8, h = 0.6, k = 0.45
    const double boostDb = 8.74 * 0.7, cutDb = 18.57 * 0.8 * 0.3, dipDb = 6.63 * 0.7 * 0.8;
    // A high knob of 6 gives 7.7 × 0.6 = 4.62 dB of high shelf, and a cut knob of 4.5 gives 18.8 ×
    // 0.45 = 8.46 dB of high cut.
    const double highDb = 7.7 * 0.6, highCutDb = 18.8 * 0.45;

    for (double rate : fullRates)
    {
        SCOPED_TRACE (rate);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (lowFreqs[i]);
            // Knobs 7 and 8 are b and c above: a boost of 8.74 × 0.7 = 6.118 dB, a cut of 18.57 ×
            // 0.8 × 0.3 = 4.4568 dB and a dip of 6.63 × 0.56 = 3.7128 dB.
            const auto c = designXav ({ lowFreqs[i], 7.0, 8.0 }, rate);
            // The shapes are fixed: boost shelf slope 0.647, cut shelf slope 0.504 and dip Q
            // 0.757. Cuts enter the cookbook as negative gains.
            expectSameFilter (c.lowShelf, reference (Kind::lowShelf, rate, shelfAt[i], boostDb, 0.647), rate);
            expectSameFilter (c.lowCutShelf, reference (Kind::lowShelf, rate, cutShelfAt[i], -cutDb, 0.504), rate);
            expectSameFilter (c.interactionDip, reference (Kind::peak, rate, dipAt[i], -dipDb, 0.757), rate);
        }

        // The bandwidth control moves the high shelf's slope linearly as 0.9 − 0.3 × bw, giving
        // 0.9, 0.75 and 0.6 at 0, 0.5 and 1.
        for (int i = 0; i < 7; ++i)
            for (auto [bw, slope] : { std::pair { 0.0, 0.9 }, { 0.5, 0.75 }, { 1.0, 0.6 } })
            {
                SCOPED_TRACE (juce::String (highFreqs[i]) + " Hz, bandwidth " + juce::String (bw));
                const auto c = designXav ({ 20.0, 0.0, 0.0, highFreqs[i], 5000.0, 6.0, 0.0, bw }, rate);
                expectSameFilter (c.highShelf, reference (Kind::highShelf, rate, highShelfAt[i], highDb, slope), rate);
            }

        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (attenFreqs[i]);
            const auto c = designXav ({ 20.0, 0.0, 0.0, 3000.0, attenFreqs[i], 0.0, 4.5 }, rate);
            // The high cut is a high shelf with a negative gain and a fixed slope of 0.483.
            expectSameFilter (c.highCutShelf, reference (Kind::highShelf, rate, highCutAt[i], -highCutDb, 0.483), rate);
        }
    }
}

//==============================================================================
TEST (MidRangeSection, PeaksAndDipsAtTheirCentres)
{
    constexpr double rate = 44100.0;

    struct Case { const char* what; VuxSettings settings; double hz, expectedDb; };
    // Mid-range gains are in dB as set. A peak reaches its full gain at its centre, and a dip is a
    // negative peak, so a negative dip boosts. Two 10 dB peaks at one centre add to 20 dB, and
    // values beyond 10 are not held.
    const Case cases[] = {
        { "mid 1 +6 at 1k",            { 200.0, 0.0, 1000.0, 6.0 }, 1000.0, 6.0 },
        { "mid 2 +6 at 1k",            { 200.0, 0.0, 500.0, 0.0, 1000.0, 6.0 }, 1000.0, 6.0 },
        { "low dip 10 at 300 Hz",      { 300.0, 10.0 }, 300.0, -10.0 },
        { "high dip 10 at 5k",         { 200.0, 0.0, 500.0, 0.0, 1000.0, 0.0, 5000.0, 10.0 }, 5000.0, -10.0 },
        { "two 10 dB peaks at 500 Hz", { 200.0, 0.0, 500.0, 10.0, 500.0, 10.0 }, 500.0, 20.0 },
        { "a negative dip is a peak",  { 250.0, -4.0 }, 250.0, 4.0 },
        { "values beyond 10 are used", { 200.0, 0.0, 2000.0, 14.0 }, 2000.0, 14.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (chainDb (designVux (c.settings, rate), c.hz), c.expectedDb, 1e-9) << c.what;
}

TEST (MidRangeSection, DesignsAreTheCookbookPeaksWithTheirQs)
{
    const double lowDipFreqs[] = { 200.0, 250.0, 300.0, 350.0, 400.0 };
    const double midFreqs[] = { 200.0, 300.0, 500.0, 700.0, 1000.0, 1500.0, 2000.0 };
    const double hiDipFreqs[] = { 1500.0, 2000.0, 3000.0, 4000.0, 5000.0 };

    for (double rate : fullRates)
    {
        SCOPED_TRACE (rate);
        for (double f : lowDipFreqs)
            expectSameFilter (designVux ({ f, 7.0 }, rate).lowDipFilter, reference (Kind::peak, rate, f, -7.0, 2.0), rate);
        for (double f : midFreqs)
        {
            // Both mids sit at one frequency with different gains, so each filter is checked
            // against its own knob.
            const auto c = designVux ({ 200.0, 0.0, f, 7.0, f, 3.0 }, rate);
            expectSameFilter (c.mid1Filter, reference (Kind::peak, rate, f, 7.0, 1.4), rate);
            expectSameFilter (c.mid2Filter, reference (Kind::peak, rate, f, 3.0, 1.4), rate);
        }
        for (double f : hiDipFreqs)
        {
            VuxSettings s;
            s.hiDipFreq = f;
            s.hiDip = 7.0;
            expectSameFilter (designVux (s, rate).hiDipFilter, reference (Kind::peak, rate, f, -7.0, 2.5), rate);
        }
    }
}

TEST (MidRangeSection, GainsBelowOneHundredthOfADecibelLeaveTheFilterOut)
{
    struct Case { double gain; bool designed; };
    // The threshold is inclusive at 0.01 dB in either sign: 0.01 is designed, while 0.009 and
    // −0.009 are not.
    for (const auto& c : { Case { 0.0, false }, Case { 0.009, false }, Case { -0.009, false },
                           Case { 0.011, true }, Case { -0.011, true }, Case { 0.01, true } })
    {
        const auto v = designVux ({ 300.0, c.gain, 700.0, c.gain, 1500.0, c.gain, 4000.0, c.gain }, 48000.0);
        for (auto f : { &VuxChannel::lowDipFilter, &VuxChannel::mid1Filter, &VuxChannel::mid2Filter, &VuxChannel::hiDipFilter })
            EXPECT_EQ (! isIdentity (v.*f), c.designed) << c.gain;
    }

    // Every gain is 0 by default, so every filter is out and the output must equal the input
    // exactly.
    auto flat = designVux ({}, 48000.0);
    juce::Random random (5);
    for (int i = 0; i < 1000; ++i)
    {
        const double x = random.nextDouble() * 2.0 - 1.0;
        ASSERT_EQ (flat.processSample (x), x);
    }
}

// Sines through the section itself: what it does to a signal is what its
// coefficients say.
TEST (MidRangeSection, MeasuredGainOfSinesMatchesTheDesign)
{
    constexpr double rate = 48000.0;
    const auto design = designVux ({ 350.0, 6.0, 700.0, 8.0, 1500.0, 5.0, 3000.0, 9.0 }, rate);

    for (double hz : { 50.0, 200.0, 350.0, 700.0, 1000.0, 1500.0, 3000.0, 6000.0, 12000.0 })
    {
        // A fresh copy of the design for each tone, so no state from the previous frequency
        // carries in.
        auto channel = design;
        // One second at 48 kHz. Only the second half is measured, after the filters' start-up has
        // died away, and the amplitude is taken relative to the input's 0.5.
        std::vector<double> out (48000);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = channel.processSample (0.5 * std::sin (2.0 * pi * hz * (double) i / rate));

        const double measured = zev4test::toDb (zev4test::toneAmplitude (out.data() + 24000, 24000, hz, rate) / 0.5);
        // The measured gain must lie within 0.005 dB of the summed coefficient responses.
        EXPECT_NEAR (measured, chainDb (design, hz), 0.005) << hz << " Hz";
    }
}

//==============================================================================
// Near half the rate a design would become unstable or undefined. Only rates
// below 44.1 kHz can bring a centre there; each design then stays at 0.45
// times the rate.
TEST (SectionGuard, EveryFilterIsStableAtEveryRateWithEverySetting)
{
    // 0.0115 is the smallest low knob that designs a filter, per the threshold test. lowCut gets
    // 10 − knob, so the low pairs run from nearly all cut to all boost.
    const double knobs[] = { 0.0115, 2.5, 5.0, 10.0 };

    for (double rate : allRates)
    {
        SCOPED_TRACE (rate);
        for (double lowFreq : { 20.0, 30.0, 60.0, 100.0 })
            for (double highFreq : { 3000.0, 4000.0, 5000.0, 8000.0, 9000.0, 12000.0, 16000.0 })
                for (double attenFreq : { 5000.0, 10000.0, 20000.0 })
                    for (double knob : knobs)
                        for (double bw : { 0.0, 1.0 })
                        {
                            // An attenFreq of 20000 puts the high cut at 10.7 kHz, above half the
                            // rate at 8, 11.025 and 16 kHz, which is where the guard must act.
                            const auto c = designXav ({ lowFreq, knob, 10.0 - knob, highFreq, attenFreq, knob, knob, bw }, rate);
                            for (auto f : { &XavChannel::lowShelf, &XavChannel::lowCutShelf, &XavChannel::interactionDip,
                                            &XavChannel::highShelf, &XavChannel::highCutShelf })
                                ASSERT_TRUE (isStable (c.*f)) << lowFreq << " " << highFreq << " " << attenFreq << " " << knob;
                        }

        for (double lowDipFreq : { 200.0, 250.0, 300.0, 350.0, 400.0 })
            for (double midFreq : { 200.0, 300.0, 500.0, 700.0, 1000.0, 1500.0, 2000.0 })
                for (double hiDipFreq : { 1500.0, 2000.0, 3000.0, 4000.0, 5000.0 })
                    for (double gain : { -10.0, 0.011, 5.0, 10.0 })
                    {
                        // The mids share one frequency and every filter shares one gain. A gain of
                        // −10 turns the dips into peaks and the mids into cuts.
                        const auto v = designVux ({ lowDipFreq, gain, midFreq, gain, midFreq, gain, hiDipFreq, gain }, rate);
                        for (auto f : { &VuxChannel::lowDipFilter, &VuxChannel::mid1Filter, &VuxChannel::mid2Filter,
                                        &VuxChannel::hiDipFilter })
                            ASSERT_TRUE (isStable (v.*f)) << lowDipFreq << " " << midFreq << " " << hiDipFreq << " " << gain;
                    }
    }
}

TEST (SectionGuard, ACentreBeyondTheLimitIsDesignedAtTheLimit)
{
    // 8 kHz: the 20k high cut (10.7 kHz) and the 16k high shelf (3608 Hz)
    // both land at 3600 Hz; the 5k high dip at 11025 Hz lands at 4961.25 Hz.
    const auto c = designXav ({ 20.0, 0.0, 0.0, 16000.0, 20000.0, 10.0, 10.0, 0.0 }, 8000.0);
    // The guard moves only the centre, to 0.45 × 8000 = 3600 Hz; gain and slope stay what the
    // knobs give.
    expectSameFilter (c.highCutShelf, reference (Kind::highShelf, 8000.0, 3600.0, -18.8, 0.483), 8000.0);
    expectSameFilter (c.highShelf, reference (Kind::highShelf, 8000.0, 3600.0, 7.7, 0.9), 8000.0);

    VuxSettings s;
    s.hiDipFreq = 5000.0;
    s.hiDip = 10.0;
    // 0.45 × 11025 = 4961.25 Hz, just under the 5 kHz setting.
    expectSameFilter (designVux (s, 11025.0).hiDipFilter, reference (Kind::peak, 11025.0, 4961.25, -10.0, 2.5), 11025.0);

    // Loud noise through the most extreme settings at the lowest rate stays bounded.
    auto xav = designXav ({ 100.0, 10.0, 10.0, 16000.0, 20000.0, 10.0, 10.0, 1.0 }, 8000.0);
    // Dips at −10 become 10 dB peaks, stacked on two 10 dB mid peaks at 2000 Hz.
    auto vux = designVux ({ 400.0, -10.0, 2000.0, 10.0, 2000.0, 10.0, 5000.0, -10.0 }, 8000.0);
    juce::Random random (9);
    // Ten seconds at 8 kHz. Any NaN or any sample past 1000 stops the run at that sample.
    for (int i = 0; i < 80000; ++i)
    {
        const double y = vux.processSample (xav.processSample (random.nextDouble() * 2.0 - 1.0));
        ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 1000.0) << i;
    }
}

//==============================================================================
// A redesign writes coefficients only; the running states carry on.
TEST (Sections, RedesignKeepsTheStates)
{
    auto xav = designXav ({ 60.0, 4.0, 6.0, 8000.0, 10000.0, 5.0, 3.0, 0.3 }, 48000.0);
    auto vux = designVux ({ 300.0, 4.0, 700.0, 6.0, 1500.0, 2.0, 3000.0, 5.0 }, 48000.0);
    juce::Random random (11);
    // Noise first, so the states hold something to compare before the redesign.
    for (int i = 0; i < 500; ++i)
        vux.processSample (xav.processSample (random.nextDouble() - 0.5));

    // Copies taken before the redesign; afterwards only coefficients may differ from them.
    const auto xavBefore = xav;
    const auto vuxBefore = vux;

    xav.lowBoost = 9.0;
    xav.highFreq = 16000.0;
    xav.highCut = 0.0; // to the identity, too
    xav.updateCoefficients();
    vux.mid1Boost = 0.0;
    vux.hiDipFreq = 1500.0;
    vux.updateCoefficients();

    for (auto f : { &XavChannel::lowShelf, &XavChannel::lowCutShelf, &XavChannel::interactionDip,
                    &XavChannel::highShelf, &XavChannel::highCutShelf })
    {
        // A zero state would match trivially, so each program-section state must have moved first.
        EXPECT_NE ((xavBefore.*f).z1, 0.0);
        EXPECT_EQ ((xav.*f).z1, (xavBefore.*f).z1);
        EXPECT_EQ ((xav.*f).z2, (xavBefore.*f).z2);
    }
    // The low shelf really was redesigned, so the equal states cannot come from a redesign that
    // did nothing.
    EXPECT_NE (xav.lowShelf.b0, xavBefore.lowShelf.b0);
    EXPECT_TRUE (isIdentity (xav.highCutShelf));

    for (auto f : { &VuxChannel::lowDipFilter, &VuxChannel::mid1Filter, &VuxChannel::mid2Filter, &VuxChannel::hiDipFilter })
    {
        EXPECT_EQ ((vux.*f).z1, (vuxBefore.*f).z1);
        EXPECT_EQ ((vux.*f).z2, (vuxBefore.*f).z2);
    }
    EXPECT_TRUE (isIdentity (vux.mid1Filter));
}

// The second channel of a section takes the first one's design only when every
// input of the design agrees, so a channel that differs from the first in any
// single input (each knob, each frequency, the rate) ends up with its own
// design, bit for bit, never with the first one's stale one.
namespace
{
    // One input to change: a member pointer to a double field of the channel, and the value to
    // write there.
    template <typename Channel>
    struct InputChange
    {
        const char* what;
        double Channel::* input;
        double value;
    };

    template <typename Channel>
    void expectOwnDesignAfterEachChange (const Channel& first, std::initializer_list<InputChange<Channel>> changes)
    {
        // With every input back at the first channel's, the whole design is
        // taken over: another design beforehand leaves no trace.
        auto same = first;
        // All the changes at once give a design unlike the first's. The restore and
        // updateCoefficientsLike must then replace it completely, and the byte comparison covers
        // inputs, coefficients and states together.
        for (const auto& c : changes)
            same.*c.input = c.value;
        same.updateCoefficients();
        for (const auto& c : changes)
            same.*c.input = first.*c.input;
        same.updateCoefficientsLike (first);
        EXPECT_EQ (std::memcmp (&same, &first, sizeof (Channel)), 0);

        for (const auto& c : changes)
        {
            auto stale = first; // the changed input with the first channel's design
            stale.*c.input = c.value;

            auto own = stale;
            own.updateCoefficients();
            // A change that left the design where it was would let the comparison below pass
            // whatever updateCoefficientsLike did, so it stops the run.
            ASSERT_NE (std::memcmp (&own, &stale, sizeof (Channel)), 0) << c.what << ": the change must move the design";

            auto second = stale;
            // With one input differing, updateCoefficientsLike must design afresh and match own
            // byte for byte.
            second.updateCoefficientsLike (first);
            EXPECT_EQ (std::memcmp (&second, &own, sizeof (Channel)), 0) << c.what;
        }
    }
}

TEST (Sections, SecondChannelTakesTheFirstOnesDesignOnlyWhenEveryInputAgrees)
{
    using X = XavChannel;
    // Each channel input, the rate included, is changed once on its own, to a value different from
    // the first channel's.
    expectOwnDesignAfterEachChange (designXav ({ 60.0, 4.0, 6.0, 8000.0, 10000.0, 5.0, 3.0, 0.3 }, 48000.0), {
        InputChange<X> { "lowFreq", &X::lowFreq, 100.0 },      { "lowBoost", &X::lowBoost, 7.0 },
                       { "lowCut", &X::lowCut, 2.0 },          { "highFreq", &X::highFreq, 16000.0 },
                       { "attenFreq", &X::attenFreq, 20000.0 }, { "highBoost", &X::highBoost, 8.0 },
                       { "highCut", &X::highCut, 9.0 },        { "highBw", &X::highBw, 0.9 },
                       { "sampleRate", &X::sampleRate, 96000.0 } });

    using V = VuxChannel;
    expectOwnDesignAfterEachChange (designVux ({ 300.0, 4.0, 700.0, 6.0, 1500.0, 2.0, 3000.0, 5.0 }, 48000.0), {
        InputChange<V> { "lowDipFreq", &V::lowDipFreq, 400.0 }, { "mid1Freq", &V::mid1Freq, 1000.0 },
                       { "mid1Boost", &V::mid1Boost, 3.0 },    { "mid2Freq", &V::mid2Freq, 2000.0 },
                       { "mid2Boost", &V::mid2Boost, 7.0 },    { "hiDipFreq", &V::hiDipFreq, 5000.0 },
                       { "hiDip", &V::hiDip, 8.0 },            { "lowDip", &V::lowDip, 1.0 },
                       { "sampleRate", &V::sampleRate, 96000.0 } });
}
