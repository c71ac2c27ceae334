#pragma once

#include "engine/DriveChannel.h"
#include "engine/Sections.h"

namespace juce
{
    class AudioProcessorValueTreeState;
    class AudioParameterBool;
    class AudioParameterChoice;
    class RangedAudioParameter;
}

// The stereo chain: program equaliser, mid-range equaliser, drive, output gain.
// A plain value: no heap memory, no virtual calls.
struct EqEngine
{
    XavChannel xavL, xavR;
    VuxChannel vuxL, vuxR;
    DriveChannel driveL, driveR;
    bool xavOn = true;
    bool vuxOn = true;
    double outputGain = 1.0;

    // Runs the chain in place; left and right may be the same channel, in
    // which case the right chain's result is the one that stays. Both
    // channels run at once, one per vector lane (DrivePair and its kin).
    // Afterwards a channel whose states are no longer finite, or add up to
    // more than maxStateSum, starts again from silence; the other channel is
    // not touched.
    void process (float* const channels[2], int numSamples) noexcept;

    // Zeroes every filter and drive state; coefficients and settings stay.
    void clearState() noexcept;

    // The most that the filter and drive states of one channel may add up to
    // in magnitude. Audio 50 dB over full scale, through every boost at full
    // drive, keeps the sum below 1e9; a sample that would send the drive's
    // feedback loop on to overflow leaves it far beyond 1e20 (the harmonic
    // path's states follow the cube of the input). Past it the channel would
    // soon hold infinities and NaN, which then never leave it.
    static constexpr double maxStateSum = 1.0e10;
};

// The oversampler's filters can only be cleared for both channels at once, so
// what would break them must never reach them, in either direction: samples
// that are not finite, and samples beyond maxOversampledSample (120 dB over
// full scale, no audio but a fault), which would leave its recursive filters
// ringing at absurd levels long after, or overflow their sums. Such samples
// become 0.
inline constexpr float maxOversampledSample = 1.0e6f;
void zeroUnusableSamples (float* samples, int numSamples) noexcept;

// The 20 sound parameters of a parameter tree, as the engine reads them at
// every block. The tree's table of identifiers never changes after it is
// built, so each parameter is looked up (and its class checked) once, here,
// instead of by name at every block. A parameter that is missing or of
// another class than expected reads as its fallback: the first entry of a
// frequency table, false for a switch, 0 for a knob, the output gain or the
// drive. A knob or a switch whose value is not finite (the framework's range
// clamp lets NaN through) reads as its default. A choice never holds such a
// value: AudioParameterChoice rounds whatever it is given to an index as it is
// set, so NaN given to it directly lands on an index (the first entry for the
// usual quiet NaN), not on its default. From a host, NaN does not get this
// far: the bundle's VST3 wrapper turns it into the parameter's default.
class SoundParameters
{
public:
    explicit SoundParameters (juce::AudioProcessorValueTreeState& tree);

    // Reads each value once, writes it into both channels of its section,
    // redesigns every filter of both channels (also of a section that is
    // switched off) and maps the output gain and the drive. Filter and drive
    // states are left alone. Allocates nothing and takes no lock.
    void writeInto (EqEngine& engine) const noexcept;

private:
    struct Choice
    {
        const juce::AudioParameterChoice* parameter;
        const float* table;
        int size;

        double read() const noexcept;
    };

    struct Switch
    {
        const juce::AudioParameterBool* parameter;
        bool read() const noexcept;
    };

    struct Knob
    {
        const juce::RangedAudioParameter* parameter;
        double read() const noexcept;
    };

    Choice xavLowFreq, xavHighFreq, xavAttenSel;
    Switch xavEnabled;
    Knob xavLowBoost, xavLowCut, xavHighBoost, xavHighCut, xavHighBw;
    Choice vuxLowDipFreq, vuxMid1Freq, vuxMid2Freq, vuxHiDipFreq;
    Switch vuxEnabled;
    Knob vuxLowDip, vuxMid1Boost, vuxMid2Boost, vuxHiDip;
    Knob outputGain, drive;
};
