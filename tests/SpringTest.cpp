#include "dsp/effects/Spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<Spring> makeSpring (float rate, float on, float mix)
{
    auto s = std::make_unique<Spring>();
    s->setSampleRate (rate);
    s->reset();
    s->setOn (on);
    s->setMix (mix);
    return s;
}

std::vector<float> impulse (int length, float height = 1.0f)
{
    std::vector<float> v ((size_t) length, 0.0f);
    v[0] = height;
    return v;
}

double energy (const std::vector<float>& v, int from, int to)
{
    double sum = 0.0;
    for (int n = from; n < to; ++n)
        sum += (double) v[(size_t) n] * v[(size_t) n];
    return sum;
}
}

TEST (Spring, DelaysByRate)
{
    struct Case { float rate; int tap1, tap2, loop1, loop2, depth1, depth2, decimation, glide; };
    for (const auto c : { Case { 44100.0f, 1580, 1867, 2576, 2909, 4, 5, 4, 2048 },
                          Case { 48000.0f, 1719, 2032, 2810, 3173, 4, 5, 4, 2048 },
                          Case { 192000.0f, 6879, 8129, 11238, 12688, 16, 20, 16, 8192 },
                          Case { 22050.0f, 790, 933, -1, -1, 2, 3, 2, 1024 },
                          Case { 96000.0f, 3439, 4064, -1, -1, 8, 10, 8, 4096 } })
    {
        auto s = makeSpring (c.rate, 1.0f, 0.5f);
        EXPECT_EQ (s->getTapDelay1(), c.tap1) << c.rate;
        EXPECT_EQ (s->getTapDelay2(), c.tap2) << c.rate;
        if (c.loop1 > 0)
        {
            EXPECT_EQ (s->getDispersion1().getLoopDelay(), c.loop1) << c.rate;
            EXPECT_EQ (s->getDispersion2().getLoopDelay(), c.loop2) << c.rate;
        }
        EXPECT_EQ (s->getDispersion1().getModulationDepth(), c.depth1) << c.rate;
        EXPECT_EQ (s->getDispersion2().getModulationDepth(), c.depth2) << c.rate;
        EXPECT_EQ (s->getDispersion1().getDecimation(), c.decimation) << c.rate;
        EXPECT_EQ (s->getGlideLength(), c.glide) << c.rate;
        EXPECT_LT (s->getDispersion2().getLongestRead(), Spring::lineLength);
    }

    auto s = makeSpring (44100.0f, 1.0f, 0.5f);
    const auto& d1 = s->getDispersion1();
    const auto& d2 = s->getDispersion2();
    EXPECT_EQ (d1.getInnerDelay0(), 2057);
    EXPECT_EQ (d1.getInnerDelay1(), 4);
    EXPECT_EQ (d1.getInnerDelay2(), 515);
    EXPECT_EQ (d2.getInnerDelay0(), 2324);
    EXPECT_EQ (d2.getInnerDelay1(), 4);
    EXPECT_EQ (d2.getInnerDelay2(), 581);

    // The largest read position at 192 kHz: loop delay plus twice the modulation depth.
    EXPECT_EQ (makeSpring (192000.0f, 1.0f, 0.5f)->getDispersion2().getLongestRead() - 1, 12728);
}

TEST (Spring, WetSignalNeedsExactlyOnAndANonZeroMix)
{
    std::vector<float> input (4096);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (0.02f * (float) i);

    for (const auto& [on, mix, wet] : { std::tuple { 1.0f, 0.5f, true }, std::tuple { 0.999f, 0.5f, false },
                                       std::tuple { 1.0f, 0.0f, false }, std::tuple { 0.0f, 1.0f, false } })
    {
        auto s = makeSpring (44100.0f, on, mix);
        EXPECT_EQ (s->isActive(), wet);
        auto left = input, right = input, mono = input;
        s->processStereo (left.data(), right.data(), (int) left.size());
        EXPECT_EQ (left != input, wet) << on << " " << mix;
        EXPECT_EQ (right != input, wet);
        if (! wet)
        {
            s->processMono (mono.data(), (int) mono.size());
            EXPECT_EQ (mono, input);
        }
    }
}

TEST (Spring, ImpulseArrivesAfterTheInputTaps)
{
    constexpr int length = 44100;
    auto s = makeSpring (44100.0f, 1.0f, 1.0f);
    auto left = impulse (length), right = impulse (length);
    s->processStereo (left.data(), right.data(), length);

    EXPECT_EQ (left[0], 1.0f);  // the dry signal passes unchanged
    for (int n = 1; n < 1580; ++n)
        ASSERT_EQ (left[(size_t) n], 0.0f) << n;

    // The first arrival follows the first tap through the cascade; the second tap's
    // copy comes 287 samples later and slightly weaker.
    const double first = energy (left, 1580, 1867);
    const double second = energy (left, 1867, 2154);
    EXPECT_GT (first, 1.0e-4);
    EXPECT_GT (second, 0.1 * first);

    double peak = 0.0;
    for (size_t n = 0; n < left.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (left[n]));
        // Until the loops feed back (their delay modulation is drawn per channel),
        // the channels run exactly alike.
        if (n < 1580 + 2000)
        {
            ASSERT_EQ (right[n], left[n]) << n;
        }
        if (n > 0)
            peak = std::max (peak, (double) std::abs (left[n]));
    }
    EXPECT_LT (peak, 1.0);

    // The tail rings through the loops and dies away.
    const double early = energy (left, 1580, 5680), middle = energy (left, 20000, 24100), late = energy (left, 40000, 44100);
    EXPECT_GT (late, 0.0);
    EXPECT_LT (middle, 0.1 * early);
    EXPECT_LT (late, 0.1 * middle);
}

TEST (Spring, MonoPathUsesTheLeftStateAlone)
{
    auto s = makeSpring (48000.0f, 1.0f, 0.8f);
    auto mono = impulse (6000);
    s->processMono (mono.data(), 6000);
    EXPECT_GT (energy (mono, 1, 6000), 1.0e-4);

    // Silence on the right stays exactly silent: nothing of the mono signal reached its state.
    std::vector<float> left (6000, 0.0f), right (6000, 0.0f);
    s->processStereo (left.data(), right.data(), 6000);
    EXPECT_GT (energy (left, 0, 6000), 0.0);
    EXPECT_EQ (right, std::vector<float> (6000, 0.0f));
}

TEST (Spring, RateChangeClearsTheLoopLinesAndResetTheInputRings)
{
    // Two identical stages ring after an impulse; recomputing the delays of one clears its loop.
    TrellLowDS a, b;
    for (auto* d : { &a, &b })
    {
        d->setSampleRate (44100.0f);
        d->setFrequency (5500.0f);
        d->recomputeDelays (0.06f);
        d->reset();
        for (int n = 0; n < 8000; ++n)
        {
            double x = n == 0 ? 1.0 : 0.0;
            d->process (&x);
        }
    }
    b.recomputeDelays (0.06f);
    double ringing = 0.0, cleared = 0.0;
    for (int n = 0; n < 6000; ++n)
    {
        double x = 0.0, y = 0.0;
        a.process (&x);
        b.process (&y);
        ringing += x * x;
        cleared += y * y;
    }
    EXPECT_GT (ringing, 0.0);
    EXPECT_LT (cleared, 0.1 * ringing);  // what is left is still inside the cascade's filters

    // A spring moved to a new rate and reset is silent afterwards.
    auto s = makeSpring (44100.0f, 1.0f, 1.0f);
    auto first = impulse (3000);
    s->processMono (first.data(), 3000);
    s->setSampleRate (96000.0f);
    s->reset();
    std::vector<float> silence (20000, 0.0f);
    s->processMono (silence.data(), 20000);
    EXPECT_EQ (silence, std::vector<float> (20000, 0.0f));
}

TEST (Spring, MixGlidesOnlyWhileActive)
{
    // Switched on with a mix already set: no glide.
    auto s = makeSpring (44100.0f, 0.0f, 0.6f);
    s->setOn (1.0f);
    EXPECT_FLOAT_EQ (s->getCurrentMix(), 0.6f);

    // Raised from 0 while on: glides over N = 2048 samples.
    auto g = makeSpring (44100.0f, 1.0f, 0.0f);
    g->setMix (0.6f);
    std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
    g->processStereo (left.data(), right.data(), 1);
    EXPECT_NEAR (g->getCurrentMix(), 0.6f / 2048.0f, 1.0e-8f);
    g->processStereo (left.data(), right.data(), 2047);
    EXPECT_NEAR (g->getCurrentMix(), 0.6f, 1.0e-4f);

    // Off removes the wet signal at once.
    g->setOn (0.0f);
    EXPECT_FALSE (g->isActive());
    EXPECT_FLOAT_EQ (g->getCurrentMix(), 0.6f);
}
