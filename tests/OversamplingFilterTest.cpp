/*
 * Tests a sixth-order low-pass whose design comes from a mode value that picks the cut-off and
 * from a nominal rate that the true rate is snapped to by bands. Each design is checked against a
 * long-double Butterworth reference and through its response at DC, Nyquist and the cut-off.
 * designed() applies the calls in the order setSampleRate, setMode, updateCoefficients. Further
 * tests cover the band thresholds, the mode-to-cut-off table, unit DC gain on each processing
 * path, a zero-stuffed constant, and exact zeros on silence.
 */
#include "dsp/filters/OversamplingFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace
{
// Independent reference: the Butterworth pole pairs as analog second-order
// sections, each taken through the prewarped bilinear transform in long double.
std::array<long double, 7> referenceDenominator (long double fd, long double fc)
{
    const long double pi = std::numbers::pi_v<long double>;
    // k = 2·fd is the bilinear constant, and wc is the cut-off prewarped by tan so the digital −3
    // dB point falls exactly on fc.
    const long double k = 2.0L * fd;
    const long double wc = k * std::tan (pi * fc / fd);
    std::array<long double, 7> poly { 1.0L };
    int degree = 0;
    for (int pair = 0; pair < 3; ++pair)
    {
        // For pairs 0, 1 and 2 the angle is 105°, 135° and 165°, the left-half-plane Butterworth
        // poles, so c is negative and each section is s² − 2c·wc·s + wc² mapped through s = k(1 −
        // z⁻¹)/(1 + z⁻¹).
        const long double c = std::cos (pi * (7.0L + 2.0L * pair) / 12.0L);
        const long double z0 = k * k - 2.0L * wc * k * c + wc * wc;
        const long double section[3] { 1.0L, (2.0L * wc * wc - 2.0L * k * k) / z0, (k * k + 2.0L * wc * k * c + wc * wc) / z0 };
        std::array<long double, 7> next {};
        // Multiplies the running polynomial by the section; after the three passes the degree is 6
        // and poly holds the normalized denominator with poly[0] = 1.
        for (int i = 0; i <= degree; ++i)
            for (int j = 0; j < 3; ++j)
                next[static_cast<size_t> (i + j)] += poly[static_cast<size_t> (i)] * section[j];
        poly = next;
        degree += 2;
    }
    return poly;
}

// Evaluates H(e^{jω}) with power stepping through z⁻ᵏ; the feedback array holds the negated
// denominator coefficients 1..6 at indices 0..5, so it is subtracted from 1.
std::complex<double> response (const OversamplingFilter& filter, double frequencyHz, double rate)
{
    const std::complex<double> zInverse = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / rate);
    std::complex<double> num = 0.0, den = 1.0, power = 1.0;
    for (size_t k = 0; k <= 6; ++k)
    {
        num += filter.getFeedForward()[k] * power;
        if (k > 0)
            den -= filter.getFeedback()[k - 1] * power;
        power *= zInverse;
    }
    return num / den;
}

OversamplingFilter designed (float rate, float modeValue)
{
    OversamplingFilter filter;
    filter.setSampleRate (rate);
    filter.setMode (modeValue);
    filter.updateCoefficients();
    return filter;
}

bool sameDesign (const OversamplingFilter& a, const OversamplingFilter& b)
{
    return a.getFeedForward() == b.getFeedForward() && a.getFeedback() == b.getFeedback();
}

constexpr float nominalRates[] { 22050.0f, 24000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f };
} // namespace

TEST (OversamplingFilter, EveryDesignMatchesTheButterworthReference)
{
    for (float rate : nominalRates)
        for (float modeValue : { 0.0f, 0.5f, 1.0f })
        {
            const auto filter = designed (rate, modeValue);
            const double fd = static_cast<double> (rate);
            const double fc = OversamplingFilter::cutoffHz (fd, filter.getMode());
            SCOPED_TRACE (testing::Message() << rate << " Hz, cut-off " << fc);

            const auto den = referenceDenominator (fd, fc);
            long double sum = 0.0L;
            for (auto a : den)
                sum += a;
            const long double binomial[7] { 1, 6, 15, 20, 15, 6, 1 };
            for (size_t k = 0; k <= 6; ++k)
            {
                // The expected numerator is g·(1 + z⁻¹)⁶, whose binomial coefficients sum to 64; g
                // = sum(den)/64 makes numerator and denominator equal at z = 1, which is unit DC
                // gain.
                const auto b = static_cast<double> (sum / 64.0L * binomial[k]);
                EXPECT_NEAR (filter.getFeedForward()[k], b, 1e-9 * std::abs (b)) << "b" << k;
            }
            for (size_t k = 1; k <= 6; ++k)
            {
                const auto c = static_cast<double> (-den[k]);
                EXPECT_NEAR (filter.getFeedback()[k - 1], c, 1e-9 * std::abs (c)) << "c" << k;
            }

            // Unit gain at DC, a sixth-order zero at Nyquist, −3 dB at the cut-off.
            EXPECT_NEAR (std::abs (response (filter, 0.0, fd)), 1.0, 1e-12);
            // At Nyquist z⁻¹ = −1, so (1 + z⁻¹)⁶ and with it the response vanish.
            EXPECT_NEAR (std::abs (response (filter, fd / 2.0, fd)), 0.0, 1e-12);
            EXPECT_NEAR (std::abs (response (filter, fc, fd)), std::sqrt (0.5), 1e-9);
        }
}

TEST (OversamplingFilter, RateBandsAroundEveryThreshold)
{
    // Each threshold maps to the nominal rate beside it, and rates below the first threshold map
    // to 22050. Example: 23025 Hz gives 24000, and the largest float under 23025 gives 22050.
    const std::pair<float, double> thresholds[] { { 23025.0f, 24000.0 },   { 34050.0f, 44100.0 },
                                                  { 46000.0f, 48000.0 },   { 68000.0f, 88200.0 },
                                                  { 92000.0f, 96000.0 },   { 136000.0f, 176400.0 },
                                                  { 184200.0f, 192000.0 }, { 272400.0f, 384000.0 } };
    double below = 22050.0;
    for (const auto& [threshold, above] : thresholds)
    {
        // nextafter toward zero gives the float just under the threshold, so the threshold itself
        // belongs to the upper band.
        const float justBelow = std::nextafter (threshold, 0.0f);
        EXPECT_EQ (OversamplingFilter::designRateHz (threshold), above) << threshold;
        EXPECT_EQ (OversamplingFilter::designRateHz (justBelow), below) << justBelow;

        // The design follows the band's nominal rate, not the true rate.
        EXPECT_TRUE (sameDesign (designed (threshold, 1.0f), designed (static_cast<float> (above), 1.0f))) << threshold;
        EXPECT_TRUE (sameDesign (designed (justBelow, 1.0f), designed (static_cast<float> (below), 1.0f))) << justBelow;
        below = above;
    }
    EXPECT_EQ (OversamplingFilter::designRateHz (8000.0f), 22050.0);
    EXPECT_EQ (OversamplingFilter::designRateHz (768000.0f), 384000.0);
}

TEST (OversamplingFilter, ModeSelection)
{
    // The listed mode values map as follows: 0 gives 1, 0.25 and 0.5 give 2, 0.75 and 1 give 3,
    // and −0.5 gives 0.
    const std::pair<float, int> modes[] { { 0.0f, 1 }, { 0.25f, 2 }, { 0.5f, 2 }, { 0.75f, 3 }, { 1.0f, 3 }, { -0.5f, 0 } };
    for (const auto& [value, mode] : modes)
    {
        OversamplingFilter filter;
        filter.setMode (value);
        EXPECT_EQ (filter.getMode(), mode) << value;
    }

    // The two lowest bands always cut at 10 kHz.
    for (int mode : { -1, 0, 1, 2, 3, 4 })
    {
        EXPECT_EQ (OversamplingFilter::cutoffHz (22050.0, mode), 10000.0);
        EXPECT_EQ (OversamplingFilter::cutoffHz (24000.0, mode), 10000.0);
        // At 44100 Hz mode 1 cuts at 10 kHz, mode 2 at 15 kHz, and every other mode, out-of-range
        // ones included, at 20 kHz.
        EXPECT_EQ (OversamplingFilter::cutoffHz (44100.0, mode), mode == 1 ? 10000.0 : mode == 2 ? 15000.0 : 20000.0);
    }
    EXPECT_TRUE (sameDesign (designed (22050.0f, 0.0f), designed (22050.0f, 1.0f)));
    EXPECT_TRUE (sameDesign (designed (24000.0f, 0.5f), designed (24000.0f, 1.0f)));
    EXPECT_FALSE (sameDesign (designed (44100.0f, 0.0f), designed (44100.0f, 0.5f)));
    EXPECT_FALSE (sameDesign (designed (44100.0f, 0.5f), designed (44100.0f, 1.0f)));

    // Equal fc/fd gives the same design: 20 kHz at 88200 Hz is 10 kHz at 44100 Hz.
    const auto a = designed (88200.0f, 1.0f), b = designed (44100.0f, 0.0f);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR (a.getFeedback()[k], b.getFeedback()[k], 1e-12 * std::abs (b.getFeedback()[k]));

    // Out-of-range and non-numbers fall to the 20 kHz design without harm.
    for (float value : { 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f })
        EXPECT_TRUE (sameDesign (designed (48000.0f, value), designed (48000.0f, 1.0f))) << value;
}

TEST (OversamplingFilter, UnitDcGainOnEveryEntryPoint)
{
    auto filter = designed (96000.0f, 1.0f);
    double left = 0.0, right = 0.0, mono = 0.0, inPlace = 0.0;
    auto other = designed (96000.0f, 1.0f);
    // left and right keep separate states on one filter, and other checks the mono path; 2000
    // samples let the constant settle within 1e-12.
    for (int i = 0; i < 2000; ++i)
    {
        left = filter.processLeft (1.0);
        right = filter.processRight (-0.5);
        mono = other.process (1.0);
    }
    filter.clearState();
    for (int i = 0; i < 2000; ++i)
    {
        inPlace = 1.0;
        filter.processInPlace (&inPlace);
    }
    EXPECT_NEAR (left, 1.0, 1e-12);
    EXPECT_NEAR (right, -0.5, 1e-12);
    EXPECT_NEAR (mono, 1.0, 1e-12);
    EXPECT_NEAR (inPlace, 1.0, 1e-12);
}

TEST (OversamplingFilter, ZeroStuffedConstantSettlesAtOne)
{
    // Zero-stuffing at twice 44100 Hz feeds each sample as twice its value followed by a zero, so
    // the mean is 1. The unit DC gain and the zero at Nyquist then leave both phases at 1.
    auto filter = designed (2.0f * 44100.0f, 1.0f);
    const float input = 1.0f;
    double first = 0.0, second = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        first = filter.processLeft (static_cast<double> (input * 2.0f));
        second = filter.processLeft (0.0);
        filter.processRight (static_cast<double> (input * 2.0f));
        filter.processRight (0.0);
    }
    EXPECT_NEAR (first, 1.0, 1e-9);
    EXPECT_NEAR (second, 1.0, 1e-9);
    EXPECT_NEAR (filter.processRight (2.0), 1.0, 1e-9);
}

TEST (OversamplingFilter, SilenceAndDecayEndInExactZeros)
{
    auto filter = designed (48000.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (filter.processLeft (0.0), 0.0);

    filter.processLeft (1.0);
    filter.processRight (1.0);
    filter.clearState();
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ (filter.processLeft (0.0), 0.0);
        ASSERT_EQ (filter.processRight (0.0), 0.0);
    }

    // An impulse's tail never goes subnormal; a redesign keeps the states.
    auto twin = designed (48000.0f, 1.0f);
    twin.processLeft (1.0);
    filter.processLeft (1.0);
    filter.updateCoefficients();
    const double tail = filter.processLeft (0.0);
    EXPECT_EQ (tail, twin.processLeft (0.0));
    EXPECT_NE (tail, 0.0);
    for (int i = 0; i < 100000; ++i)
        ASSERT_NE (std::fpclassify (filter.processLeft (0.0)), FP_SUBNORMAL) << i;
}
