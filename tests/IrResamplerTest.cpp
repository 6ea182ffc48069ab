/*
 * Checks IrResampler against a reference built in this file from OversamplingFilter in mode 1 as
 * the low-pass and four-point Lagrange interpolation. Downsampling must equal
 * filter-then-interpolate, upsampling must equal interpolate-then-filter, and equal rates must
 * equal the filter alone, each within 1e-12. Other tests pin the output length, step and direction
 * for edge rates and counts. They also show that a maxLength bound returns the same leading
 * samples as an unbounded run, and that a stride reads one channel out of interleaved frames.
 */
#include "dsp/cabinet/IrResampler.h"
#include "tests/UniformNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // The 20 kHz design at the given rate, run over the whole signal.
    std::vector<double> lowpass (std::vector<double> x, int rate)
    {
        OversamplingFilter filter;
        filter.setSampleRate ((float) rate);
        filter.setMode (1.0f);
        filter.updateCoefficients();
        for (auto& v : x)
            v = filter.process (v);
        return x;
    }

    // Lagrange interpolation through x[i..i+3] (zero past the end) in product form.
    double lagrangeAt (const std::vector<double>& x, double t)
    {
        // The whole part of t picks the first node and the fraction b places t between the first
        // two nodes (0 and 1). For example, t = 2.5 gives i = 2 and b = 0.5, so the nodes are
        // x[2..5].
        const int i = (int) std::floor (t);
        const double b = t - i;
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const auto index = (std::size_t) (i + k);
            const double xk = index < x.size() ? x[index] : 0.0;
            // With b = 0 the basis is 1 for k = 0 and 0 for the others, so whole positions return
            // x[i] unchanged.
            double basis = 1.0;
            for (int m = 0; m < 4; ++m)
                if (m != k)
                    basis *= (b - m) / (double) (k - m);
            sum += xk * basis;
        }
        return sum;
    }

    std::vector<double> interpolate (const std::vector<double>& x, int inRate, int outRate)
    {
        // Output length is the floor of size·out/in. For example, 3000·44100/48000 = 2756.25 gives
        // 2756.
        const auto length = (std::size_t) std::floor ((double) x.size() * outRate / inRate);
        std::vector<double> y (length);
        for (std::size_t j = 0; j < length; ++j)
            y[j] = lagrangeAt (x, (double) j * ((double) inRate / outRate));
        return y;
    }

    std::vector<double> resample (const std::vector<double>& x, int inRate, int outRate,
                                  int maxLength = std::numeric_limits<int>::max())
    {
        IrResampler resampler (x.data(), (int) x.size(), inRate, outRate, maxLength);
        const auto* y = resampler.process();
        // process() returns a buffer of getOutputLength() samples, copied here so the result
        // outlives the resampler.
        return { y, y + resampler.getOutputLength() };
    }

    double maxDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        // EXPECT_EQ only records a mismatch, so the loop stops at the shorter vector instead of
        // reading past it.
        EXPECT_EQ (a.size(), b.size());
        double d = 0.0;
        for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    }
}

// One expectation for the constructor: input count, rates and bound, the output length, and
// whether it should report downsampling.
struct LengthCase
{
    int count, inRate, outRate, maxLength;
    int expectedLength;
    bool downsampling;
};

TEST (IrResampler, OutputLengthStepAndDirection)
{
    constexpr int any = std::numeric_limits<int>::max();
    const LengthCase cases[] {
        { 10000, 48000, 44100, any, 9187, true },  // 9187.5
        { 10000, 48000, 96000, any, 20000, false },
        { 1000, 44100, 44100, any, 1000, true },   // equal rates count as downsampling
        { 7, 44100, 48000, any, 7, false },        // 7.619
        { 3, 96000, 44100, any, 1, true },         // 1.378
        { 10000, 1, 44100, 4096, 4096, false },    // 441 million, bounded by the caller
        { 100, 0, 44100, any, 0, true },           // no rate: no output
        { 100, 44100, 0, any, 0, true },
        { 0, 44100, 48000, any, 0, true },
        { -5, 44100, 48000, any, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.count << " at " << c.inRate << " -> " << c.outRate);
        // A negative count still builds an empty buffer here, while the raw count goes to the
        // resampler.
        const std::vector<double> x ((std::size_t) std::max (c.count, 0), 0.5);
        IrResampler resampler (x.data(), c.count, c.inRate, c.outRate, c.maxLength);
        EXPECT_EQ (resampler.getOutputLength(), c.expectedLength);
        // Direction and step are only checked when there is output, since rates of 0 would make
        // in/out meaningless.
        if (c.expectedLength > 0)
        {
            EXPECT_EQ (resampler.isDownsampling(), c.downsampling);
            // The step is compared exactly, so it must be computed as the plain double division
            // in/out.
            EXPECT_EQ (resampler.getStep(), (double) c.inRate / c.outRate);
        }
        const auto* y = resampler.process();
        // process() runs even for empty results, where all_of over an empty range holds.
        EXPECT_TRUE (std::all_of (y, y + resampler.getOutputLength(), [] (double v) { return std::isfinite (v); }));
    }
}

TEST (IrResampler, DownsamplingFiltersBeforeInterpolating)
{
    const auto x = uniformNoise<double> (3000, 1);
    const auto expected = interpolate (lowpass (x, 48000), 48000, 44100);
    const auto y = resample (x, 48000, 44100);

    // Integer arithmetic gives 3000·44100/48000 = 2756, the same floor the reference uses.
    ASSERT_EQ (y.size(), (std::size_t) (3000 * 44100 / 48000));
    EXPECT_LT (maxDifference (y, expected), 1e-12);
    // The other order gives a different result, so the comparison tells them apart.
    EXPECT_GT (maxDifference (lowpass (interpolate (x, 48000, 44100), 48000), expected), 1e-3);
}

TEST (IrResampler, UpsamplingFiltersAfterInterpolating)
{
    const auto x = uniformNoise<double> (3000, 2);
    const auto expected = lowpass (interpolate (x, 48000, 96000), 96000);
    const auto y = resample (x, 48000, 96000);

    ASSERT_EQ (y.size(), 6000u);
    EXPECT_LT (maxDifference (y, expected), 1e-12);
    EXPECT_GT (maxDifference (interpolate (lowpass (x, 96000), 48000, 96000), expected), 1e-3);
}

TEST (IrResampler, EqualRatesOnlyLowPass)
{
    const auto x = uniformNoise<double> (2000, 3);
    const auto y = resample (x, 44100, 44100);

    EXPECT_LT (maxDifference (y, lowpass (x, 44100)), 1e-12);
    EXPECT_GT (maxDifference (y, x), 0.1);
}

TEST (IrResampler, BoundedOutputMatchesTheFullConversion)
{
    // The kept taps must not depend on whether the rest was computed.
    const auto x = uniformNoise<double> (20000, 4);

    // One downsampling, one upsampling and one equal-rate pair. From 20000 samples they give 9187,
    // 40000 and 20000 outputs, all above the bound of 4096.
    for (const auto& [inRate, outRate] : { std::pair { 96000, 44100 }, std::pair { 22050, 44100 }, std::pair { 44100, 44100 } })
    {
        SCOPED_TRACE (testing::Message() << inRate << " -> " << outRate);
        const auto full = resample (x, inRate, outRate);
        const auto bounded = resample (x, inRate, outRate, 4096);
        ASSERT_EQ (bounded.size(), 4096u);
        // Exact equality, not a tolerance: the bounded run must produce bit-identical leading
        // samples.
        EXPECT_TRUE (std::equal (bounded.begin(), bounded.end(), full.begin()));
    }
}

TEST (IrResampler, ReadsAChannelOfInterleavedSamples)
{
    const auto a = uniformNoise<double> (3000, 5), b = uniformNoise<double> (3000, 6);
    std::vector<double> interleaved;
    for (std::size_t i = 0; i < a.size(); ++i)
        interleaved.insert (interleaved.end(), { a[i], b[i], 0.0 });

    // Starting one sample in with a frame width of 3 makes the resampler read b. With a bound of
    // 1000 it is compared against a mono run over b.
    IrResampler second (interleaved.data() + 1, 3000, 48000, 44100, 1000, 3);
    const auto* y = second.process();
    const auto expected = resample (b, 48000, 44100);
    ASSERT_EQ (second.getOutputLength(), 1000);
    EXPECT_TRUE (std::equal (y, y + 1000, expected.begin()));
}
