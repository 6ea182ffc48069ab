/*
 * Checks a one-pole filter: a1 must be −exp(−2π·fc/fs) at the current rate and b0 must be 1 + a1,
 * the mono and stereo low-pass and high-pass paths must follow the closed-form step response, and
 * a new cut-off must keep the state while reset clears it.
 */
#include "dsp/filters/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST (OnePole, CoefficientsFromTheCutoff)
{
    // Before the owner gives a rate the constructor's 44100 Hz applies.
    OnePole filter;
    filter.setCutoff (20.0f);
    const double a = std::exp (-2.0 * std::numbers::pi * 20.0 / 44100.0);
    EXPECT_NEAR (filter.getA1(), -a, 1e-16);
    // With a1 = −a, b0 = 1 − a, so a constant input settles at exactly its own level.
    EXPECT_EQ (filter.getB0(), 1.0 + filter.getA1());

    filter.setSampleRate (96000.0f);
    filter.setCutoff (130.0f);
    EXPECT_NEAR (filter.getA1(), -std::exp (-2.0 * std::numbers::pi * 130.0 / 96000.0), 1e-16);
}

TEST (OnePole, LowpassSettlesAndHighpassDecaysOnAConstant)
{
    OnePole low, high, stereoLow, stereoHigh;
    for (OnePole* f : { &low, &high, &stereoLow, &stereoHigh })
        f->setCutoff (20.0f);
    const double a = -low.getA1();

    for (int k = 1; k <= 20000; ++k)
    {
        double l = 1.0, h = 1.0;
        low.processLowpass (&l);
        high.processHighpass (&h);
        // Step response of y = (1 − a)·x + a·y[t−1].
        ASSERT_NEAR (l, 1.0 - std::pow (a, k), 1e-12) << k;
        // The high-pass expects 1 − (1 − a^k) = a^k, the part of the step the low-pass has not yet
        // reached.
        ASSERT_NEAR (h, std::pow (a, k), 1e-12) << k;

        double sl = 1.0, sr = -2.0, hl = 1.0, hr = -2.0;
        stereoLow.processStereoLowpass (&sl, &sr);
        stereoHigh.processStereoHighpass (&hl, &hr);
        ASSERT_EQ (sl, l);
        ASSERT_EQ (sr, -2.0 * l);
        ASSERT_EQ (hl, h);
        ASSERT_NEAR (hr, -2.0 * h, 1e-15);
    }

    // process is the low-pass; a new cut-off keeps the state, reset clears it.
    double x = 1.0;
    low.process (&x);
    EXPECT_GT (x, 0.94);
    low.setCutoff (40.0f);
    x = 0.0;
    low.process (&x);
    EXPECT_GT (x, 0.9);
    low.reset();
    x = 0.0;
    low.process (&x);
    EXPECT_EQ (x, 0.0);
}
