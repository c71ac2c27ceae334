#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a scope is active.
// The test programs replace the global operator new to do the counting.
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
