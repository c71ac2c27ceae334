#pragma once

#include <cstdint>

// The lane tanh below needs strict IEEE arithmetic, which fast-math gives up:
// adding and subtracting roundingShift rounds to an integer only while both
// steps are kept, the split of ln 2 into ln2Hi and ln2Lo keeps its precision
// only in the written order, and NaN and infinities must pass through.
#ifdef __FAST_MATH__
 #error "engine/Lanes.h needs strict IEEE arithmetic: build without -ffast-math"
#endif

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Left and right side by side in one vector register. The two channels of the
// engine never interact, so the per-sample chain runs both at once, each in
// its own lane: half the instructions, and the two chains' latencies overlap.
//
// GCC's and Clang's vector extensions: the operators work lane by lane and a
// plain double operand applies to both lanes (SSE2 on x86-64, NEON on arm64).
using Lanes = double __attribute__ ((vector_size (2 * sizeof (double))));
using LaneBits = std::int64_t __attribute__ ((vector_size (2 * sizeof (std::int64_t))));
using LaneUBits = std::uint64_t __attribute__ ((vector_size (2 * sizeof (std::uint64_t))));

// What a lane-wise comparison yields: all bits set where it holds, else zero.
using LaneMask = decltype (Lanes {} < Lanes {});

namespace lanes
{
    inline constexpr Lanes splat (double v) noexcept { return Lanes { v, v }; }

    inline Lanes select (LaneMask where, Lanes yes, Lanes no) noexcept
    {
        const auto m = (LaneBits) where;
        return (Lanes) (((LaneBits) yes & m) | ((LaneBits) no & ~m));
    }

    // The smaller of a and b in each lane, and b where either is NaN.
    inline Lanes minimum (Lanes a, Lanes b) noexcept
    {
       #if defined (__SSE2__)
        return _mm_min_pd (a, b);
       #else
        return select (a < b, a, b);
       #endif
    }

    inline LaneBits signBits (Lanes x) noexcept
    {
        return (LaneBits) x & LaneBits { INT64_MIN, INT64_MIN };
    }

    inline Lanes abs (Lanes x) noexcept
    {
        return (Lanes) ((LaneBits) x & LaneBits { INT64_MAX, INT64_MAX });
    }

    // tanh (y / 2) of each lane: tanh (x) is exactly tanhOfHalf (x + x).
    // Callers that scale the argument anyway fold the factor 2 into their
    // constants, which saves a step on the drive's feedback loop.
    //
    // tanh |x| = e / (e + 2) with e = exp (2|x|) - 1. The exponential is split
    // into 2^k exp (r) with |r| <= ln2/2; exp (r) - 1 is its Taylor series up
    // to r^13 (truncation below 1e-17 relative), so e keeps full relative
    // precision near 0 where 2^k = 1. Branch-free, so both lanes share every
    // instruction, and the series runs as a shallow tree (Estrin) because the
    // drive's feedback loop waits on each tanh in turn.
    inline Lanes tanhOfHalf (Lanes y) noexcept
    {
        // Constants as whole vectors: one load each, no broadcast in the loop.
        constexpr Lanes log2e = splat (1.4426950408889634074);      // 1 / ln 2: k = round (t / ln 2)
        constexpr Lanes ln2Hi = splat (6.93147180369123816490e-01); // ln 2 with trailing zeros: k * ln2Hi is exact
        constexpr Lanes ln2Lo = splat (1.90821492927058770002e-10); // ln 2 - ln2Hi: r = t - k ln 2
        constexpr Lanes roundingShift = splat (6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
        constexpr Lanes limit = splat (40.0);
        constexpr Lanes one = splat (1.0), two = splat (2.0);
        constexpr Lanes c0 = splat (1.0 / 2.0), c1 = splat (1.0 / 6.0), c2 = splat (1.0 / 24.0);
        constexpr Lanes c3 = splat (1.0 / 120.0), c4 = splat (1.0 / 720.0), c5 = splat (1.0 / 5040.0);
        constexpr Lanes c6 = splat (1.0 / 40320.0), c7 = splat (1.0 / 362880.0), c8 = splat (1.0 / 3628800.0);
        constexpr Lanes c9 = splat (1.0 / 39916800.0), c10 = splat (1.0 / 479001600.0), c11 = splat (1.0 / 6227020800.0);
        constexpr LaneUBits exponentBias = { 1023u, 1023u };        // the stored exponent of 2^0

        // tanh is exactly 1.0 in double long before 2|x| = 40; NaN passes.
        const Lanes t = minimum (limit, abs (y));

        const Lanes shifted = t * log2e + roundingShift;
        const Lanes k = shifted - roundingShift;
        const Lanes r = (t - k * ln2Hi) - k * ln2Lo;

        // exp (r) - 1 = r + r^2 (c0 + c1 r + ... + c11 r^11), c_i = 1 / (i + 2)!
        const Lanes r2 = r * r;
        const Lanes r4 = r2 * r2;
        const Lanes r8 = r4 * r4;
        const Lanes q03 = (c0 + c1 * r) + (c2 + c3 * r) * r2;
        const Lanes q47 = (c4 + c5 * r) + (c6 + c7 * r) * r2;
        const Lanes q811 = (c8 + c9 * r) + (c10 + c11 * r) * r2;
        const Lanes q = (q03 + q47 * r4) + q811 * r8;
        const Lanes expm1r = r + r2 * q;

        // 2^k straight into the exponent field; k is in 0..58.
        const Lanes twoK = (Lanes) (((LaneUBits) shifted + exponentBias) << 52);
        const Lanes e = twoK * expm1r + (twoK - one);

        const Lanes magnitude = e / (e + two);
        return (Lanes) ((LaneBits) magnitude | signBits (y));
    }

    // tanh of each lane, within a few units in the last place of std::tanh for
    // every input: exactly 0 at 0, odd, ±1 beyond ±20, NaN stays NaN.
    inline Lanes tanh (Lanes x) noexcept { return tanhOfHalf (x + x); }
}
