/*
 * Checks the spring effect's filters against design values. It covers the ten-pole sets of
 * SpringLowpassFilter and TrellDownSampleFilter for each rate band and the magnitude response
 * worked out from those coefficients. It also covers the level of tones through the low-pass,
 * TrellEq's coefficients and impulse response by rate, its one-pole form at low rates, and TrellHP
 * at 40 Hz.
 */
#include "dsp/effects/spring/SpringLowpassFilter.h"
#include "dsp/effects/spring/TrellDownSampleFilter.h"
#include "dsp/effects/spring/TrellEq.h"
#include "dsp/effects/spring/TrellHP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
// DC sits at the bottom of the ripple, so -3 dB below the ripple peak reads
// -3.0103 + 0.0435 dB relative to DC.
constexpr double cutoffDb = -3.0103 + 0.0435;

// One rate for each band index 0 to 7, as rateBand numbers them.
constexpr float nominalRates[8] { 22050, 24000, 44100, 48000, 88200, 96000, 176400, 192000 };

// Magnitude in dB of a coefficient set at the given frequency.
double magnitudeDb (const double* c, double hz, double rate)
{
    // Long double: the high bands' denominator nearly cancels at low frequencies.
    using Complex = std::complex<long double>;
    // One sample of delay, e^{-jω}. At 0 Hz it is 1, so the result is sum(b) / (1 - sum(a)).
    const Complex z1 = std::polar (1.0L, -2.0L * std::numbers::pi_v<long double> * hz / rate);
    // c[0..5] are the first half of a symmetric 11-tap numerator, mirrored about c[5]. c[6] is a0,
    // and c[7..16] are a1..a10.
    const long double b[11] { c[0], c[1], c[2], c[3], c[4], c[5], c[4], c[3], c[2], c[1], c[0] };
    Complex num = 0.0L, den = 1.0L, zk = 1.0L;
    for (int k = 0; k <= 10; ++k)
    {
        num += b[k] * zk;
        if (k > 0)
            den -= (long double) c[6 + k] * zk;
        zk *= z1;
    }
    return 20.0 * (double) std::log10 (std::abs (num / den));
}

template <typename Filter>
const double* coefficientsAt (Filter& f, float rate)
{
    // The returned pointer is read only after the rate is set, and each call replaces the set.
    f.setSampleRate (rate);
    return f.getCoefficients();
}
}

TEST (SpringFilters, TenPoleSetsMatchTheirDesignValues)
{
    struct Case { int band; double lowB0, lowA1, downB0, downA1; };
    // In even bands both filters hold the same set. In odd bands the downsampling filter's values
    // lie close to those of the band below.
    const Case cases[] {
        { 0, 1.914829e-04, 3.5381994544, 1.914829e-04, 3.5381994544 },
        { 1, 8.406486e-05, 4.2923843215, 1.914222e-04, 3.5385072213 },
        { 2, 2.434835e-07, 7.6191097611, 2.434835e-07, 7.6191097611 },
        { 3, 1.078678e-07, 7.8841916633, 2.434075e-07, 7.6192180520 },
        { 6, 3.372508e-13, 9.5979038908, 3.372508e-13, 9.5979038908 },
        { 7, 1.462176e-13, 9.6357596202, 3.370917e-13, 9.5979192120 },
    };
    SpringLowpassFilter low;
    TrellDownSampleFilter down;
    for (const auto& c : cases)
    {
        // The b0 of the highest bands depends on how the near-cancelling DC sum is formed.
        const double b0Tolerance = c.band >= 6 ? 1.0e-3 : 1.0e-5;
        const auto* l = coefficientsAt (low, nominalRates[c.band]);
        const auto* d = coefficientsAt (down, nominalRates[c.band]);
        // b0 is compared as a ratio because it ranges down to about 1e-13.
        EXPECT_NEAR (l[0] / c.lowB0, 1.0, b0Tolerance) << c.band;
        EXPECT_NEAR (l[7], c.lowA1, 1.0e-9) << c.band;
        EXPECT_NEAR (d[0] / c.downB0, 1.0, b0Tolerance) << c.band;
        EXPECT_NEAR (d[7], c.downA1, 1.0e-9) << c.band;
        EXPECT_EQ (l[6], 1.0);
        // The numerator is b0 times the binomial coefficients C(10, k), that is b0 (1 + z^-1)^10,
        // with all ten zeros at Nyquist.
        const double binomial[6] { 1, 10, 45, 120, 210, 252 };
        for (int k = 1; k < 6; ++k)
            EXPECT_DOUBLE_EQ (l[k], binomial[k] * l[0]);
    }

    // Band bounds: a rate on a bound belongs to the band above.
    EXPECT_EQ (TenPoleLowpass::rateBand (23024.0f), 0);
    // 23025 is the first rate of band 1.
    EXPECT_EQ (TenPoleLowpass::rateBand (23025.0f), 1);
    EXPECT_EQ (TenPoleLowpass::rateBand (34050.0f), 2);
    EXPECT_EQ (TenPoleLowpass::rateBand (46000.0f), 3);
    EXPECT_EQ (TenPoleLowpass::rateBand (136199.0f), 5);
    EXPECT_EQ (TenPoleLowpass::rateBand (184200.0f), 7);
    EXPECT_EQ (TenPoleLowpass::rateBand (1.0e6f), 7);
}

TEST (SpringFilters, TenPoleResponseHasUnitDcBoundedRippleAndItsCutoff)
{
    SpringLowpassFilter low;
    TrellDownSampleFilter down;
    for (int band = 0; band < 8; ++band)
    {
        const double rate = nominalRates[band];
        // Both pointers come from separate filter objects, so neither call overwrites the other's
        // set.
        for (const auto* c : { coefficientsAt (low, (float) rate), coefficientsAt (down, (float) rate) })
        {
            // The end low-pass always cuts at 5000 Hz. The downsampling filter cuts at 5442 Hz in
            // odd bands.
            const double cutoff = c == low.getCoefficients() ? 5000.0 : (band % 2 == 0 ? 5000.0 : 5442.0);
            EXPECT_NEAR (magnitudeDb (c, 0.0, rate), 0.0, 1.0e-6) << band;
            EXPECT_NEAR (magnitudeDb (c, cutoff, rate), cutoffDb, 0.005) << band;
            double highest = -1.0, lowest = 1.0;
            // Scans the passband in 5 Hz steps up to 90% of the cutoff.
            for (double hz = 0.0; hz < 0.9 * cutoff; hz += 5.0)
            {
                highest = std::max (highest, magnitudeDb (c, hz, rate));
                lowest = std::min (lowest, magnitudeDb (c, hz, rate));
            }
            // At 176.4 and 192 kHz the double-rounded direct-form coefficients alone
            // move the response by a few thousandths of a dB.
            const double slackDb = band >= 6 ? 3.0e-3 : 1.0e-4;
            // The ripple peaks at 0.0435 dB, and its trough is the 0 dB at DC.
            EXPECT_LE (highest, 0.0435 + slackDb) << band;
            EXPECT_GT (highest, 0.0435 - slackDb) << band;
            EXPECT_GE (lowest, -slackDb) << band;
        }
    }

    // 32 kHz runs the 24 kHz set, so the end low-pass's -3 dB point moves up to about 6667 Hz.
    EXPECT_NEAR (magnitudeDb (coefficientsAt (low, 32000.0f), 5000.0 * 32000.0 / 24000.0, 32000.0), cutoffDb, 0.005);
}

TEST (SpringFilters, LowpassAttenuatesSixKilohertzByAboutThirtySevenDecibels)
{
    SpringLowpassFilter low;
    low.setSampleRate (44100.0f);
    low.reset();
    double peak = 0.0, peakRight = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        const double x = std::sin (2.0 * std::numbers::pi * 6000.0 * n / 44100.0);
        double l = x, r = 0.5 * x;
        low.processStereo (&l, &r);
        // Samples after the first 10000 (about 0.23 s at 44.1 kHz) are past the filter's start-up
        // transient.
        if (n > 10000)
        {
            peak = std::max (peak, std::abs (l));
            peakRight = std::max (peakRight, std::abs (r));
        }
    }
    EXPECT_NEAR (20.0 * std::log10 (peak), -37.5, 0.3);
    // The right input is exactly half the left. An output ratio of 0.5 to within 1e-9 shows each
    // channel filtered alike and apart.
    EXPECT_NEAR (peakRight / peak, 0.5, 1.0e-9);  // channels are independent

    // A passband tone keeps its level through the mono path.
    low.reset();
    double passPeak = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        double x = std::sin (2.0 * std::numbers::pi * 1000.0 * n / 44100.0);
        low.process (&x);
        if (n > 10000)
            passPeak = std::max (passPeak, std::abs (x));
    }
    // The tolerance is the ripple peak, 0.0435 dB, plus a hair.
    EXPECT_NEAR (20.0 * std::log10 (passPeak), 0.0, 0.0436);
}

TEST (SpringFilters, EqualiserCoefficientsByRate)
{
    struct Case { float rate; int d; double p; };
    // d is the expected integer delay and p the expected allpass coefficient for each rate.
    for (const auto c : { Case { 44100.0f, 3, -0.004525 }, Case { 48000.0f, 3, -0.153846 }, Case { 96000.0f, 8, 0.157895 } })
    {
        TrellEq eq;
        eq.setSampleRate (c.rate);
        eq.setFrequency (5500.0f);
        eq.setResonance (10.0f);
        eq.setBandwidth (2250.0f);
        eq.updateCoefficients();
        EXPECT_FALSE (eq.isOnePole());
        EXPECT_EQ (eq.getIntegerDelay(), c.d) << c.rate;
        EXPECT_NEAR (eq.getAllpassCoefficient(), c.p, 1.0e-6) << c.rate;
        // Across these three rates the feedbacks and the input gain stay the same; only the delay
        // terms change.
        EXPECT_NEAR (eq.getFeedback2(), 0.127736, 1.0e-6) << c.rate;
        EXPECT_NEAR (eq.getInputGain(), 0.436132, 1.0e-6) << c.rate;
        EXPECT_NEAR (eq.getFeedback1(), -1.127717, 1.0e-6) << c.rate;
        // The delay beyond d stays between 0.5 and 1.5 samples.
        const double fraction = eq.getDelay() - c.d;
        EXPECT_GE (fraction, 0.5);
        EXPECT_LE (fraction, 1.5);

        // An impulse passes at once with gain b; the stretched delays bring nothing
        // back before d samples, and the response stays bounded.
        eq.reset();
        double peak = 0.0;
        for (int n = 0; n < 100000; ++n)
        {
            double l = n == 0 ? 1.0 : 0.0, r = n == 0 ? -1.0 : 0.0;
            eq.processStereo (&l, &r);
            // The right impulse is the left one negated, so the outputs stay negated copies.
            ASSERT_EQ (r, -l);
            if (n == 0)
            {
                EXPECT_DOUBLE_EQ (l, eq.getInputGain());
            }
            else if (n < c.d)
            {
                EXPECT_EQ (l, 0.0) << n;
            }
            else if (n == c.d)
            {
                EXPECT_NE (l, 0.0);
            }
            peak = std::max (peak, std::abs (l));
        }
        // A peak under 10 over 100000 samples shows the loop does not grow.
        EXPECT_LT (peak, 10.0);
    }
}

TEST (SpringFilters, EqualiserIsAOnePoleLowpassBelow34050Hz)
{
    TrellEq eq;
    eq.setSampleRate (22050.0f);
    eq.setFrequency (5500.0f);
    eq.setResonance (10.0f);
    eq.setBandwidth (2250.0f);
    eq.updateCoefficients();
    ASSERT_TRUE (eq.isOnePole());
    // The pole at 22050 Hz, about 0.527.
    const double e = eq.getOnePolePole();
    EXPECT_NEAR (e, 0.526691, 1.0e-6);

    eq.reset();
    double y[3] { 1.0, 0.0, 0.0 };
    for (auto& v : y)
        eq.process (&v);
    // These are the terms of y[n] = (1 - e) e^n, the impulse response of y = (1 - e) x + e y[-1],
    // which has unit gain at DC. The first term is about 0.473.
    EXPECT_NEAR (y[0], 1.0 - e, 1.0e-7);
    EXPECT_NEAR (y[1], e * (1.0 - e), 1.0e-7);
    EXPECT_NEAR (y[2], e * e * (1.0 - e), 1.0e-7);

    // The one-pole form holds below the same 34050 Hz bound that starts rate band 2.
    eq.setSampleRate (34049.0f);
    EXPECT_TRUE (eq.isOnePole());
    eq.setSampleRate (34050.0f);
    EXPECT_FALSE (eq.isOnePole());
}

TEST (SpringFilters, HighpassAt40Hz)
{
    TrellHP hp;
    hp.setSampleRate (44100.0f);
    hp.setFrequency (40.0f);
    hp.updateCoefficients();
    EXPECT_NEAR (hp.getPole(), 0.994317, 1.0e-6);
    // The gain is (1 + pole) / 2: (1 + 0.994317) / 2 ≈ 0.997159.
    EXPECT_NEAR (hp.getGain(), 0.997159, 1.0e-6);

    double x = 1.0;
    hp.process (&x);
    // A step's first output is just the gain, since the filter starts from rest.
    EXPECT_DOUBLE_EQ (x, hp.getGain());
    for (int n = 0; n < 44100; ++n)
    {
        x = 1.0;
        hp.process (&x);
    }
    // After one second of constant input, the highpass has removed DC: the step's output decays as
    // pole^n, and 0.994317^44100 is negligible.
    EXPECT_NEAR (x, 0.0, 1.0e-6);
}
