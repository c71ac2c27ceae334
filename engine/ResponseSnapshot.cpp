#include "engine/ResponseSnapshot.h"

#include "engine/Sections.h"

#include <thread>

XavResponseSnapshot::XavResponseSnapshot() noexcept
{
    publish (XavChannel {});
}

void XavResponseSnapshot::publish (const XavChannel& c) noexcept
{
    const Biquad* filters[numFilters] = { &c.lowShelf, &c.lowCutShelf, &c.interactionDip, &c.highShelf, &c.highCutShelf };

    // Only the audio thread writes, so a relaxed read of its own count is enough.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);

    int i = 0;
    for (const auto* f : filters)
        for (double v : { f->b0, f->b1, f->b2, f->a1, f->a2 })
            values[i++].store (v, std::memory_order_release);
    values[i].store (c.sampleRate, std::memory_order_release);

    sequence.store (start + 2, std::memory_order_release);
}

void XavResponseSnapshot::read (double (&out)[numValues]) const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            for (int i = 0; i < numValues; ++i)
                out[i] = values[i].load (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                return;
        }

        // A publish is under way; it takes well under a microsecond.
        std::this_thread::yield();
    }
}
