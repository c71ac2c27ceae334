/*
 * Runs the stereo chain with the left channel in lane 0 and the right in lane 1 of Lanes: paired
 * biquads for the two equaliser sections, then DrivePair, then the output gain. process picks one
 * of four runChain instantiations from xavOn and vuxOn. runChain copies coefficients and states
 * into local pairs, runs the block, writes the states back and returns a per-channel sum of state
 * magnitudes, which decides whether that channel is cleared. SoundParameters resolves its
 * parameter pointers once in the constructor, and writeInto reads them at each block into both
 * channels of every section. zeroUnusableSamples applies the sample limit in place.
 */
#include "engine/EqEngine.h"

#include "engine/Parameters.h"

#include <cmath>

namespace
{
    // One biquad of the left channel and its twin of the right, side by side:
    // the same transposed direct form II step as Biquad::processSample.
    struct BiquadPair
    {
        // Copies both channels' coefficients and states into lanes; nothing is written back to the
        // Biquads until storeStates.
        BiquadPair (const Biquad& l, const Biquad& r) noexcept
            : b0 { l.b0, r.b0 }, b1 { l.b1, r.b1 }, b2 { l.b2, r.b2 }, a1 { l.a1, r.a1 }, a2 { l.a2, r.a2 },
              z1 { l.z1, r.z1 }, z2 { l.z2, r.z2 }
        {
        }

        // Only z1 and z2 go back: processing never changes the coefficients, so the Biquads' own
        // copies stay valid.
        void storeStates (Biquad& l, Biquad& r) const noexcept
        {
            l.z1 = z1[0]; r.z1 = z1[1];
            l.z2 = z2[0]; r.z2 = z2[1];
        }

        // Per-lane sum of both state magnitudes; a NaN or infinity in either state carries through
        // to the sum that process tests.
        Lanes stateSum() const noexcept { return lanes::abs (z1) + lanes::abs (z2); }

        // y uses the old z1, and z1 is updated before z2 is overwritten, so it still reads the old
        // z2; swapping the two updates would mix new and old states. Example: b0 = 1 and every
        // other coefficient 0 gives y = x with both states at 0.
        Lanes processSample (Lanes x) noexcept
        {
            const Lanes y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        Lanes b0, b1, b2, a1, a2, z1, z2;
    };

    // The first section's five biquads for both channels, run in series in the order processSample
    // fixes; storeStates and stateSum visit the same five.
    struct XavPair
    {
        XavPair (const XavChannel& l, const XavChannel& r) noexcept
            : lowShelf (l.lowShelf, r.lowShelf), lowCutShelf (l.lowCutShelf, r.lowCutShelf),
              interactionDip (l.interactionDip, r.interactionDip), highShelf (l.highShelf, r.highShelf),
              highCutShelf (l.highCutShelf, r.highCutShelf)
        {
        }

        void storeStates (XavChannel& l, XavChannel& r) const noexcept
        {
            lowShelf.storeStates (l.lowShelf, r.lowShelf);
            lowCutShelf.storeStates (l.lowCutShelf, r.lowCutShelf);
            interactionDip.storeStates (l.interactionDip, r.interactionDip);
            highShelf.storeStates (l.highShelf, r.highShelf);
            highCutShelf.storeStates (l.highCutShelf, r.highCutShelf);
        }

        Lanes stateSum() const noexcept
        {
            return lowShelf.stateSum() + lowCutShelf.stateSum() + interactionDip.stateSum()
                 + highShelf.stateSum() + highCutShelf.stateSum();
        }

        Lanes processSample (Lanes x) noexcept
        {
            x = lowShelf.processSample (x);
            x = lowCutShelf.processSample (x);
            x = interactionDip.processSample (x);
            x = highShelf.processSample (x);
            return highCutShelf.processSample (x);
        }

        BiquadPair lowShelf, lowCutShelf, interactionDip, highShelf, highCutShelf;
    };

    // The second section's four biquads for both channels, run in series in processSample's order.
    struct VuxPair
    {
        VuxPair (const VuxChannel& l, const VuxChannel& r) noexcept
            : lowDipFilter (l.lowDipFilter, r.lowDipFilter), mid1Filter (l.mid1Filter, r.mid1Filter),
              mid2Filter (l.mid2Filter, r.mid2Filter), hiDipFilter (l.hiDipFilter, r.hiDipFilter)
        {
        }

        void storeStates (VuxChannel& l, VuxChannel& r) const noexcept
        {
            lowDipFilter.storeStates (l.lowDipFilter, r.lowDipFilter);
            mid1Filter.storeStates (l.mid1Filter, r.mid1Filter);
            mid2Filter.storeStates (l.mid2Filter, r.mid2Filter);
            hiDipFilter.storeStates (l.hiDipFilter, r.hiDipFilter);
        }

        Lanes stateSum() const noexcept
        {
            return lowDipFilter.stateSum() + mid1Filter.stateSum() + mid2Filter.stateSum() + hiDipFilter.stateSum();
        }

        Lanes processSample (Lanes x) noexcept
        {
            x = lowDipFilter.processSample (x);
            x = mid1Filter.processSample (x);
            x = mid2Filter.processSample (x);
            return hiDipFilter.processSample (x);
        }

        BiquadPair lowDipFilter, mid1Filter, mid2Filter, hiDipFilter;
    };

    // Adds all 21 running states of DrivePair per lane; its constants are left out because
    // processing never changes them.
    Lanes stateSum (const DrivePair& d) noexcept
    {
        using lanes::abs;
        return abs (d.inDcX1) + abs (d.inDcY1) + abs (d.inLp) + abs (d.inEnv)
             + abs (d.posDcX1) + abs (d.posDcY1) + abs (d.negDcX1) + abs (d.negDcY1)
             + abs (d.midDcX1) + abs (d.midDcY1) + abs (d.midLp) + abs (d.midEnv)
             + abs (d.clipDcX1) + abs (d.clipDcY1)
             + abs (d.outDcX1) + abs (d.outDcY1) + abs (d.outLp) + abs (d.outEnv)
             + abs (d.feedbackState) + abs (d.harmDcX1) + abs (d.harmDcY1);
    }

    // The section switches hold for a whole call, so each combination gets
    // its own loop without a test per sample. A section that is off is
    // neither loaded nor stored: its states stay exactly as they were.
    // Returns the sum of the magnitudes of the states that ran, per channel:
    // NaN or infinite as soon as any of them is.
    template <bool withXav, bool withVux>
    Lanes runChain (EqEngine& e, float* const left, float* const right, int numSamples) noexcept
    {
        XavPair xav (e.xavL, e.xavR);
        VuxPair vux (e.vuxL, e.vuxR);
        // The drive stage has no switch: it runs and is stored on every call.
        DrivePair drive (e.driveL, e.driveR);
        // The same linear gain goes to both lanes; writeInto has already mapped it from decibels.
        const Lanes gain = lanes::splat (e.outputGain);

        for (int i = 0; i < numSamples; ++i)
        {
            // Both read before either is written: the two may be one channel.
            Lanes x { (double) left[i], (double) right[i] };

            if constexpr (withXav)
                x = xav.processSample (x);

            if constexpr (withVux)
                x = vux.processSample (x);

            // The output gain is applied after the drive, so it scales the result without changing
            // how hard the drive is pushed.
            x = drive.processSample (x) * gain;

            // The lane values are narrowed back to float here, so out-of-range results become
            // float infinities in the buffer.
            left[i] = (float) x[0];
            right[i] = (float) x[1];
        }

        if constexpr (withXav)
            xav.storeStates (e.xavL, e.xavR);

        if constexpr (withVux)
            vux.storeStates (e.vuxL, e.vuxR);

        // Every store comes after the loop, so the channel structs hold the states as they were
        // before the block until the whole block has run.
        drive.storeStates (e.driveL, e.driveR);

        // Taken from the local pairs after the store, so these are the same values the channels
        // now hold.
        Lanes sum = stateSum (drive);
        if constexpr (withXav)
            sum += xav.stateSum();
        if constexpr (withVux)
            sum += vux.stateSum();
        return sum;
    }

    // Zeroes the states of all three sections of one channel, which sends that channel back to
    // silence.
    void clearChannel (XavChannel& x, VuxChannel& v, DriveChannel& d) noexcept
    {
        x.clearState();
        v.clearState();
        d.clearState();
    }
}

void EqEngine::process (float* const channels[2], int numSamples) noexcept
{
    // A zero or negative count returns before any pair is built, so no state changes and no health
    // test runs.
    if (numSamples < 1)
        return;

    float* const left = channels[0];
    float* const right = channels[1];

    // The switches are read once here, so a block never changes path part-way; each instantiation
    // leaves out the sections that are off.
    const Lanes stateSum = xavOn ? (vuxOn ? runChain<true, true> (*this, left, right, numSamples)
                                          : runChain<true, false> (*this, left, right, numSamples))
                                 : (vuxOn ? runChain<false, true> (*this, left, right, numSamples)
                                          : runChain<false, false> (*this, left, right, numSamples));

    // One bad sample from the host (NaN, an infinity, a huge value) must not
    // break a channel for good. Written so that NaN fails the test too.
    if (! (stateSum[0] <= maxStateSum))
        clearChannel (xavL, vuxL, driveL);
    // The right channel is tested on its own, so a fault in one channel never clears the other.
    if (! (stateSum[1] <= maxStateSum))
        clearChannel (xavR, vuxR, driveR);
}

// Works in place on numSamples floats; with zero or a negative count neither loop runs.
void zeroUnusableSamples (float* samples, int numSamples) noexcept
{
    // Written so that NaN fails the test too.
    const auto usable = [] (float x) { return std::abs (x) <= maxOversampledSample ? x : 0.0f; };

    // Four at a time, which the compiler turns into one vector step.
    int i = 0;
    // Whole groups of four; for example, with 10 samples this covers indices 0 to 7.
    for (; i + 4 <= numSamples; i += 4)
        for (int k = 0; k < 4; ++k)
            samples[i + k] = usable (samples[i + k]);

    // The remaining zero to three samples; in the 10-sample example, indices 8 and 9.
    for (; i < numSamples; ++i)
        samples[i] = usable (samples[i]);
}

// Clears all six channel structs but not xavOn, vuxOn or outputGain.
void EqEngine::clearState() noexcept
{
    xavL.clearState();
    xavR.clearState();
    vuxL.clearState();
    vuxR.clearState();
    driveL.clearState();
    driveR.clearState();
}

//==============================================================================
namespace
{
    // Yields nullptr when the identifier is unknown or the parameter is of another class; each
    // read method then falls back instead of dereferencing it.
    template <typename Parameter>
    const Parameter* find (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        return dynamic_cast<const Parameter*> (tree.getParameter (id));
    }

    // The length is deduced from the array type at compile time, so it only compiles for real
    // arrays, not for pointers.
    template <size_t N>
    constexpr int sizeOf (const float (&)[N]) noexcept { return (int) N; }
}

SoundParameters::SoundParameters (juce::AudioProcessorValueTreeState& tree)
{
    using juce::AudioParameterChoice;
    using juce::AudioParameterBool;
    using juce::RangedAudioParameter;

    // Each choice keeps its pointer, its table and that table's length; both mid choices share the
    // same table.
    xavLowFreq    = { find<AudioParameterChoice> (tree, ParamIDs::xavLowFreq),  FreqTables::xavLow,   sizeOf (FreqTables::xavLow) };
    xavHighFreq   = { find<AudioParameterChoice> (tree, ParamIDs::xavHighFreq), FreqTables::xavHigh,  sizeOf (FreqTables::xavHigh) };
    xavAttenSel   = { find<AudioParameterChoice> (tree, ParamIDs::xavAttenSel), FreqTables::xavAtten, sizeOf (FreqTables::xavAtten) };
    xavEnabled    = { find<AudioParameterBool> (tree, ParamIDs::xavEnabled) };
    xavLowBoost   = { find<RangedAudioParameter> (tree, ParamIDs::xavLowBoost) };
    xavLowCut     = { find<RangedAudioParameter> (tree, ParamIDs::xavLowCut) };
    xavHighBoost  = { find<RangedAudioParameter> (tree, ParamIDs::xavHighBoost) };
    xavHighCut    = { find<RangedAudioParameter> (tree, ParamIDs::xavHighCut) };
    xavHighBw     = { find<RangedAudioParameter> (tree, ParamIDs::xavHighBw) };

    vuxLowDipFreq = { find<AudioParameterChoice> (tree, ParamIDs::vuxLowDipFreq), FreqTables::vuxLowDip, sizeOf (FreqTables::vuxLowDip) };
    vuxMid1Freq   = { find<AudioParameterChoice> (tree, ParamIDs::vuxMid1Freq),   FreqTables::vuxMid,    sizeOf (FreqTables::vuxMid) };
    vuxMid2Freq   = { find<AudioParameterChoice> (tree, ParamIDs::vuxMid2Freq),   FreqTables::vuxMid,    sizeOf (FreqTables::vuxMid) };
    vuxHiDipFreq  = { find<AudioParameterChoice> (tree, ParamIDs::vuxHiDipFreq),  FreqTables::vuxHiDip,  sizeOf (FreqTables::vuxHiDip) };
    vuxEnabled    = { find<AudioParameterBool> (tree, ParamIDs::vuxEnabled) };
    vuxLowDip     = { find<RangedAudioParameter> (tree, ParamIDs::vuxLowDip) };
    vuxMid1Boost  = { find<RangedAudioParameter> (tree, ParamIDs::vuxMid1Boost) };
    vuxMid2Boost  = { find<RangedAudioParameter> (tree, ParamIDs::vuxMid2Boost) };
    vuxHiDip      = { find<RangedAudioParameter> (tree, ParamIDs::vuxHiDip) };

    outputGain    = { find<RangedAudioParameter> (tree, ParamIDs::outputGain) };
    drive         = { find<RangedAudioParameter> (tree, ParamIDs::drive) };
}

namespace
{
    // The parameter's normalised value, or its default when the value is not
    // finite: the rule for knobs and switches, which hold what they are given.
    float normalisedValue (const juce::RangedAudioParameter& parameter) noexcept
    {
        // getValue is the normalised value, which normalisedValue uses only when it is finite.
        const float value = parameter.getValue();
        return std::isfinite (value) ? value : parameter.getDefaultValue();
    }
}

double SoundParameters::Choice::read() const noexcept
{
    // A missing choice reads as the first table entry.
    if (parameter == nullptr)
        return (double) table[0];

    // A choice never holds a value that is not finite: AudioParameterChoice
    // rounds whatever it is given to an index as it is set (NaN included).
    return (double) table[juce::jlimit (0, size - 1, parameter->getIndex())];
}

// Threshold 0.5 on the normalised value; a missing switch reads false.
bool SoundParameters::Switch::read() const noexcept
{
    // As AudioParameterBool::get decides it.
    return parameter != nullptr && normalisedValue (*parameter) >= 0.5f;
}

// A missing knob reads 0; otherwise the normalised value is mapped into the parameter's own range.
double SoundParameters::Knob::read() const noexcept
{
    if (parameter == nullptr)
        return 0.0;
    return (double) parameter->convertFrom0to1 (normalisedValue (*parameter));
}

void SoundParameters::writeInto (EqEngine& e) const noexcept
{
    // Each value is read once, so both channels of a section always get the
    // same one even while the host moves it.
    const double lowFreq = xavLowFreq.read();
    const double highFreq = xavHighFreq.read();
    const double attenFreq = xavAttenSel.read();
    e.xavOn = xavEnabled.read();
    const double lowBoost = xavLowBoost.read();
    const double lowCut = xavLowCut.read();
    const double highBoost = xavHighBoost.read();
    const double highCut = xavHighCut.read();
    const double highBw = xavHighBw.read();

    // Both channels of the section get identical settings from the single read above.
    for (auto* ch : { &e.xavL, &e.xavR })
    {
        ch->lowFreq = lowFreq;
        ch->highFreq = highFreq;
        ch->attenFreq = attenFreq;
        ch->lowBoost = lowBoost;
        ch->lowCut = lowCut;
        ch->highBoost = highBoost;
        ch->highCut = highCut;
        ch->highBw = highBw;
    }
    // The left channel is designed first, and the right's update is then given the left channel as
    // its argument.
    e.xavL.updateCoefficients();
    e.xavR.updateCoefficientsLike (e.xavL);

    const double lowDipFreq = vuxLowDipFreq.read();
    const double mid1Freq = vuxMid1Freq.read();
    const double mid2Freq = vuxMid2Freq.read();
    const double hiDipFreq = vuxHiDipFreq.read();
    e.vuxOn = vuxEnabled.read();
    const double lowDip = vuxLowDip.read();
    const double mid1Boost = vuxMid1Boost.read();
    const double mid2Boost = vuxMid2Boost.read();
    const double hiDip = vuxHiDip.read();

    // The same pattern for the second section: one read, both channels, then left before right.
    for (auto* ch : { &e.vuxL, &e.vuxR })
    {
        ch->lowDipFreq = lowDipFreq;
        ch->mid1Freq = mid1Freq;
        ch->mid2Freq = mid2Freq;
        ch->hiDipFreq = hiDipFreq;
        ch->lowDip = lowDip;
        ch->mid1Boost = mid1Boost;
        ch->mid2Boost = mid2Boost;
        ch->hiDip = hiDip;
    }
    e.vuxL.updateCoefficients();
    e.vuxR.updateCoefficientsLike (e.vuxL);

    // Decibels to linear: 0 dB gives 1, -20 dB gives 0.1 and +6 dB gives about 1.995; a missing
    // knob reads 0 and so gives unity gain.
    e.outputGain = std::pow (10.0, outputGain.read() / 20.0);

    // The drive is read once, so both channels always get the same setting.
    const double d = drive.read();
    e.driveL.setDrive (d);
    e.driveR.setDrive (d);
}
