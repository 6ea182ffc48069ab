#pragma once

#include <cstddef>

// Counts calls to the global allocation and release functions (C++ and C heap)
// made by the current thread while a ScopedCount is alive.
class AllocationCounter
{
public:
    // False under a sanitizer, which owns the C heap functions: then only the
    // C++ operators are counted.
    static bool countsCHeap() noexcept;

    struct ScopedCount
    {
        ScopedCount();
        ~ScopedCount();
        std::size_t allocations() const;
    };
};
