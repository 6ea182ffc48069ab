#include "tests/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Every global allocation function, plain, aligned and nothrow, and the C heap
// functions that libraries such as FFTW call, so that an allocation or release on
// the audio thread cannot pass unseen. The C functions are replaced by
// forwarding to glibc's own entry points; under a sanitizer, which replaces them
// itself, only the C++ operators are counted (the build defines
// SAFFREL_SANITIZED_HEAP there: GCC and clang name their sanitizers differently).

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local std::size_t count = 0;

void note() noexcept
{
    if (counting)
        ++count;
}

#if ! defined (SAFFREL_SANITIZED_HEAP)
// glibc's own entry points: the C functions below are replaced and count themselves.
void* heapAlloc (std::size_t size) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
void* heapAlignedAlloc (std::size_t size, std::align_val_t alignment) noexcept
{
    return __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}
void heapFree (void* p) noexcept { __libc_free (p); }
#else
// The sanitizer's heap, which must see every block it hands out come back.
void* heapAlloc (std::size_t size) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* heapAlignedAlloc (std::size_t size, std::align_val_t alignment) noexcept
{
    const auto a = static_cast<std::size_t> (alignment);
    const std::size_t n = size == 0 ? 1 : size;
    return std::aligned_alloc (a, (n + a - 1) / a * a);
}
void heapFree (void* p) noexcept { std::free (p); }
#endif

void* allocate (std::size_t size)
{
    note();
    if (void* p = heapAlloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = heapAlignedAlloc (size, alignment))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        note();
    heapFree (p);
}
}

AllocationCounter::ScopedCount::ScopedCount() { count = 0; counting = true; }
AllocationCounter::ScopedCount::~ScopedCount() { counting = false; }
std::size_t AllocationCounter::ScopedCount::allocations() const { return count; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { note(); return heapAlloc (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { note(); return heapAlloc (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { note(); return heapAlignedAlloc (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { note(); return heapAlignedAlloc (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

#if ! defined (SAFFREL_SANITIZED_HEAP)
bool AllocationCounter::countsCHeap() noexcept { return true; }

extern "C"
{
void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { note(); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
void free (void* p) { if (p != nullptr) note(); __libc_free (p); }

void* aligned_alloc (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }
void* memalign (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    note();
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof (void*) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}
#else
bool AllocationCounter::countsCHeap() noexcept { return false; }
#endif
