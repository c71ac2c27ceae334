#pragma once

// The two equaliser sections: plain records, double precision throughout.

#include <initializer_list>

struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // already divided by a0
    double z1 = 0.0, z2 = 0.0;                              // transposed direct form II state

    double processSample (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // A redesign writes the coefficients only: the running state carries on.
    void setIdentity() noexcept { b0 = 1.0; b1 = b2 = a1 = a2 = 0.0; }
    void copyCoefficients (const Biquad& other) noexcept
    {
        b0 = other.b0; b1 = other.b1; b2 = other.b2; a1 = other.a1; a2 = other.a2;
    }
    void clearState() noexcept { z1 = z2 = 0.0; }

    void setLowShelf (double sampleRate, double f0, double A, double oneOverSMinusOne) noexcept;
    void setHighShelf (double sampleRate, double f0, double A, double oneOverSMinusOne) noexcept;
    void setPeak (double sampleRate, double f0, double A, double Q) noexcept;
};

// Highest centre frequency a design accepts, as a fraction of its rate: a
// design at or past half the rate would be unstable or undefined. Only rates
// below about 23.8 kHz ever reach it (the highest centre is 10.7 kHz).
inline constexpr double maxCentreFraction = 0.45;

struct XavChannel
{
    Biquad lowShelf, lowCutShelf, interactionDip;
    double lowFreq = 20.0;
    double lowBoost = 0.0;
    double lowCut = 0.0;
    Biquad highShelf, highCutShelf;
    double highFreq = 3000.0;
    double attenFreq = 5000.0;
    double highBoost = 0.0;
    double highCut = 0.0;
    double highBw = 0.0;
    double sampleRate = 44100.0;

    // Everything a design is made from, as one value: the design reads its
    // settings from it alone, and the second channel of a section compares it
    // whole, so no setting can be designed from without being compared.
    struct DesignInputs
    {
        double lowFreq, lowBoost, lowCut, highFreq, attenFreq, highBoost, highCut, highBw, sampleRate;
    };

    DesignInputs designInputs() const noexcept
    {
        return { lowFreq, lowBoost, lowCut, highFreq, attenFreq, highBoost, highCut, highBw, sampleRate };
    }

    void updateCoefficients() noexcept { design (designInputs()); }

    // Both channels of a section always hold the same settings, so the second
    // one takes the first one's fresh design instead of computing it again;
    // it designs for itself whenever its design inputs differ.
    void updateCoefficientsLike (const XavChannel& designed) noexcept;

    double processSample (double x) noexcept
    {
        x = lowShelf.processSample (x);
        x = lowCutShelf.processSample (x);
        x = interactionDip.processSample (x);
        x = highShelf.processSample (x);
        return highCutShelf.processSample (x);
    }

    void clearState() noexcept
    {
        for (auto* f : { &lowShelf, &lowCutShelf, &interactionDip, &highShelf, &highCutShelf })
            f->clearState();
    }

private:
    void design (const DesignInputs&) noexcept; // writes the five filters' coefficients
};

struct VuxChannel
{
    Biquad lowDipFilter, mid1Filter, mid2Filter, hiDipFilter;
    double lowDipFreq = 200.0;
    double mid1Freq = 500.0;
    double mid1Boost = 0.0;
    double mid2Freq = 1000.0;
    double mid2Boost = 0.0;
    double hiDipFreq = 3000.0;
    double hiDip = 0.0;
    double lowDip = 0.0;
    double sampleRate = 44100.0;

    // As XavChannel's.
    struct DesignInputs
    {
        double lowDipFreq, mid1Freq, mid1Boost, mid2Freq, mid2Boost, hiDipFreq, hiDip, lowDip, sampleRate;
    };

    DesignInputs designInputs() const noexcept
    {
        return { lowDipFreq, mid1Freq, mid1Boost, mid2Freq, mid2Boost, hiDipFreq, hiDip, lowDip, sampleRate };
    }

    void updateCoefficients() noexcept { design (designInputs()); }
    void updateCoefficientsLike (const VuxChannel& designed) noexcept;

    double processSample (double x) noexcept
    {
        x = lowDipFilter.processSample (x);
        x = mid1Filter.processSample (x);
        x = mid2Filter.processSample (x);
        return hiDipFilter.processSample (x);
    }

    void clearState() noexcept
    {
        for (auto* f : { &lowDipFilter, &mid1Filter, &mid2Filter, &hiDipFilter })
            f->clearState();
    }

private:
    void design (const DesignInputs&) noexcept; // writes the four filters' coefficients
};

// Magnitude of one biquad at normalised angular frequency w, in dB, as the
// response display wants it (the small offsets keep log10 finite).
double biquadMagnitudeDb (double b0, double b1, double b2, double a1, double a2, double w) noexcept;
