#pragma once

#include "dsp/convolution/AlignedBuffer.h"
#include "dsp/convolution/RealFft.h"

#include <array>
#include <cstddef>

// A uniformly partitioned FFT convolver with block size B and transform length
// N = 2B. It covers taps B..8B - 1 of the response handed to it, in seven
// partitions of B taps, and returns y[n] = sum of h[k] * x[n - k] over those
// taps: the first output of an input sample leaves exactly B samples later, so
// a direct head of B taps in front of it completes the convolution with no delay.
//
// The product of each partition with an input block is formed once, when the
// block arrives, and parked in a 32-slot ring until the block at which it is due.
// All block work happens on the sample that completes a block.
//
// `partitions` and `stagedSpectra` are staging storage: only `clearStaging` and
// `setImpulseResponse` write them, with the builder's own FFT object, so a
// response can be built while the audio thread runs `processSample`.
template <int B>
class PartitionedConvolver
{
public:
    static constexpr int blockSize = B;
    static constexpr int fftSize = 2 * B;
    static constexpr int numPartitions = 7;
    static constexpr int numRingSlots = 32;
    static constexpr int firstTap = B;
    static constexpr int endTap = B + numPartitions * B;

    // The ring slots ahead of the current one where partition p's product is
    // stored, and those summed at each block: p(p + 3)/2 and q(q + 1)/2, so that a
    // product lands exactly p blocks after its input block.
    static constexpr std::array<int, numPartitions> productSlotOffsets { 0, 2, 5, 9, 14, 20, 27 };
    static constexpr std::array<int, numPartitions> sumSlotOffsets { 0, 1, 3, 6, 10, 15, 21 };

    static_assert ((B & (B - 1)) == 0 && B >= 4, "the block size must be a power of two");

    // The arrays are allocated here; the owner calls `reset` before first use.
    PartitionedConvolver();

    // Zeroes every array: signal, response and staging. The counters keep their values.
    void reset() noexcept;

    // Zeroes the signal state only; the spectra and the counters keep their values.
    void clearSignal() noexcept;

    // Zeroes the staging storage.
    void clearStaging() noexcept;

    // Transforms taps B..8B - 1 of `ir` into the staged spectra (builder side).
    void setImpulseResponse (const double* ir) noexcept;

    // Puts the staged spectra in use (audio side).
    void adoptStaged() noexcept;

    double processSample (double x) noexcept
    {
        if (readIndex > fftSize - 1)
            readIndex = 0;

        if (fillCount >= B)
            processBlock();

        input[(std::size_t) fillCount] = x;
        ++fillCount;

        return output[(std::size_t) readIndex++];
    }

    // The same as `count` calls of processSample, a run at a time.
    void process (const double* in, double* out, int count) noexcept;

    // Complex product of two spectra in the packed half-complex layout. `out` may be
    // the same array as `a` or `b`.
    static void multiplySpectra (const double* a, const double* b, double* out) noexcept;

    // Whether the block work may use AVX2 with FMA (when the processor has them; the
    // default). For tests and diagnostics; not while the audio thread runs.
    void useWideVectors (bool shouldUse) noexcept;

    int getFillCount() const noexcept { return fillCount; }
    int getReadIndex() const noexcept { return readIndex; }
    int getBlockCount() const noexcept { return blockCount; }

private:
    void processBlock() noexcept;

    double* partition (int p) noexcept { return partitions.data() + (std::size_t) (p * fftSize); }
    double* stagedSpectrum (int p) noexcept { return stagedSpectra.data() + (std::size_t) (p * fftSize); }
    double* ringSlot (int slot) noexcept { return productRing.data() + (std::size_t) ((slot & (numRingSlots - 1)) * fftSize); }

    AlignedBuffer input, spectrum, output, sum;
    AlignedBuffer partitions, stagedSpectra, activeSpectra;
    AlignedBuffer productRing;

    RealFft audioFft { fftSize };
    RealFft buildFft { fftSize };

    int fillCount = 0;
    int readIndex = 0;
    int blockCount = 0;

    bool wideVectors;
};

extern template class PartitionedConvolver<64>;
extern template class PartitionedConvolver<128>;
extern template class PartitionedConvolver<512>;
extern template class PartitionedConvolver<1024>;
