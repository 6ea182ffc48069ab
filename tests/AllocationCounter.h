#pragma once

#include <cstddef>

// Counts calls to the global allocation functions made by the current thread
// while a ScopedCount is alive.
class AllocationCounter
{
public:
    struct ScopedCount
    {
        ScopedCount();
        ~ScopedCount();
        std::size_t allocations() const;
    };
};
