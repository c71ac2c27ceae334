#pragma once

#include <atomic>
#include <cstdint>

struct XavChannel;

// A published copy of one program-equaliser channel's five filter designs and
// its rate, for the response display on the message thread.
//
// The audio thread redesigns the filters at every block and must never wait,
// so this is a sequence lock. The writer makes the counter odd, stores the
// values, then makes it even again; a reader copies the values between two
// reads of the counter and keeps the copy only when both saw the same even
// count, else it tries again. A writer that is mid-way through a publish
// therefore only ever costs the reader a retry, never the writer a wait.
//
// Every value is an atomic, so a torn copy is a retry and never a data race.
// The ordering needs no fences: each value is stored with release after the
// counter went odd and loaded with acquire before the counter is read again,
// so a reader that saw any value of a newer publish also sees the counter
// move. On x86 all of it compiles to plain moves.
class XavResponseSnapshot
{
public:
    static constexpr int numFilters = 5;
    static constexpr int numValues = numFilters * 5 + 1; // five coefficients each, then the rate

    // Starts out as a channel of identity filters at 44100 Hz, what the
    // engine holds before its first rebuild: the response then reads 0 dB.
    XavResponseSnapshot() noexcept;

    // Audio thread (or a rebuild): never blocks, allocates or calls the system.
    void publish (const XavChannel& channel) noexcept;

    // Copies one consistent set into `out`: b0, b1, b2, a1, a2 of each filter
    // in chain order, then the rate.
    void read (double (&out)[numValues]) const noexcept;

private:
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<double> values[numValues] {};
};
