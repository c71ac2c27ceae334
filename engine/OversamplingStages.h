#pragma once

// The oversampler's half-band cascade: how many factor-2 stages a factor
// gets, and each stage's filter widths and stop bands. Shared by the
// processor's rebuild and by the tests' reference cascade.

// Normalised transition widths and stop-band attenuations (dB) of one stage's
// up- and down-sampling filters.
struct StageSpec { float upWidth, upStopDb, downWidth, downStopDb; };

// Stage k of the cascade, counted from the one at twice the host rate: the set
// that the oversampler's own constructor builds for maximum quality.
inline StageSpec stageSpec (int k) noexcept
{
    if (k == 0)
        return { 0.05f, -90.0f, 0.06f, -75.0f };
    return { 0.10f, -90.0f + 10.0f * (float) k, 0.12f, -75.0f + 10.0f * (float) k };
}

// floor (log2 (factor)) stages; none below 2.
inline int stagesForFactor (int factor) noexcept
{
    int stages = 0;
    for (int f = factor; f >= 2; f /= 2)
        ++stages;
    return stages;
}
