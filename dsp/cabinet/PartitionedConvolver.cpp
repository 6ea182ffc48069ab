/*
 * Convolves blocks of B samples with a response split into partitions of B taps.
 * setImpulseResponse transforms each partition into a staged spectrum, and adoptStaged copies the
 * staged set over the active one, so a new response is prepared without disturbing the one in use.
 * processBlock transforms the gathered input and multiplies it with every active partition into
 * ring slots ahead of when each product is due. It then sums the slots due now, inverts that sum
 * and overlap-adds it into the two-half output buffer.
 */
#include "dsp/cabinet/PartitionedConvolver.h"

#include <algorithm>
#include <cassert>

template <int B>
PartitionedConvolver<B>::PartitionedConvolver()
    : input ((std::size_t) fftSize),
      spectrum ((std::size_t) fftSize),
      output ((std::size_t) fftSize),
      sum ((std::size_t) fftSize),
      partitions ((std::size_t) (numPartitions * fftSize)),
      stagedSpectra ((std::size_t) (numPartitions * fftSize)),
      activeSpectra ((std::size_t) (numPartitions * fftSize)),
      productRing ((std::size_t) (numRingSlots * fftSize))
{
}

// Zeroes the signal, the staged response and the active one, so the output is silence until a
// response is staged and adopted.
template <int B>
void PartitionedConvolver<B>::reset() noexcept
{
    clearSignal();
    clearStaging();
    std::fill (activeSpectra.begin(), activeSpectra.end(), 0.0);
}

template <int B>
void PartitionedConvolver<B>::clearSignal() noexcept
{
    for (auto* array : { &input, &spectrum, &output, &sum, &productRing })
        std::fill (array->begin(), array->end(), 0.0);
}

template <int B>
void PartitionedConvolver<B>::clearStaging() noexcept
{
    std::fill (partitions.begin(), partitions.end(), 0.0);
    std::fill (stagedSpectra.begin(), stagedSpectra.end(), 0.0);
}

// The caller's ir must be readable through firstTap + numPartitions × B. Only the staged spectra
// change, so the output keeps the old response until adoptStaged.
template <int B>
void PartitionedConvolver<B>::setImpulseResponse (const double* ir) noexcept
{
    for (int p = 0; p < numPartitions; ++p)
    {
        // Positions B..N-1 stay zero from `reset` or `clearStaging`.
        auto* taps = partition (p);
        std::copy (ir + firstTap + p * B, ir + firstTap + (p + 1) * B, taps);
        buildFft.forward (taps, stagedSpectrum (p));
    }
}

template <int B>
void PartitionedConvolver<B>::adoptStaged() noexcept
{
    std::copy (stagedSpectra.begin(), stagedSpectra.end(), activeSpectra.begin());
}

// A spectrum holds its real parts at 0..half and its imaginary parts at half + k, with bins 0 and
// half real only; out gets the complex product bin by bin.
template <int B>
void PartitionedConvolver<B>::multiplySpectra (const double* a, const double* b, double* out) noexcept
{
    constexpr int half = fftSize / 2;

    out[0] = a[0] * b[0];
    out[half] = a[half] * b[half];

    for (int k = 1; k < half; ++k)
    {
        const auto ar = a[k], ai = a[half + k];
        const auto br = b[k], bi = b[half + k];
        out[k] = ar * br - ai * bi;
        out[half + k] = ar * bi + ai * br;
    }
}

template <int B>
void PartitionedConvolver<B>::processBlock() noexcept
{
    // blockCount wraps at numRingSlots before use and is set to current + 1 at the end, so it
    // stays within 1..numRingSlots.
    const int current = blockCount % numRingSlots;
    blockCount = current;

    audioFft.forward (input.data(), spectrum.data());

    // Each partition's product lands in the slot its offset names, counted from the current one,
    // and waits there until that block sums it.
    for (int p = 0; p < numPartitions; ++p)
        multiplySpectra (spectrum.data(), activeSpectrum (p), ringSlot (current + productSlotOffsets[(std::size_t) p]));

    // The seven products due now, added in the order of their offsets.
    {
        const double* due[numPartitions];

        for (int q = 0; q < numPartitions; ++q)
            due[q] = ringSlot (current + sumSlotOffsets[(std::size_t) q]);

        auto* total = sum.data();

        // The fixed seven-term sum reads due[0..6], so it needs numPartitions to be at least
        // seven; the order is the same on every block.
        for (int i = 0; i < fftSize; ++i)
            total[i] = due[0][i] + due[1][i] + due[2][i] + due[3][i] + due[4][i] + due[5][i] + due[6][i];
    }

    // input already holds the transformed block, so it serves as scratch for the inverse result.
    audioFft.inverse (sum.data(), input.data());
    audioFft.rescale (input.data());

    // Overlap-add: the half about to be read keeps the previous block's tail and
    // takes the first half of this result; the half just read takes the second.
    const int start = readIndex;
    assert (start == 0 || start == B);

    auto* next = output.data() + start;
    auto* done = output.data() + (B - start);
    const auto* result = input.data();

    // For example, with B 64 and start 0, output[0..63] adds result[0..63] to the tail left there,
    // and output[64..127] is overwritten with result[64..127].
    for (int i = 0; i < B; ++i)
        next[i] += result[i];

    for (int i = 0; i < B; ++i)
        done[i] = result[B + i];

    // input held the inverse result, so it is zeroed before the next block is gathered into it
    // from fillCount 0.
    std::fill (input.begin(), input.end(), 0.0);
    blockCount = current + 1;
    fillCount = 0;
}

// The definitions live only in this file, so these four block sizes are the only ones that link.
template class PartitionedConvolver<64>;
template class PartitionedConvolver<128>;
template class PartitionedConvolver<512>;
template class PartitionedConvolver<1024>;
