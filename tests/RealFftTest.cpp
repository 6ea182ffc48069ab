#include "dsp/convolution/PartitionedConvolver.h"
#include "dsp/convolution/RealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
    std::vector<double> randomSignal (int length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x ((size_t) length);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }
}

class RealFftLengths : public ::testing::TestWithParam<int> {};

TEST_P (RealFftLengths, ForwardIsTheDftInPackedLayout)
{
    const int n = GetParam();
    const int half = n / 2;
    RealFft fft (n);
    ASSERT_EQ (fft.getLength(), n);

    const auto x = randomSignal (n, 17u + (unsigned) n);
    std::vector<double> dftReal ((size_t) half + 1), dftImag ((size_t) half + 1);

    for (int k = 0; k <= half; ++k)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto angle = 2.0 * std::numbers::pi * (double) ((long) k * i % n) / (double) n;
            dftReal[(size_t) k] += x[(size_t) i] * std::cos (angle);
            dftImag[(size_t) k] -= x[(size_t) i] * std::sin (angle);
        }
    }

    const double tolerance = 1e-12 * n;

    // Both builds of the layout conversion, and an input that is not aligned for FFTW.
    for (const bool wide : { true, false })
    {
        for (const size_t offset : { 0u, 1u })
        {
            SCOPED_TRACE (::testing::Message() << (wide ? "wide" : "baseline") << ", offset " << offset);
            fft.useWideVectors (wide);
            std::vector<double> input (x.size() + offset);
            std::copy (x.begin(), x.end(), input.begin() + (long) offset);
            std::vector<double> spectrum ((size_t) n, 123.0);
            fft.forward (input.data() + offset, spectrum.data());

            for (int k = 0; k <= half; ++k)
            {
                EXPECT_NEAR (spectrum[(size_t) k], dftReal[(size_t) k], tolerance) << "real part of bin " << k;

                if (k > 0 && k < half)
                {
                    EXPECT_NEAR (spectrum[(size_t) (half + k)], dftImag[(size_t) k], tolerance) << "imaginary part of bin " << k;
                }
            }
        }
    }
}

TEST_P (RealFftLengths, InverseIsUnscaledAndRescaleUndoesIt)
{
    const int n = GetParam();
    RealFft fft (n);
    fft.useWideVectors (false);

    const auto x = randomSignal (n, 5u);
    std::vector<double> spectrum ((size_t) n);
    fft.forward (x.data(), spectrum.data());

    // One position in, so that the output is not aligned for FFTW.
    std::vector<double> storage ((size_t) n + 1);
    auto* back = storage.data() + 1;
    fft.inverse (spectrum.data(), back);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], n * x[(size_t) i], 1e-11 * n) << i;

    fft.rescale (back);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], x[(size_t) i], 1e-13 * n) << i;

    // The same array may be input and output, and the input is left intact otherwise.
    auto inPlace = x;
    fft.forward (inPlace.data(), inPlace.data());
    EXPECT_EQ (inPlace, spectrum);
    fft.inverse (inPlace.data(), inPlace.data());
    fft.rescale (inPlace.data());

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (inPlace[(size_t) i], x[(size_t) i], 1e-13 * n) << i;
}

// The convolvers' lengths, planned from the kept wisdom, and two that it lacks,
// which FFTW estimates.
INSTANTIATE_TEST_SUITE_P (RealFft, RealFftLengths, ::testing::Values (64, 128, 256, 1024, 2048, 4096));

// No process times a plan for the convolvers: their transforms come from the kept
// wisdom. A stale file (other lengths, other planner flags) fails here.
TEST (RealFft, TheConvolversTransformsArePlannedFromTheKeptWisdom)
{
    if (! RealFft::tookKeptWisdom())
        GTEST_SKIP() << "the kept wisdom is for another FFTW build or processor: every plan is estimated";

    for (const int n : { PartitionedConvolver<64>::fftSize, PartitionedConvolver<128>::fftSize,
                         PartitionedConvolver<512>::fftSize, PartitionedConvolver<1024>::fftSize })
    {
        EXPECT_NE (std::find (RealFft::wisdomLengths.begin(), RealFft::wisdomLengths.end(), n), RealFft::wisdomLengths.end()) << n;
        EXPECT_TRUE (RealFft (n).isFromWisdom()) << n;
    }

    for (const int n : { 64, 4096 })
        EXPECT_FALSE (RealFft (n).isFromWisdom()) << n;
}
