/*
 * Tests the tremolo by feeding it buffers of ones, so each output sample is the gain it applied.
 * The tests cover the on and sync switch threshold, free and tempo-synchronised periods, the
 * glides of period and depth, and what happens with bad speed or tempo values. Every tremolo is
 * built through makeTremolo and read back through gains, which also checks that both channels
 * receive the same gain.
 */
#include "dsp/effects/Tremolo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Prepared the way the processor prepares it: rate, reset, then the switches.
Tremolo makeTremolo (float rate, float on, float sync, float speed, float depth)
{
    Tremolo t;
    t.setSampleRate (rate);
    t.reset();
    t.setOn (on);
    t.setSync (sync);
    t.setSpeed (speed);
    t.setDepth (depth);
    return t;
}

std::vector<float> gains (Tremolo& t, int count)
{
    // Inputs of 1.0 make the output equal to the gain. The check that follows requires both
    // channels to get identical gain on every sample.
    std::vector<float> left ((size_t) count, 1.0f), right ((size_t) count, 1.0f);
    t.processStereo (left.data(), right.data(), count);
    EXPECT_EQ (left, right);
    return left;
}
}

TEST (Tremolo, OnlyExactlyOneSwitchesOnOrSynchronises)
{
    struct Case { float value; bool expected; };
    // Only exactly 1.0 switches it on or synchronises it. Values just below or above 1.0, zero and
    // NaN all leave it off and free-running.
    for (const auto c : { Case { 1.0f, true }, Case { 0.999f, false }, Case { 0.0f, false },
                          Case { 1.0001f, false }, Case { std::numeric_limits<float>::quiet_NaN(), false } })
    {
        auto t = makeTremolo (44100.0f, c.value, c.value, 0.5f, 0.5f);
        EXPECT_EQ (t.isActive(), c.expected) << c.value;
        EXPECT_EQ (t.isSynced(), c.expected) << c.value;
    }
}

TEST (Tremolo, InactiveLeavesAudioUntouched)
{
    std::vector<float> input (512);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.05f * (float) i);

    // There are two ways to be inactive: switched on but with depth 0, or at full depth with the
    // switch just short of 1.0.
    for (const auto& [on, depth] : { std::pair { 1.0f, 0.0f }, std::pair { 0.999f, 1.0f } })
    {
        auto t = makeTremolo (44100.0f, on, 0.0f, 1.0f, depth);
        EXPECT_FALSE (t.isActive());
        auto left = input, right = input, mono = input;
        t.processStereo (left.data(), right.data(), (int) left.size());
        t.processMono (mono.data(), (int) mono.size());
        EXPECT_EQ (left, input);
        EXPECT_EQ (right, input);
        EXPECT_EQ (mono, input);
    }
}

TEST (Tremolo, FullDepthReachesZeroTwicePerPeriod)
{
    // 10 Hz at 44100 Hz: the phase counts 0..4410, one period of 4411 samples.
    auto t = makeTremolo (44100.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    // This covers ten periods after a 100-sample lead-in. Starting the scan at 100 also keeps g[i
    // - 1] in range.
    const auto g = gains (t, 100 + 10 * 4411);
    int dips = 0;
    float lowest = 1.0f, highest = 0.0f;
    for (size_t i = 100; i < g.size(); ++i)
    {
        // A dip is counted only on the sample where the gain first falls below 1e-4, so each zero
        // counts once. That gives two per period, 20 in ten periods.
        if (g[i] < 1.0e-4f && g[i - 1] >= 1.0e-4f)
            ++dips;
        lowest = std::min (lowest, g[i]);
        highest = std::max (highest, g[i]);
    }
    EXPECT_EQ (dips, 20);
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (lowest, 1.0e-6f);
    EXPECT_NEAR (highest, 1.0f, 1.0e-6f);
    EXPECT_LT (g[2205 - 1], 1.0e-6f);   // half a period in: sin² at π

    // Half depth swings between 0.5 and 1.
    auto half = makeTremolo (44100.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    const auto h = gains (half, 4411);
    EXPECT_NEAR (*std::min_element (h.begin(), h.end()), 0.5f, 1.0e-6f);
    EXPECT_NEAR (*std::max_element (h.begin(), h.end()), 1.0f, 1.0e-6f);
}

TEST (Tremolo, FreeSpeedsAndTheirPeriods)
{
    struct Case { float speed, rateHz, periodSamples; };
    // Speeds 0 and 0.006 both give 0.0625 Hz, so low speeds share one slowest rate. The expected
    // period is the sample rate over the rate, for example 44100 / 5 = 8820.
    for (const auto c : { Case { 0.0f, 0.0625f, 705600.0f }, Case { 0.006f, 0.0625f, 705600.0f },
                          Case { 0.5f, 5.0f, 8820.0f }, Case { 1.0f, 10.0f, 4410.0f } })
    {
        auto t = makeTremolo (44100.0f, 1.0f, 0.0f, c.speed, 1.0f);
        EXPECT_FLOAT_EQ (t.getRate(), c.rateHz) << c.speed;
        EXPECT_FLOAT_EQ (t.getPeriod(), c.periodSamples) << c.speed;
    }

    // A speed that is not a number falls to the slowest rate instead of poisoning the gain.
    auto t = makeTremolo (44100.0f, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f);
    EXPECT_FLOAT_EQ (t.getRate(), 0.0625f);
}

TEST (Tremolo, TempoBinsAndSynchronisedPeriods)
{
    // Speed maps to 17 bins of width 1/17, and bin k begins exactly at k/17. For example, 0.5 × 17
    // = 8.5 falls in bin 8. Speed 1.0 lands in the last bin, 16, and a negative speed lands in bin
    // 0.
    EXPECT_EQ (Tremolo::tempoBin (0.0f), 0);
    EXPECT_EQ (Tremolo::tempoBin (-1.0f), 0);
    EXPECT_EQ (Tremolo::tempoBin (1.0f), 16);
    EXPECT_EQ (Tremolo::tempoBin (0.5f), 8);
    for (int k = 1; k < 17; ++k)
    {
        const float bound = (float) k / 17.0f;
        EXPECT_EQ (Tremolo::tempoBin (bound), k);
        EXPECT_EQ (Tremolo::tempoBin (std::nextafter (bound, 0.0f)), k - 1);
    }

    // Speed 0.5 at 120 bpm and 48 kHz: a dotted eighth per pulse, 36000 samples per period.
    auto t = makeTremolo (48000.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ (t.getPeriod(), 36000.0f);
    EXPECT_FLOAT_EQ (t.getRate(), 48000.0f / 36000.0f);

    // Every bin's beats as listed; the thirds are truncated decimals.
    const float beats[17] = { 16, 8, 6, 4, 2.666f, 3, 2, 1.333f, 1.5f, 1, 0.666f, 0.75f, 0.5f, 0.333f, 0.375f, 0.25f, 0.166f };
    for (int k = 0; k < 17; ++k)
    {
        t.setSpeed (((float) k + 0.5f) / 17.0f);
        // Using k + 0.5 picks the middle of bin k. The period is beats × 60 × sample rate / tempo,
        // so bin 0 with 16 beats gives 384000 samples.
        EXPECT_FLOAT_EQ (t.getPeriod(), (float) ((double) beats[k] * 60.0 * 48000.0 / 120.0)) << k;
    }

    // Switching sync off re-derives the free rate from the stored speed.
    t.setSpeed (0.5f);
    t.setSync (0.0f);
    EXPECT_FLOAT_EQ (t.getRate(), 5.0f);
}

TEST (Tremolo, TempoChangeGlidesOverTheGlideLength)
{
    auto t = makeTremolo (48000.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    // The glide length is 2048 samples at 48 kHz here, and 1024 at 32 kHz in a later test.
    ASSERT_EQ (t.getGlideLength(), 2048);
    gains (t, 4096);  // the synchronised period set while preparing glides in first
    EXPECT_FLOAT_EQ (t.getCurrentPeriod(), 36000.0f);

    t.setTempo (60.0f);
    EXPECT_FLOAT_EQ (t.getPeriod(), 72000.0f);
    EXPECT_FLOAT_EQ (t.getCurrentPeriod(), 36000.0f);  // the glide starts with the next block

    gains (t, 1);
    // After one sample the period has moved 1/2048 of the 36000-sample difference, so the glide is
    // linear.
    EXPECT_NEAR (t.getCurrentPeriod(), 36000.0f + 36000.0f / 2048.0f, 0.01f);
    gains (t, 1023);
    // Halfway through, the period is 36000 + 36000 × 1024 / 2048 = 54000. The rate is 1.0, midway
    // between 4/3 and 2/3 Hz, not 48000 / 54000. This shows that the rate glides linearly on its
    // own track rather than following the period.
    EXPECT_NEAR (t.getCurrentPeriod(), 54000.0f, 1.0f);
    EXPECT_NEAR (t.getCurrentRate(), 1.0f, 1.0e-4f);
    gains (t, 1024);
    EXPECT_NEAR (t.getCurrentPeriod(), 72000.0f, 2.0f);
    EXPECT_NEAR (t.getCurrentRate(), 48000.0f / 72000.0f, 1.0e-4f);
    const float settled = t.getCurrentPeriod();
    gains (t, 500);
    EXPECT_EQ (t.getCurrentPeriod(), settled);  // the glide stops after N samples
}

TEST (Tremolo, NonPositiveTempoKeepsTheLastPositiveOne)
{
    auto t = makeTremolo (48000.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    t.setTempo (100.0f);
    const float period = t.getPeriod();
    // Zero, negative, NaN and infinite tempos each leave both the tempo and the period unchanged.
    for (const float bad : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        t.setTempo (bad);
        EXPECT_EQ (t.getTempo(), 100.0f);
        EXPECT_EQ (t.getPeriod(), period);
    }
    const auto g = gains (t, 4096);
    for (const float v : g)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (Tremolo, SwitchingSnapsOnlyWhenItLeavesTheTremoloInactive)
{
    // On with a depth already set: no glide.
    auto t = makeTremolo (44100.0f, 0.0f, 0.0f, 0.5f, 0.8f);
    t.setOn (1.0f);
    EXPECT_FLOAT_EQ (t.getCurrentDepth(), 0.8f);

    // Depth raised from 0 while on: glides in from 0 over N = 1024 samples at 32 kHz.
    auto u = makeTremolo (32000.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ (u.getGlideLength(), 1024);
    u.setDepth (0.8f);
    gains (u, 1);
    // The depth ramps linearly from 0, rising by 0.8 / 1024 per sample. It reaches 0.8 on sample
    // 1024.
    EXPECT_NEAR (u.getCurrentDepth(), 0.8f / 1024.0f, 1.0e-7f);
    gains (u, 1022);
    EXPECT_LT (u.getCurrentDepth(), 0.8f);
    gains (u, 1);
    EXPECT_NEAR (u.getCurrentDepth(), 0.8f, 1.0e-5f);

    // Depth 0 stops it at once.
    u.setDepth (0.0f);
    EXPECT_FALSE (u.isActive());
    // Once inactive, the tremolo passes the ones through untouched.
    const auto g = gains (u, 16);
    EXPECT_EQ (g, std::vector<float> (16, 1.0f));
}

TEST (Tremolo, MonoMatchesTheStereoLeftChannel)
{
    auto a = makeTremolo (96000.0f, 1.0f, 0.0f, 0.3f, 0.7f);
    auto b = makeTremolo (96000.0f, 1.0f, 0.0f, 0.3f, 0.7f);
    std::vector<float> left (3000), right (3000, 0.25f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = std::sin (0.01f * (float) i);
    auto mono = left;
    a.processStereo (left.data(), right.data(), 3000);
    b.processMono (mono.data(), 3000);
    // The mono output matches the stereo left channel sample for sample. This shows that the right
    // channel's content, a constant 0.25, has no effect on the gain.
    EXPECT_EQ (mono, left);
}
