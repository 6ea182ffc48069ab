/*
 * Tests a convolver that works in blocks of B samples, for B of 64, 128, 512 and 1024, against a
 * direct sum over taps B..8B−1 of an 8192-sample random response. The output must be exactly zero
 * for the first B samples and must match whether fed one sample at a time or in runs. A new
 * response takes effect only after the order clearStaging, setImpulseResponse, adoptStaged. reset
 * keeps the counters but clears signal and response, clearSignal keeps the response, and
 * multiplySpectra must equal circular convolution under RealFft.
 */
#include "dsp/convolution/PartitionedConvolver.h"
#include "tests/UniformNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    std::vector<double> randomSignal (size_t length, unsigned seed) { return uniformNoise<double> (length, seed); }

    // sum of h[k] * x[n - k] over firstTap <= k < endTap.
    double directSample (const std::vector<double>& h, const std::vector<double>& x, size_t n, size_t firstTap, size_t endTap)
    {
        double y = 0.0;

        // Stopping at k ≤ n treats input before sample 0 as zero; taps below firstTap are skipped,
        // so this reference gives no output until n reaches firstTap.
        for (size_t k = firstTap; k < endTap && k <= n; ++k)
            y += h[k] * x[n - k];

        return y;
    }
}

template <typename Convolver>
class PartitionedConvolverTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = Convolver::blockSize;

    PartitionedConvolverTest()
    {
        convolver->reset();
        // Taps outside B..8B - 1 are nonzero too: the segment must ignore them.
        ir = randomSignal (8192, 99u + (unsigned) blockSize);
    }

    void stageAndAdopt()
    {
        convolver->clearStaging();
        convolver->setImpulseResponse (ir.data());
        convolver->adoptStaged();
    }

    // Feeds x and checks the output against the direct form of the segment's taps.
    void expectConvolution (const std::vector<double>& x, const char* what)
    {
        // The tolerance scales with 8B, so it is 5.12e-10 for B = 64.
        const double tolerance = 1e-12 * 8 * blockSize;

        for (size_t n = 0; n < x.size(); ++n)
        {
            const auto y = convolver->processSample (x[n]);
            ASSERT_NEAR (y, directSample (ir, x, n, (size_t) blockSize, (size_t) (8 * blockSize)), tolerance) << what << " at sample " << n;
        }
    }

    // Heap-allocated: the segments are large.
    std::unique_ptr<Convolver> convolver = std::make_unique<Convolver>();
    std::vector<double> ir;
};

using SegmentTypes = ::testing::Types<PartitionedConvolver<64>, PartitionedConvolver<128>,
                                      PartitionedConvolver<512>, PartitionedConvolver<1024>>;
TYPED_TEST_SUITE (PartitionedConvolverTest, SegmentTypes);

TYPED_TEST (PartitionedConvolverTest, ConvolvesWithItsTapRangeAndIsSilentForTheFirstBlock)
{
    constexpr int B = TypeParam::blockSize;
    const auto x = randomSignal ((size_t) (11 * B + 5), 3u);

    for (const bool wide : { true, false })
    {
        SCOPED_TRACE (wide ? "wide kernels" : "baseline kernels");
        this->convolver = std::make_unique<TypeParam>();
        // Both kernel choices must give the same result, each on a fresh convolver.
        this->convolver->useWideVectors (wide);
        this->convolver->reset();
        this->stageAndAdopt();

        // Exactly zero, not merely small, until the first block is done.
        for (int n = 0; n < B; ++n)
            ASSERT_EQ (this->convolver->processSample (x[(size_t) n]), 0.0) << n;

        for (size_t n = (size_t) B; n < x.size(); ++n)
            ASSERT_NEAR (this->convolver->processSample (x[n]), directSample (this->ir, x, n, (size_t) B, (size_t) (8 * B)), 1e-12 * 8 * B) << n;
    }

    // Runs of any length give what single samples give.
    auto runs = std::make_unique<TypeParam>();
    runs->reset();
    runs->setImpulseResponse (this->ir.data());
    runs->adoptStaged();
    std::vector<double> y (x.size());

    // Run lengths follow length·3 mod 97 + 1, giving 1, 4, 13, 40, 24 and so on, clipped to what
    // is left, so runs start at varied offsets within a block.
    for (size_t done = 0, length = 1; done < x.size(); done += length, length = length * 3 % 97 + 1)
    {
        length = std::min (length, x.size() - done);
        runs->process (x.data() + done, y.data() + done, (int) length);
    }

    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (y[n], directSample (this->ir, x, n, (size_t) B, (size_t) (8 * B)), 1e-12 * 8 * B) << n;
}

TYPED_TEST (PartitionedConvolverTest, ResetKeepsTheCountersAndStartsFromSilence)
{
    constexpr int B = TypeParam::blockSize;

    // Reset at several positions inside a block.
    for (const int offset : { 0, 1, B / 2, B - 1 })
    {
        SCOPED_TRACE (offset);
        this->convolver = std::make_unique<TypeParam>();
        this->convolver->reset();
        this->stageAndAdopt();

        const auto before = randomSignal ((size_t) (3 * B + offset), 11u);

        for (const auto v : before)
            this->convolver->processSample (v);

        const int fill = this->convolver->getFillCount();
        const int read = this->convolver->getReadIndex();
        const int blocks = this->convolver->getBlockCount();

        this->convolver->reset();
        EXPECT_EQ (this->convolver->getFillCount(), fill);
        EXPECT_EQ (this->convolver->getReadIndex(), read);
        EXPECT_EQ (this->convolver->getBlockCount(), blocks);
        // After 3B + offset samples the fill count equals offset, except at offset 0 where it
        // reads B, and the read index is B + offset.
        EXPECT_EQ (fill, offset == 0 ? B : offset);
        EXPECT_EQ (read, B + offset);

        // The reset cleared the response too: silence until a new one is adopted.
        for (int n = 0; n < 2 * B; ++n)
            ASSERT_EQ (this->convolver->processSample (1.0), 0.0) << n;

        // A reset before staging, followed by a new adopt, restores a full convolution from fresh
        // input.
        this->convolver->reset();
        this->stageAndAdopt();
        this->expectConvolution (randomSignal ((size_t) (9 * B + 7), 12u), "after reset");
    }
}

TYPED_TEST (PartitionedConvolverTest, StagedSpectraTakeEffectOnlyWhenAdopted)
{
    constexpr int B = TypeParam::blockSize;
    this->stageAndAdopt();

    const auto x = randomSignal ((size_t) (10 * B), 21u);
    const auto firstIr = this->ir;

    // Build another response mid-stream without adopting it: the old one plays on.
    for (size_t n = 0; n < x.size(); ++n)
    {
        // At sample 2B + 3, in the middle of a block, another response is staged but never
        // adopted.
        if (n == (size_t) (2 * B + 3))
        {
            auto other = randomSignal (8192, 77u);
            this->convolver->clearStaging();
            this->convolver->setImpulseResponse (other.data());
        }

        // The reference still uses firstIr, so the staged response must not leak into the output.
        ASSERT_NEAR (this->convolver->processSample (x[n]), directSample (firstIr, x, n, (size_t) B, (size_t) (8 * B)), 1e-12 * 8 * B) << n;
    }

    // clearSignal forgets the input but keeps the adopted spectra.
    this->convolver->clearSignal();
    this->expectConvolution (randomSignal ((size_t) (9 * B + 1), 22u), "after clearSignal");
}

TYPED_TEST (PartitionedConvolverTest, SpectrumProductIsCircularConvolution)
{
    // Checks that multiplySpectra on two RealFft spectra of size N, once inverted and rescaled,
    // equals the N-point circular convolution.
    constexpr int N = TypeParam::fftSize;
    RealFft fft (N);

    const auto a = randomSignal ((size_t) N, 31u);
    const auto b = randomSignal ((size_t) N, 32u);
    std::vector<double> fa ((size_t) N), fb ((size_t) N), product ((size_t) N);
    fft.forward (a.data(), fa.data());
    fft.forward (b.data(), fb.data());

    TypeParam::multiplySpectra (fa.data(), fb.data(), product.data());
    // Written over one of its inputs, the product is the same.
    TypeParam::multiplySpectra (fa.data(), fb.data(), fa.data());
    EXPECT_EQ (fa, product);

    fft.inverse (product.data(), product.data());
    fft.rescale (product.data());

    for (int n = 0; n < N; ++n)
    {
        double expected = 0.0;

        for (int k = 0; k < N; ++k)
            expected += a[(size_t) k] * b[(size_t) ((n - k + N) % N)];

        ASSERT_NEAR (product[(size_t) n], expected, 1e-12 * N) << n;
    }
}
