#pragma once

#include "engine/DriveChannel.h"
#include "engine/Sections.h"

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
    // which case the right chain's result is the one that stays.
    void process (float* const channels[2], int numSamples) noexcept;

    // Zeroes every filter and drive state; coefficients and settings stay.
    void clearState() noexcept;
};
