#include "dsp/convolution/PartitionedConvolver.h"

#include "dsp/convolution/SimdSupport.h"

#include <algorithm>
#include <cassert>

namespace
{
    // out = a * b, bin by bin, in the packed half-complex layout of length n.
    template <int n>
    [[gnu::always_inline]] inline void multiplyPacked (const double* a, const double* b, double* out) noexcept
    {
        constexpr int half = n / 2;
        const auto dc = a[0] * b[0];
        const auto nyquist = a[half] * b[half];

        // Bin 0 goes through the loop with bin N/2's real part in place of its
        // imaginary part, which keeps the vectors on aligned boundaries; both real
        // bins are put right afterwards.
        for (int k = 0; k < half; ++k)
        {
            const auto ar = a[k], ai = a[half + k];
            const auto br = b[k], bi = b[half + k];
            out[k] = ar * br - ai * bi;
            out[half + k] = ar * bi + ai * br;
        }

        out[0] = dc;
        out[half] = nyquist;
    }

    // A block's spectrum work: the first partition's product straight into `total`,
    // the other six into their ring slots, then the six products due now added to
    // `total` in the order given.
    template <int n, int partitions>
    struct BlockProducts
    {
        template <typename>
        [[gnu::always_inline]] static void apply (const double* spectrum, const double* active, double* const* slotsToFill,
                                                  const double* const* slotsDue, double* total) noexcept
        {
            multiplyPacked<n> (spectrum, active, total);

            for (int p = 1; p < partitions; ++p)
                multiplyPacked<n> (spectrum, active + p * n, slotsToFill[p - 1]);

            for (int i = 0; i < n; ++i)
                total[i] = total[i] + slotsDue[0][i] + slotsDue[1][i] + slotsDue[2][i]
                                    + slotsDue[3][i] + slotsDue[4][i] + slotsDue[5][i];
        }
    };

    // Overlap-add of a block result of 2B values rescaled by `scale`: the half of
    // the output ring about to be read keeps the previous block's tail and takes the
    // result's first half; the half just read takes its second half.
    template <int B>
    struct OverlapAdd
    {
        template <typename>
        [[gnu::always_inline]] static void apply (const double* result, double scale, double* next, double* done) noexcept
        {
            for (int i = 0; i < B; ++i)
                next[i] += result[i] * scale;

            for (int i = 0; i < B; ++i)
                done[i] = result[B + i] * scale;
        }
    };
}

template <int B>
PartitionedConvolver<B>::PartitionedConvolver()
    : input ((std::size_t) fftSize),
      spectrum ((std::size_t) fftSize),
      output ((std::size_t) fftSize),
      sum ((std::size_t) fftSize),
      partitions ((std::size_t) (numPartitions * fftSize)),
      stagedSpectra ((std::size_t) (numPartitions * fftSize)),
      activeSpectra ((std::size_t) (numPartitions * fftSize)),
      productRing ((std::size_t) (numRingSlots * fftSize)),
      wideVectors (SimdSupport::hasAvx2AndFma())
{
}

template <int B>
void PartitionedConvolver<B>::reset() noexcept
{
    clearSignal();
    clearStaging();
    activeSpectra.clear();
}

template <int B>
void PartitionedConvolver<B>::clearSignal() noexcept
{
    for (auto* array : { &input, &spectrum, &output, &sum, &productRing })
        array->clear();
}

template <int B>
void PartitionedConvolver<B>::clearStaging() noexcept
{
    partitions.clear();
    stagedSpectra.clear();
}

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

template <int B>
void PartitionedConvolver<B>::useWideVectors (bool shouldUse) noexcept
{
    wideVectors = shouldUse && SimdSupport::hasAvx2AndFma();
    audioFft.useWideVectors (shouldUse);
    buildFft.useWideVectors (shouldUse);
}

template <int B>
void PartitionedConvolver<B>::multiplySpectra (const double* a, const double* b, double* out) noexcept
{
    multiplyPacked<fftSize> (a, b, out);
}

template <int B>
void PartitionedConvolver<B>::process (const double* in, double* out, int count) noexcept
{
    while (count > 0)
    {
        if (readIndex > fftSize - 1)
            readIndex = 0;

        if (fillCount >= B)
            processBlock();

        // readIndex runs in step with fillCount, so both reach their ends together.
        const int run = std::min (count, B - fillCount);
        std::copy (in, in + run, input.data() + fillCount);
        std::copy (output.data() + readIndex, output.data() + readIndex + run, out);

        fillCount += run;
        readIndex += run;
        in += run;
        out += run;
        count -= run;
    }
}

template <int B>
void PartitionedConvolver<B>::processBlock() noexcept
{
    const int current = blockCount % numRingSlots;
    blockCount = current;

    audioFft.forward (input.data(), spectrum.data());

    // Partition 0's product is due at once, in slot `current`, which nothing reads
    // again before it is next written: it goes straight into the sum. No slot that
    // is filled here is due now.
    double* slotsToFill[numPartitions - 1];
    const double* slotsDue[numPartitions - 1];

    for (int p = 1; p < numPartitions; ++p)
    {
        slotsToFill[p - 1] = ringSlot (current + productSlotOffsets[(std::size_t) p]);
        slotsDue[p - 1] = ringSlot (current + sumSlotOffsets[(std::size_t) p]);
    }

    auto* total = sum.data();
    SimdSupport::run<BlockProducts<fftSize, numPartitions>> (wideVectors, spectrum.data(), activeSpectra.data(),
                                                             slotsToFill, slotsDue, total);

    // The block result lands in `sum`; `input` keeps zeros in B..N-1, and its first
    // half is overwritten by the next block's samples before it is read again.
    audioFft.inverse (total, total);

    // The FFT's 1/N is applied on the way into the output ring.
    const int start = readIndex;
    assert (start == 0 || start == B);
    SimdSupport::run<OverlapAdd<B>> (wideVectors, static_cast<const double*> (total), 1.0 / fftSize,
                                     output.data() + start, output.data() + (B - start));

    blockCount = current + 1;
    fillCount = 0;
}

template class PartitionedConvolver<64>;
template class PartitionedConvolver<128>;
template class PartitionedConvolver<512>;
template class PartitionedConvolver<1024>;
