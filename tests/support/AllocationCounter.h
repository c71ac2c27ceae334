#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a scope is active:
// operator new and the C allocation functions (malloc, calloc, realloc,
// posix_memalign, aligned_alloc, memalign) alike, since JUCE's HeapBlock and
// AudioBuffer allocate with the C functions. Plain builds interpose those
// functions in the test programs; sanitizer builds, whose runtimes own the
// allocator, count through the sanitizer's allocation hook instead (wrapping
// the aligned functions, which ThreadSanitizer's hook does not see).
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

private:
    bool wasCounting;
    std::size_t start;
};
