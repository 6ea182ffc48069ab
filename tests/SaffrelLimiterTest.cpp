/*
 * Checks the limiter through its public calls: defaults after construction, window length and
 * coefficients for each rate, the bypass path, a delay of the window length less one, peaks
 * settling at the ceiling, the switch fade, non-finite input, and whether the double path matches
 * the float one. Each test builds a fresh limiter. Tests that process audio first run it through
 * the prepare helper, which sets the rate, clears state, sets the switch and calls
 * parametersChanged, in that order. Signal builders and checks such as sine, peakOf, bitIdentical
 * and expectUntouched come from the shared test signals header.
 */
#include "dsp/effects/SaffrelLimiter.h"
#include "tests/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace EffectTestSignals;

namespace
{
    // The order the processor uses while preparing.
    void prepare (SaffrelLimiter& limiter, float rate, float on)
    {
        limiter.setSampleRate (rate);
        limiter.reset();
        limiter.setOn (on);
        limiter.parametersChanged();
    }

    // Changes the switch mid-stream without reset, so the rings and the envelope keep their state
    // and a fade starts from the current mix.
    void switchTo (SaffrelLimiter& limiter, float on)
    {
        limiter.setOn (on);
        limiter.parametersChanged();
    }

    // Expected settled output peak; the Coefficients test ties it to exp (-0.0115129258f) widened
    // to double.
    constexpr double ceilingValue = 0.98855311;
}

TEST (SaffrelLimiter, ConstructedOffWithDefaults)
{
    SaffrelLimiter limiter;
    EXPECT_STREQ (limiter.getName(), "Saffrel Compressor 3");
    EXPECT_FALSE (limiter.isOn());
    // Before any setSampleRate the window is 22 and the fade 220 samples; the fade tests show 1102
    // samples once the rate is 44100.
    EXPECT_EQ (limiter.getWindowLength(), 22);
    EXPECT_EQ (limiter.getFade().getLength(), 220);
    EXPECT_EQ (limiter.getParameters().size(), 1u);
    // Only index 0 exists, so index 1 reads as 0.
    EXPECT_EQ (limiter.getParameter (1), 0.0f);
}

TEST (SaffrelLimiter, WindowLengthBands)
{
    struct Case { float rate; int window; };
    // Window lengths fall into bands by rate: 23025 and 34049 both give 12, while 34050 already
    // gives 22, and 46000 gives 24 like 48000.
    for (auto [rate, window] : { Case { 22050.0f, 11 }, Case { 23025.0f, 12 }, Case { 34049.0f, 12 },
                                 Case { 34050.0f, 22 }, Case { 44100.0f, 22 }, Case { 46000.0f, 24 },
                                 Case { 48000.0f, 24 }, Case { 68000.0f, 44 }, Case { 88200.0f, 44 },
                                 Case { 92000.0f, 48 }, Case { 96000.0f, 48 }, Case { 136200.0f, 88 },
                                 Case { 176400.0f, 88 }, Case { 184200.0f, 96 }, Case { 192000.0f, 96 } })
    {
        SaffrelLimiter limiter;
        limiter.setSampleRate (rate);
        EXPECT_EQ (limiter.getWindowLength(), window) << rate;
    }
}

TEST (SaffrelLimiter, Coefficients)
{
    struct Case { float rate; double attack; double compensation; double release; };
    // At the higher rate the attack coefficient is smaller and the release coefficient is closer
    // to 1.
    for (auto [rate, attack, compensation, release] : { Case { 44100.0f, 0.181807, 0.165344, 0.999773 },
                                                         Case { 48000.0f, 0.168567, 0.168837, 0.999792 } })
    {
        SCOPED_TRACE (rate);
        SaffrelLimiter limiter;
        limiter.setSampleRate (rate);
        EXPECT_NEAR (limiter.getAttackCoefficient(), attack, 1e-6);
        EXPECT_NEAR (limiter.getCompensation(), compensation, 1e-6);
        EXPECT_NEAR (limiter.getReleaseCoefficient(), release, 1e-6);
        // Exact equality: the ceiling is the float exp result widened to double, not a double exp.
        EXPECT_EQ (limiter.getCeiling(), (double) std::exp (-0.0115129258f));
        EXPECT_NEAR (limiter.getCeiling(), ceilingValue, 1e-8);
    }
}

TEST (SaffrelLimiter, OffLeavesAudioBitIdenticalAndUndelayed)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 0.0f);
    EXPECT_FALSE (limiter.isOn());

    // With the switch off, the output must equal the input sample for sample, with no window
    // delay.
    expectUntouched (limiter, sine (512, 1.7f, 1000.0f, 44100.0f));
}

// A quiet impulse is not limited, only delayed and lowered by the ceiling.
TEST (SaffrelLimiter, LagsByWindowLessOne)
{
    struct Case { float rate; int lag; };
    // Each lag is the window less one: 22 - 1, 24 - 1 and 96 - 1.
    for (auto [rate, lag] : { Case { 44100.0f, 21 }, Case { 48000.0f, 23 }, Case { 192000.0f, 95 } })
    {
        SCOPED_TRACE (rate);
        SaffrelLimiter limiter;
        prepare (limiter, rate, 1.0f);

        std::vector<float> left (256, 0.0f), right (256, 0.0f);
        left[5] = 0.25f;
        right[5] = -0.5f;
        limiter.processStereo (left.data(), right.data(), 256);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // An impulse below the ceiling reappears lag samples later, scaled by the ceiling: the
            // left channel exactly, the right within float tolerance.
            if ((int) i == 5 + lag)
            {
                EXPECT_EQ (left[i], (float) (0.25 * ceilingValue)) << i;
                EXPECT_FLOAT_EQ (right[i], (float) (-0.5 * ceilingValue)) << i;
            }
            else
            {
                // Everywhere else, residue below 1e-19 is accepted instead of exact zero.
                ASSERT_LT (std::abs (left[i]), 1e-19f) << i;
                ASSERT_LT (std::abs (right[i]), 1e-19f) << i;
            }
        }
    }
}

// Settled peaks of a 1 kHz sine sit at the ceiling, whatever the input level.
TEST (SaffrelLimiter, SinePeaksSettleAtCeiling)
{
    for (float peak : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (peak);
        SaffrelLimiter limiter;
        prepare (limiter, 44100.0f, 1.0f);
        auto left = sine (88200, peak, 1000.0f, 44100.0f);
        auto right = left;
        // Blocks of 441 samples carry state across block boundaries; the first 44100 samples are
        // left out as settling time.
        for (size_t offset = 0; offset < left.size(); offset += 441)
            limiter.processStereo (left.data() + offset, right.data() + offset, 441);

        EXPECT_NEAR (peakOf (left, 44100, 88200), ceilingValue, 2e-5);
        // Every cycle reaches nearly the ceiling.
        for (size_t cycle = 44100; cycle + 44 <= 88200; cycle += 44)
            ASSERT_GT (peakOf (left, cycle, cycle + 44), 0.985f) << cycle;
        // Identical channels stay identical, so both get the same gain.
        EXPECT_TRUE (bitIdentical (left, right));
    }
}

TEST (SaffrelLimiter, NoiseBurstsFourTimesFullScaleHeldAtCeiling)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 1.0f);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-4.0f, 4.0f);

    // 50 ms bursts with 50 ms of silence between them.
    std::vector<float> left (88200, 0.0f), right (88200, 0.0f);
    // i / 2205 changes every 2205 samples, so even slices get noise and odd slices stay silent.
    for (size_t i = 0; i < left.size(); ++i)
        if ((i / 2205) % 2 == 0)
        {
            left[i] = noise (random);
            right[i] = noise (random);
        }
    for (size_t offset = 0; offset < left.size(); offset += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - offset);
        limiter.processStereo (left.data() + offset, right.data() + offset, n);
    }

    // The first 8820 samples are skipped while the envelope settles; the louder channel must peak
    // within 0.05 % of the ceiling.
    const float peak = std::max (peakOf (left, 8820, 88200), peakOf (right, 8820, 88200));
    EXPECT_NEAR (peak / ceilingValue, 1.0, 5e-4);
}

// The compensated peak overshoots while the average lags, so a step is held
// well below the ceiling at first and recovers with the 100 ms release.
TEST (SaffrelLimiter, StepIsAttenuatedThenRisesSlowly)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 1.0f);
    std::vector<float> x (44100, 2.0f);
    std::fill (x.begin(), x.begin() + 100, 0.0f);
    limiter.processMono (x.data(), (int) x.size());

    // The step starts at sample 100 and appears at 121, after the 21-sample lag.
    EXPECT_LT (x[120], 1e-19f);
    // A step of 2.0 first comes out near 0.83, well below the ceiling.
    EXPECT_NEAR (x[121], 0.83, 0.01);
    EXPECT_LT (peakOf (x, 121, 300), 0.84f);
    EXPECT_LT (x[1000], 0.87f);
    // Release: by sample 10000 the output passes 0.95, and by the end it sits at the ceiling
    // without ever exceeding it.
    EXPECT_GT (x[10000], 0.95f);
    EXPECT_NEAR (x[44099], ceilingValue, 1e-4);
    EXPECT_LE (peakOf (x, 0, x.size()), (float) ceilingValue);
}

TEST (SaffrelLimiter, ImpulseIsHeldNearFiveSixths)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 1.0f);
    std::vector<float> x (128, 0.0f);
    x[10] = 10.0f;
    limiter.processMono (x.data(), 128);
    // An impulse of 10.0 at sample 10 comes out at sample 31 near 0.83, with nothing before or
    // after it.
    EXPECT_NEAR (x[31], 0.83, 0.01);
    EXPECT_LT (peakOf (x, 0, 31), 1e-19f);
    EXPECT_LT (peakOf (x, 32, 128), 1e-19f);
}

TEST (SaffrelLimiter, SetParameterHandlesOnlyTheSwitch)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 0.0f);
    // Indices 1 and -1 are ignored; only index 0 sets the switch.
    limiter.setParameter (1, 1.0f);
    limiter.setParameter (-1, 1.0f);
    EXPECT_FALSE (limiter.isOn());
    EXPECT_EQ (limiter.getParameter (0), 0.0f);

    limiter.setParameter (0, 1.0f);
    EXPECT_TRUE (limiter.isOn());
    EXPECT_EQ (limiter.getParameter (0), 1.0f);

    // setOn switches without storing.
    limiter.setOn (0.0f);
    EXPECT_EQ (limiter.getParameter (0), 1.0f);
    // The fade target follows setOn at once, even though the stored parameter does not.
    EXPECT_EQ (limiter.getFade().getTarget(), 0.0);
}

// Fading out returns to the dry, undelayed input; the limiter switches itself off
// at the end of the block in which the fade got there.
TEST (SaffrelLimiter, FadeOutEndsUndelayedAndOff)
{
    struct Case { float rate; int fadeSamples; };
    for (auto [rate, fadeSamples] : { Case { 44100.0f, 1102 }, Case { 96000.0f, 2400 } })
    {
        SCOPED_TRACE (rate);
        SaffrelLimiter limiter;
        prepare (limiter, rate, 1.0f);
        auto warm = sine (4096, 0.5f, 100.0f, rate);
        limiter.processMono (warm.data(), 4096);

        switchTo (limiter, 0.0f);
        constexpr size_t block = 1000;
        const auto input = sine (block * 4, 0.5f, 100.0f, rate);
        auto output = input;
        // Block holding the last fade sample: at 44100, (1102 - 1) / 1000 = 1, so isOn is true
        // after block 0 and false from block 1; at 96000, (2400 - 1) / 1000 = 2.
        const size_t lastFadeBlock = (size_t) (fadeSamples - 1) / block;
        for (size_t b = 0; b < 4; ++b)
        {
            limiter.processMono (output.data() + b * block, (int) block);
            EXPECT_EQ (limiter.isOn(), b < lastFadeBlock) << b;
        }
        // From fadeSamples onward, the output equals the input bit for bit.
        for (size_t i = (size_t) fadeSamples; i < output.size(); ++i)
            ASSERT_EQ (output[i], input[i]) << i;
        // Halfway, half of the dry signal is mixed with half of the delayed one.
        EXPECT_GT (std::abs (output[(size_t) fadeSamples / 2] - input[(size_t) fadeSamples / 2]), 1e-4f);
    }
}

// Switching on during a fade-out continues from the current mix, from empty rings.
TEST (SaffrelLimiter, SwitchOnDuringFadeOutRestartsFromCurrentMix)
{
    SaffrelLimiter limiter;
    prepare (limiter, 44100.0f, 1.0f);
    std::vector<float> x (4096, 0.5f);
    limiter.processMono (x.data(), 4096);

    switchTo (limiter, 0.0f);
    // 551 samples is half of the 1102-sample fade, so the mix reaches 0.5.
    limiter.processMono (x.data(), 551);
    const double reached = limiter.getFade().getMix();
    EXPECT_NEAR (reached, 0.5, 1e-12);

    switchTo (limiter, 1.0f);
    std::vector<float> y (64, 0.5f);
    limiter.processMono (y.data(), 64);
    // The new fade goes from reached to 1 over a full 1102 samples, moving by one step per sample.
    const double step = (1.0 - reached) / 1102.0;
    // The delayed signal comes from the cleared rings for 21 samples.
    for (size_t i = 0; i < 21; ++i)
        ASSERT_NEAR (y[i], (1.0 - (reached + step * (double) (i + 1))) * 0.5, 3e-8) << i;
    // At sample 21 the delayed input arrives, so the output rises.
    EXPECT_GT (y[21], y[20]);
    EXPECT_NEAR (limiter.getFade().getMix(), reached + 64.0 * step, 1e-12);
}

// A non-finite sample passes, but does not disable the limiting that follows.
TEST (SaffrelLimiter, NonFiniteSampleDoesNotStickInEnvelope)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        SaffrelLimiter limiter;
        prepare (limiter, 44100.0f, 1.0f);
        std::vector<float> x (100, 0.0f);
        x[0] = bad;
        limiter.processMono (x.data(), 100);
        // The bad sample comes out at the 21-sample lag, and every sample after it is finite.
        EXPECT_FALSE (std::isfinite (x[21]));
        for (size_t i = 22; i < x.size(); ++i)
            ASSERT_TRUE (std::isfinite (x[i])) << i;

        // A second of sine at 2.0 afterwards must still settle at the ceiling.
        auto loud = sine (44100, 2.0f, 1000.0f, 44100.0f);
        limiter.processMono (loud.data(), 44100);
        EXPECT_NEAR (peakOf (loud, 22050, 44100), ceilingValue, 2e-5);
    }
}

TEST (SaffrelLimiter, ZeroFadeLengthSwitchesAtOnce)
{
    SaffrelLimiter limiter;
    // At a rate of 20 the fade length is 0, so each switch takes effect at once and constant 3.0
    // input still gives finite output.
    prepare (limiter, 20.0f, 1.0f);
    ASSERT_EQ (limiter.getFade().getLength(), 0);
    ASSERT_TRUE (limiter.isOn());

    std::vector<float> x (32, 3.0f);
    limiter.processMono (x.data(), 32);
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v));

    switchTo (limiter, 0.0f);
    EXPECT_FALSE (limiter.isOn());
    switchTo (limiter, 1.0f);
    EXPECT_TRUE (limiter.isOn());
    // With no fade, the mix jumps straight to 1.0.
    EXPECT_EQ (limiter.getFade().getMix(), 1.0);
}

TEST (SaffrelLimiter, DoubleBuffersFollowTheSameAlgorithm)
{
    // Two limiters with the same setup get the same float signals, one as float and one widened to
    // double; their outputs must agree within 1e-6.
    SaffrelLimiter single, wide;
    prepare (single, 48000.0f, 1.0f);
    prepare (wide, 48000.0f, 1.0f);
    auto left = sine (4800, 3.0f, 700.0f, 48000.0f);
    auto right = sine (4800, 0.5f, 300.0f, 48000.0f);
    std::vector<double> wideLeft (left.begin(), left.end()), wideRight (right.begin(), right.end());
    single.processStereo (left.data(), right.data(), 4800);
    wide.processStereoDouble (wideLeft.data(), wideRight.data(), 4800);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (left[i], wideLeft[i], 1e-6) << i;
        ASSERT_NEAR (right[i], wideRight[i], 1e-6) << i;
    }
}
