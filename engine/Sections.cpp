/*
 * Turns each equaliser section's settings into biquad coefficients and evaluates them for display.
 * A channel's design maps knobs of 0 to 10 to gains in dB, swaps in an identity filter where a
 * gain is negligible, and otherwise calls a Biquad shelf or peak setter, which writes only
 * coefficients, so the running state survives a redesign. updateCoefficientsLike lets a section's
 * second channel reuse the first one's coefficients when their design inputs match bit for bit.
 */
#include "engine/Sections.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
    // Frequencies above 0.45 of the rate are pulled down to it first: at 22050 Hz a 10700 Hz
    // centre becomes 9922.5 Hz, so w0 = 0.9π.
    double guardedW0 (double sampleRate, double f0) noexcept
    {
        return juce::MathConstants<double>::twoPi * std::min (f0, maxCentreFraction * sampleRate) / sampleRate;
    }

    double clamp01 (double v) noexcept { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

    // Inputs that agree bit for bit give the same design bit for bit. Compared
    // whole, so an input added to a section's DesignInputs is compared too.
    template <typename Inputs>
    bool sameBits (const Inputs& a, const Inputs& b) noexcept
    {
        static_assert (std::is_trivially_copyable_v<Inputs> && sizeof (Inputs) % sizeof (double) == 0,
                       "design inputs are plain doubles, without padding");
        // Bits, not values: 0.0 against -0.0 counts as a difference and only costs a needless
        // design.
        return std::memcmp (&a, &b, sizeof (Inputs)) == 0;
    }
}

void Biquad::setLowShelf (double sampleRate, double f0, double A, double oneOverSMinusOne) noexcept
{
    const double w0 = guardedW0 (sampleRate, f0);
    const double cs = std::cos (w0), sn = std::sin (w0);
    // A is 10^(g/40), so the plateau gain is g dB; the last argument is 1/S - 1 for shelf slope S,
    // already reduced by the caller.
    const double alpha = sn / 2.0 * std::sqrt ((A + 1.0 / A) * oneOverSMinusOne + 2.0);
    const double r = 2.0 * std::sqrt (A) * alpha;

    const double nb0 = A * ((A + 1.0) - (A - 1.0) * cs + r);
    const double nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
    const double nb2 = A * ((A + 1.0) - (A - 1.0) * cs - r);
    const double na0 = (A + 1.0) + (A - 1.0) * cs + r;
    const double na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
    const double na2 = (A + 1.0) + (A - 1.0) * cs - r;

    b0 = nb0 / na0; b1 = nb1 / na0; b2 = nb2 / na0; a1 = na1 / na0; a2 = na2 / na0;
}

void Biquad::setHighShelf (double sampleRate, double f0, double A, double oneOverSMinusOne) noexcept
{
    const double w0 = guardedW0 (sampleRate, f0);
    const double cs = std::cos (w0), sn = std::sin (w0);
    const double alpha = sn / 2.0 * std::sqrt ((A + 1.0 / A) * oneOverSMinusOne + 2.0);
    const double r = 2.0 * std::sqrt (A) * alpha;

    const double nb0 = A * ((A + 1.0) + (A - 1.0) * cs + r);
    const double nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
    const double nb2 = A * ((A + 1.0) + (A - 1.0) * cs - r);
    const double na0 = (A + 1.0) - (A - 1.0) * cs + r;
    const double na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
    const double na2 = (A + 1.0) - (A - 1.0) * cs - r;

    b0 = nb0 / na0; b1 = nb1 / na0; b2 = nb2 / na0; a1 = na1 / na0; a2 = na2 / na0;
}

void Biquad::setPeak (double sampleRate, double f0, double A, double Q) noexcept
{
    const double K = std::tan (guardedW0 (sampleRate, f0) * 0.5);
    const double K2 = K * K;
    const double a0 = 1.0 + K / (Q * A) + K2;
    b0 = (1.0 + A * K / Q + K2) / a0;
    b1 = 2.0 * (K2 - 1.0) / a0;
    b2 = (1.0 - A * K / Q + K2) / a0;
    // Both share the middle term 2(K² - 1)/a0 in this bilinear peak form.
    a1 = b1;
    a2 = (1.0 - K / (Q * A) + K2) / a0;
}

void XavChannel::design (const DesignInputs& in) noexcept
{
    const double b = clamp01 (in.lowBoost / 10.0);
    const double c = clamp01 (in.lowCut / 10.0);
    const double h = clamp01 (in.highBoost / 10.0);
    const double k = clamp01 (in.highCut / 10.0);

    const auto boostA = [] (double g) { return std::pow (10.0, g / 40.0); };
    const auto cutA   = [] (double g) { return std::pow (10.0, -g / 40.0); };

    // Low boost reaches 8.74 dB at the full knob, centred at 4.77 times the low frequency (95.4 Hz
    // for 20 Hz).
    if (const double g = 8.74 * b; g <= 0.01)
        lowShelf.setIdentity();
    else
        lowShelf.setLowShelf (in.sampleRate, in.lowFreq / 100.0 * 477.0, boostA (g), 0.5455950540958268);

    // The cut fades as the boost rises: cut 10 with boost 5 gives 18.57 × 0.5 = 9.285 dB, and full
    // boost removes it.
    if (const double g = 18.57 * c * (1.0 - b); g <= 0.01)
        lowCutShelf.setIdentity();
    else
        lowCutShelf.setLowShelf (in.sampleRate, in.lowFreq / 100.0 * 337.0, cutA (g), 0.9841269841269842);

    // Exists only while both boost and cut are up, at most 6.63 dB with both at 10; centre 7.75
    // times the low frequency, 465 Hz for 60 Hz.
    if (const double g = 6.63 * b * c; g <= 0.01)
        interactionDip.setIdentity();
    else
        interactionDip.setPeak (in.sampleRate, in.lowFreq / 100.0 * 775.0, cutA (g), 0.757);

    if (const double g = 7.7 * h; g <= 0.01)
        highShelf.setIdentity();
    else
    {
        // Width 0 gives slope 0.9 and passes 1/0.9 - 1 ≈ 0.111; width 1 gives 0.6 and passes about
        // 0.667.
        const double S = (1.0 - in.highBw) * 0.3 + 0.6;
        highShelf.setHighShelf (in.sampleRate, 0.2255 * in.highFreq, boostA (g), 1.0 / S - 1.0);
    }

    // Up to 18.8 dB of cut at 0.535 of the atten frequency; 20 kHz gives 10.7 kHz, the highest
    // centre any design here asks for.
    if (const double g = 18.8 * k; g <= 0.01)
        highCutShelf.setIdentity();
    else
        highCutShelf.setHighShelf (in.sampleRate, 0.535 * in.attenFreq, cutA (g), 1.0703933747412009);
}

void VuxChannel::design (const DesignInputs& in) noexcept
{
    // Gain in dB, negated when dip is set; under 0.01 dB either way the filter is an identity.
    const auto peak = [&in] (Biquad& f, double f0, double g, bool dip, double Q)
    {
        if (std::abs (g) < 0.01)
            f.setIdentity();
        else
            f.setPeak (in.sampleRate, f0, std::pow (10.0, (dip ? -g : g) / 40.0), Q);
    };

    peak (lowDipFilter, in.lowDipFreq, in.lowDip,    true,  2.0);
    peak (mid1Filter,   in.mid1Freq,   in.mid1Boost, false, 1.4);
    peak (mid2Filter,   in.mid2Freq,   in.mid2Boost, false, 1.4);
    peak (hiDipFilter,  in.hiDipFreq,  in.hiDip,     true,  2.5);
}

// Precondition: d already holds the design for its current inputs, since on a match only its
// coefficients are copied; this channel's z1 and z2 are kept either way.
void XavChannel::updateCoefficientsLike (const XavChannel& d) noexcept
{
    const auto inputs = designInputs();
    if (! sameBits (inputs, d.designInputs()))
    {
        design (inputs);
        return;
    }

    lowShelf.copyCoefficients (d.lowShelf);
    lowCutShelf.copyCoefficients (d.lowCutShelf);
    interactionDip.copyCoefficients (d.interactionDip);
    highShelf.copyCoefficients (d.highShelf);
    highCutShelf.copyCoefficients (d.highCutShelf);
}

void VuxChannel::updateCoefficientsLike (const VuxChannel& d) noexcept
{
    const auto inputs = designInputs();
    if (! sameBits (inputs, d.designInputs()))
    {
        design (inputs);
        return;
    }

    lowDipFilter.copyCoefficients (d.lowDipFilter);
    mid1Filter.copyCoefficients (d.mid1Filter);
    mid2Filter.copyCoefficients (d.mid2Filter);
    hiDipFilter.copyCoefficients (d.hiDipFilter);
}

// Evaluates |H(e^jw)| of (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), w in radians per
// sample; an identity reads about 0 dB.
double biquadMagnitudeDb (double b0, double b1, double b2, double a1, double a2, double w) noexcept
{
    const double c1 = std::cos (w), s1 = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double nRe = b0 + b1 * c1 + b2 * c2;
    const double nIm = -(b1 * s1 + b2 * s2);
    const double dRe = 1.0 + a1 * c1 + a2 * c2;
    const double dIm = -(a1 * s1 + a2 * s2);
    const double n = std::sqrt (nRe * nRe + nIm * nIm);
    const double d = std::sqrt (dRe * dRe + dIm * dIm);
    // A zero of the numerator reads about -240 dB instead of minus infinity.
    return 20.0 * std::log10 (n / (d + 1e-12) + 1e-12);
}
