#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace
{
// Calls through volatile pointers, so that the compiler cannot drop a pair of
// allocation and release as unused.
void* volatile sink = nullptr;
void* (*volatile callMalloc) (std::size_t) = std::malloc;
void* (*volatile callCalloc) (std::size_t, std::size_t) = std::calloc;
void* (*volatile callRealloc) (void*, std::size_t) = std::realloc;
int (*volatile callPosixMemalign) (void**, std::size_t, std::size_t) = posix_memalign;
void (*volatile callFree) (void*) = std::free;

struct Case
{
    const char* name;
    bool cHeap;
    std::function<void()> allocate;   // leaves its block in sink
    std::function<void()> release;    // releases sink
};

std::size_t countOf (const std::function<void()>& action)
{
    AllocationCounter::ScopedCount count;
    action();
    return count.allocations();
}
} // namespace

// The counter proves nothing if an allocation can slip past it: every route
// that the code or its libraries take must be seen, allocation and release.
TEST (AllocationCounter, SeesEveryAllocationRoute)
{
    const auto freeSink = [] { callFree (sink); };
    const Case cases[] {
        { "new", false, [] { sink = new int (1); }, [] { delete static_cast<int*> (sink); } },
        { "new[]", false, [] { sink = new int[4]; }, [] { delete[] static_cast<int*> (sink); } },
        { "nothrow new", false, [] { sink = new (std::nothrow) int (1); }, [] { delete static_cast<int*> (sink); } },
        { "aligned new", false, [] { sink = ::operator new (64, std::align_val_t { 64 }); },
          [] { ::operator delete (sink, std::align_val_t { 64 }); } },
        { "aligned nothrow new", false, [] { sink = ::operator new (64, std::align_val_t { 64 }, std::nothrow); },
          [] { ::operator delete (sink, std::align_val_t { 64 }, std::nothrow); } },
        { "malloc", true, [] { sink = callMalloc (16); }, freeSink },
        { "calloc", true, [] { sink = callCalloc (4, 4); }, freeSink },
        { "realloc", true, [] { sink = callRealloc (nullptr, 16); }, freeSink },
        { "posix_memalign", true, []
          {
              void* p = nullptr;
              if (callPosixMemalign (&p, 64, 128) == 0)
                  sink = p;
          }, freeSink },
        { "fftw_malloc", true, [] { sink = fftw_malloc (256); }, [] { fftw_free (sink); } },
    };

    for (const auto& c : cases)
    {
        if (c.cHeap && ! AllocationCounter::countsCHeap())
            continue;
        EXPECT_GE (countOf (c.allocate), 1u) << c.name;
        ASSERT_NE (sink, nullptr) << c.name;
        EXPECT_GE (countOf (c.release), 1u) << c.name << " (release)";
        sink = nullptr;
    }

    // Outside a ScopedCount nothing is counted.
    AllocationCounter::ScopedCount count;
    EXPECT_EQ (count.allocations(), 0u);
}
