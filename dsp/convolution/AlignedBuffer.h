/*
 * Owns a fixed number of zero-filled doubles on a 64-byte boundary; PartitionedConvolver keeps its
 * signal, spectrum and ring arrays in these.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

// A fixed number of doubles on the heap, zeroed, starting on a cache-line boundary
// so that vector loads of whole lines never straddle two.
class AlignedBuffer
{
public:
    static constexpr std::size_t alignmentBytes = 64;

    // Aligned operator new[] throws std::bad_alloc on failure; clear then zeroes every value, so a
    // new buffer reads as silence.
    explicit AlignedBuffer (std::size_t numValues)
        : values (static_cast<double*> (::operator new[] (numValues * sizeof (double), std::align_val_t { alignmentBytes }))),
          count (numValues)
    {
        clear();
    }

    double* data() noexcept { return values.get(); }
    const double* data() const noexcept { return values.get(); }
    std::size_t size() const noexcept { return count; }

    double* begin() noexcept { return data(); }
    double* end() noexcept { return data() + count; }
    const double* begin() const noexcept { return data(); }
    const double* end() const noexcept { return data() + count; }

    double& operator[] (std::size_t index) noexcept { return values[index]; }
    double operator[] (std::size_t index) const noexcept { return values[index]; }

    void clear() noexcept { std::fill (begin(), end(), 0.0); }

private:
    // Memory from the aligned new[] must go back through the aligned delete[] with the same
    // alignment, which the default deleter would not do.
    struct Release
    {
        void operator() (double* p) const noexcept { ::operator delete[] (p, std::align_val_t { alignmentBytes }); }
    };

    // The unique_ptr makes the buffer move-only.
    std::unique_ptr<double[], Release> values;
    std::size_t count;
};
