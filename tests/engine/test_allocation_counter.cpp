// The allocation counter that the audio-thread tests rely on: it has to see
// every way of allocating that JUCE and the plug-in use, and nothing else.
#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <cmath>

namespace
{
    // Stores go through a volatile pointer so the compiler cannot drop an
    // allocation whose result is unused.
    void* volatile sink = nullptr;

    std::size_t allocationsOf (const std::function<void()>& action)
    {
        // The function object is built before counting starts.
        ScopedAllocationCounter counter;
        action();
        return counter.count();
    }

    struct alignas (64) OverAligned { char bytes[64]; };
}

TEST (AllocationCounter, SeesEachAllocationFunctionOnce)
{
    struct Case { const char* name; std::function<void()> allocate, release; };

    const Case cases[] = {
        { "malloc", [] { sink = std::malloc (100); }, [] { std::free (sink); } },
        { "calloc", [] { sink = std::calloc (10, 10); }, [] { std::free (sink); } },
        { "realloc", [] { sink = std::realloc (sink, 4096); }, [] { std::free (sink); } },
        { "aligned_alloc", [] { sink = std::aligned_alloc (64, 256); }, [] { std::free (sink); } },
        { "posix_memalign", [] { void* p = nullptr; EXPECT_EQ (posix_memalign (&p, 64, 256), 0); sink = p; },
                            [] { std::free (sink); } },
        { "operator new", [] { sink = new int (3); }, [] { delete static_cast<int*> (sink); } },
        { "operator new[]", [] { sink = new float[64]; }, [] { delete[] static_cast<float*> (sink); } },
        { "aligned operator new", [] { sink = new OverAligned(); }, [] { delete static_cast<OverAligned*> (sink); } },
    };

    for (const auto& c : cases)
    {
        void* const small = std::malloc (16); // what realloc grows; the others ignore it
        sink = small;
        EXPECT_EQ (allocationsOf (c.allocate), 1u) << c.name;
        if (std::string (c.name) != "realloc")
            std::free (small);
        c.release();
    }
}

TEST (AllocationCounter, SeesJuceContainersThatAllocateWithTheCFunctions)
{
    EXPECT_GE (allocationsOf ([] { juce::HeapBlock<float> block (512); sink = block.get(); }), 1u);
    EXPECT_GE (allocationsOf ([] { juce::HeapBlock<float> block (512, true); sink = block.get(); }), 1u);
    EXPECT_GE (allocationsOf ([] { juce::AudioBuffer<float> buffer (2, 512); sink = buffer.getWritePointer (0); }), 1u);

    juce::AudioBuffer<float> buffer (2, 16);
    EXPECT_GE (allocationsOf ([&] { buffer.setSize (2, 4096); }), 1u);
}

TEST (AllocationCounter, CountsNothingWithoutAllocationAndOnlyWhileInScope)
{
    float samples[64] {};
    EXPECT_EQ (allocationsOf ([&] { for (auto& s : samples) s = std::sin (s + 1.0f); }), 0u);

    ScopedAllocationCounter outer;
    sink = std::malloc (8);
    {
        ScopedAllocationCounter inner;
        std::free (sink);
        EXPECT_EQ (inner.count(), 0u); // freeing is not allocating
        sink = std::malloc (8);
        EXPECT_EQ (inner.count(), 1u);
    }
    std::free (sink);
    EXPECT_EQ (outer.count(), 2u);
}
