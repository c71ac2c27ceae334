#pragma once

#include <atomic>
#include <cstdint>

struct XavChannel;

// A published copy of one program-equaliser channel's five filter designs and
// its rate, for the response display on the message thread.
//
// The audio thread redesigns the filters at every block and must never wait,
// so this is a sequence lock: the writer makes the counter odd, stores the
// values, then makes it even again; a reader retries until it sees the same
// even count before and after its copy. Every value is a relaxed atomic, so
// there is no data race even while a copy is torn and about to be retried.
// The writer never blocks, allocates or calls into the system.
class XavResponseSnapshot
{
public:
    static constexpr int numFilters = 5;
    static constexpr int numValues = numFilters * 5 + 1; // five coefficients each, then the rate

    void publish (const XavChannel& channel) noexcept;

    // Copies one consistent set into `out` (coefficients b0, b1, b2, a1, a2 of
    // each filter in chain order, then the rate).
    void read (double (&out)[numValues]) const noexcept;

private:
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<double> values[numValues] {};
};
