/*
 * Exercises a noise gate effect through its setters and its mono, stereo and double-precision
 * processing calls. GateSettings holds the knob values, prepare applies them and ends with
 * parametersChanged, and switchTo sets the on switch and then starts the on/off crossfade. The
 * tests check the constructed defaults, a fade length derived from the sample rate, a linear fade
 * between gated and dry signal, and the attack and release coefficients. They also check a strict
 * threshold test against the cubed knob value, one shared gain for stereo, and that double buffers
 * track float ones.
 */
#include "dsp/effects/NoiseGate2.h"
#include "tests/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace EffectTestSignals;

namespace
{
    // Knob values fed to prepare; every knob defaults to 0 and the rate to 44.1 kHz, so each test
    // names only what it needs.
    struct GateSettings
    {
        float rate = 44100.0f;
        float on = 0.0f;
        float threshold = 0.0f;
        float attack = 0.0f;
        float decay = 0.0f;
    };

    // The order the processor uses while preparing.
    void prepare (NoiseGate2& gate, const GateSettings& s)
    {
        gate.setSampleRate (s.rate);
        gate.reset();
        gate.setOn (s.on);
        gate.setThreshold (s.threshold);
        gate.setAttack (s.attack);
        gate.setDecay (s.decay);
        // The setters only store knob values (see SetParameterStoresKnobsAndSwitches), so
        // parametersChanged must come after all four for the threshold and coefficients to match
        // them.
        gate.parametersChanged();
    }

    // setOn alone does not crossfade; startOnOffFade begins the fade, and isOn stays true until a
    // fade to off has finished.
    void switchTo (NoiseGate2& gate, float on)
    {
        gate.setOn (on);
        gate.startOnOffFade();
    }
}

// Before any sample rate is set the fade is 220 samples long and the envelope is fully open at 1;
// indices outside 0..3 read as 0.
TEST (NoiseGate2, ConstructedOffWithNameAndFourZeroParameters)
{
    NoiseGate2 gate;
    EXPECT_STREQ (gate.getName(), "Noise Gate 2");
    EXPECT_FALSE (gate.isOn());
    EXPECT_EQ (gate.getFade().getLength(), 220);
    EXPECT_EQ (gate.getParameters().size(), 4u);
    EXPECT_EQ (gate.getEnvelope(), 1.0);
    EXPECT_EQ (gate.getParameter (-1), 0.0f);
    EXPECT_EQ (gate.getParameter (4), 0.0f);
}

TEST (NoiseGate2, OffLeavesAudioBitIdentical)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 48000.0f, .on = 0.0f, .threshold = 1.0f });
    EXPECT_FALSE (gate.isOn());

    expectUntouched (gate, sine (512, 0.5f, 440.0f, 48000.0f));
}

// The fade length is floor(rate * 0.025): 44100 gives 1102.5, floored to 1102, and 22050 gives
// 551.25, floored to 551.
TEST (NoiseGate2, FadeLengthIsQuarterOfTenthSecondFloored)
{
    struct Case { float rate; int samples; };
    for (auto [rate, samples] : { Case { 44100.0f, 1102 }, Case { 96000.0f, 2400 }, Case { 48000.0f, 1200 },
                                  Case { 22050.0f, 551 }, Case { 192000.0f, 4800 } })
    {
        NoiseGate2 gate;
        gate.setSampleRate (rate);
        EXPECT_EQ (gate.getFade().getLength(), samples) << rate;
    }
}

// A closed gate switched off fades linearly to the dry signal over the fade length
// and stops touching the audio after the block in which the fade reached it.
TEST (NoiseGate2, FadeOutReachesDrySignalAndSwitchesOffAtBlockEnd)
{
    struct Case { float rate; int fadeSamples; };
    for (auto [rate, fadeSamples] : { Case { 44100.0f, 1102 }, Case { 96000.0f, 2400 }, Case { 48000.0f, 1200 } })
    {
        SCOPED_TRACE (rate);
        NoiseGate2 gate;
        prepare (gate, { .rate = rate, .on = 1.0f, .threshold = 1.0f, .decay = 0.0f });
        ASSERT_TRUE (gate.isOn());

        // Below the threshold the 1 ms release closes the gate.
        constexpr int block = 256;
        std::vector<float> buffer (block, 0.5f);
        for (int b = 0; b < 8; ++b)
        {
            std::fill (buffer.begin(), buffer.end(), 0.5f);
            gate.processMono (buffer.data(), block);
        }
        // Eight blocks of 0.5 are 2048 samples below a threshold of 1, and a 1 ms release takes
        // the envelope far under 1e-12.
        EXPECT_LT (std::abs (buffer.back()), 1e-12f);

        switchTo (gate, 0.0f);
        EXPECT_TRUE (gate.isOn());

        int sample = 0;
        // The block that holds the last fade sample, e.g. 1101 / 256 = 4 for 1102 samples; the
        // fade ends at index 77 of that block.
        const int lastFadeBlock = (fadeSamples - 1) / block;
        for (int b = 0; b <= lastFadeBlock; ++b)
        {
            std::fill (buffer.begin(), buffer.end(), 0.5f);
            gate.processMono (buffer.data(), block);
            for (int i = 0; i < block; ++i, ++sample)
            {
                // With the gate closed only the dry share is heard, so sample n carries 0.5 * (n +
                // 1) / fadeSamples: the mix steps before it is applied, reaching 0.5 exactly at n
                // = fadeSamples - 1.
                const float expected = sample < fadeSamples ? 0.5f * (float) (sample + 1) / (float) fadeSamples : 0.5f;
                ASSERT_NEAR (buffer[(size_t) i], expected, 1e-6f) << sample;
            }
            // The switch-off takes effect only at the end of the block in which the fade finished,
            // so isOn is still true after every earlier block.
            EXPECT_EQ (gate.isOn(), b < lastFadeBlock) << b;
        }
        EXPECT_FALSE (gate.getFade().isFading());

        expectUntouched (gate, sine (block, 0.3f, 440.0f, rate));
    }
}

// The envelope restarts at 1 when the gate is switched on, so a loud signal passes
// the whole fade-in unchanged even after the gate had closed on silence before.
TEST (NoiseGate2, SwitchingOnOverLoudSignalDoesNotDip)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 44100.0f, .on = 1.0f, .threshold = 0.1f, .attack = 1.0f, .decay = 0.0f });
    std::vector<float> silence (4096, 0.0f);
    gate.processMono (silence.data(), 4096);
    // 4096 silent samples with a 1 ms release leave the envelope fully closed.
    ASSERT_LT (gate.getEnvelope(), 1e-12);

    switchTo (gate, 0.0f);
    // 2048 samples exceed the 1102-sample fade, so the switch-off completes within this call.
    gate.processMono (silence.data(), 2048);
    ASSERT_FALSE (gate.isOn());

    switchTo (gate, 1.0f);
    ASSERT_TRUE (gate.isOn());
    // Switching on resets the envelope to 1 rather than keeping the closed value from before.
    EXPECT_EQ (gate.getEnvelope(), 1.0);

    // A 100 Hz square wave stays above the threshold throughout.
    std::vector<float> input (2048);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i / 220) % 2 == 0 ? 0.8f : -0.8f;
    auto left = input, right = input;
    // Four 512-sample blocks cover 2048 samples, past the 1102-sample fade, so the mix reaches 1;
    // wet and dry are equal throughout, so the output is bit-identical.
    for (int offset = 0; offset < 2048; offset += 512)
        gate.processStereo (left.data() + offset, right.data() + offset, 512);

    EXPECT_TRUE (bitIdentical (left, input));
    EXPECT_TRUE (bitIdentical (right, input));
    EXPECT_FALSE (gate.getFade().isFading());
    EXPECT_EQ (gate.getFade().getMix(), 1.0);
}

// While the first fade after a reset jumps, the gated signal starts at once.
TEST (NoiseGate2, FirstFadeAfterResetJumps)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 44100.0f, .on = 1.0f, .threshold = 1.0f, .decay = 0.5f });
    ASSERT_TRUE (gate.isOn());
    // The mix is already 1 right after prepare: no fade runs, and the gating applies from the
    // first sample.
    EXPECT_EQ (gate.getFade().getMix(), 1.0);

    std::vector<float> buffer (64, 0.5f);
    gate.processMono (buffer.data(), 64);
    double envelope = 1.0;
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        // The input 0.5 stays below the threshold of 1, so each sample multiplies the envelope by
        // the release coefficient once before it is applied; the first sample is already scaled by
        // that coefficient.
        envelope *= gate.getReleaseCoefficient();
        ASSERT_EQ (buffer[i], (float) envelope * 0.5f) << i;
    }
    EXPECT_FALSE (gate.getFade().isFading());
}

TEST (NoiseGate2, CoefficientsInSinglePrecision)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 48000.0f, .on = 1.0f, .threshold = 0.5f, .attack = 0.0f, .decay = 1.0f });
    // The threshold knob is cubed: 0.5^3 = 0.125.
    EXPECT_EQ (gate.getThreshold(), 0.125);
    EXPECT_NEAR (gate.getAttackCoefficient(), 0.95316, 5e-6);
    // The exact match shows that the coefficient is computed in float and then widened. With
    // attack 0 at 48 kHz it is 10^(-1/48), so the envelope moves by a factor of 10 over 48 samples
    // (1 ms).
    EXPECT_EQ (gate.getAttackCoefficient(), (double) (1.0f / std::pow (10.0f, 1.0f / 48.0f)));
    // 1000 ms at 48 kHz.
    EXPECT_NEAR (gate.getReleaseCoefficient(), std::pow (10.0, -1.0 / 48000.0), 1e-7);

    gate.setAttack (1.0f);
    gate.updateAttackCoefficient();
    // Attack 1 stretches this to 4800 samples (100 ms at 48 kHz); decay runs from 48 samples at 0
    // to 48000 at 1.
    EXPECT_NEAR (gate.getAttackCoefficient(), std::pow (10.0, -1.0 / 4800.0), 1e-7);
    gate.setDecay (0.0f);
    gate.updateReleaseCoefficient();
    EXPECT_NEAR (gate.getReleaseCoefficient(), std::pow (10.0, -1.0 / 48.0), 1e-6);
    gate.setThreshold (0.2f);
    // Each update call recomputes only its own derived value from the stored knob.
    gate.updateThreshold();
    EXPECT_EQ (gate.getThreshold(), (double) (0.2f * 0.2f * 0.2f));
}

// Threshold 0 opens on any non-zero sample; threshold 1 only above full scale.
TEST (NoiseGate2, ThresholdIsStrict)
{
    struct Case { float threshold; float sample; bool opens; };
    // The threshold is compared strictly against the sample's magnitude: with threshold 0 (cube
    // 0), a zero sample does not open but 1e-30 or -1e-6 does; with threshold 1, neither +1 nor -1
    // exceeds it.
    for (auto [threshold, sample, opens] : { Case { 0.0f, 0.0f, false }, Case { 0.0f, 1e-30f, true },
                                             Case { 0.0f, -1e-6f, true }, Case { 1.0f, 1.0f, false },
                                             Case { 1.0f, -1.0f, false }, Case { 1.0f, 1.0001f, true } })
    {
        SCOPED_TRACE (testing::Message() << threshold << " " << sample);
        NoiseGate2 gate;
        prepare (gate, { .rate = 44100.0f, .on = 1.0f, .threshold = threshold, .attack = 0.3f, .decay = 0.0f });

        // Half-closed, so that both branches move the envelope.
        std::vector<float> silence (50, 0.0f);
        // Fifty silent samples with a 1 ms release leave the envelope between 0 and 0.2, so an
        // opening or a closing step each changes it visibly.
        gate.processMono (silence.data(), 50);
        const double before = gate.getEnvelope();
        ASSERT_LT (before, 0.2);

        float value = sample;
        gate.processMono (&value, 1);
        const double a = gate.getAttackCoefficient();
        // Opening is a one-pole rise toward 1, env = (1 - a) + a * env; closing multiplies the
        // envelope by the release coefficient.
        const double expected = opens ? (1.0 - a) + a * before : gate.getReleaseCoefficient() * before;
        EXPECT_EQ (gate.getEnvelope(), expected);
        // The output is the sample times the new envelope, rounded to float.
        EXPECT_EQ (value, (float) expected * sample);
    }
}

// The louder channel drives one gain for both.
TEST (NoiseGate2, StereoDetectsLouderChannel)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 44100.0f, .on = 1.0f, .threshold = 0.5f, .decay = 0.0f });
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    gate.processStereo (left.data(), right.data(), 512);
    // Silence closes the shared envelope first, so only an opening can raise it.
    ASSERT_LT (gate.getEnvelope(), 1e-6);

    // 0.1 alone is below the threshold 0.5^3 = 0.125, while |-0.9| is above it, so only detecting
    // the louder channel opens the gate.
    std::fill (left.begin(), left.end(), 0.1f);
    std::fill (right.begin(), right.end(), -0.9f);
    gate.processStereo (left.data(), right.data(), 512);
    EXPECT_GT (gate.getEnvelope(), 0.99);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_FLOAT_EQ (left[i] / 0.1f, right[i] / -0.9f) << i;
}

// Reversing a running fade continues from the current mix over the whole length.
TEST (NoiseGate2, SwitchDuringFadeRestartsFromCurrentMix)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 44100.0f, .on = 0.0f });
    switchTo (gate, 1.0f);

    std::vector<float> buffer (300, 0.25f);
    gate.processMono (buffer.data(), 300);
    const double reached = gate.getFade().getMix();
    // After 300 of 1102 steps the mix is 300 / 1102, about 0.272.
    EXPECT_NEAR (reached, 300.0 / 1102.0, 1e-12);

    switchTo (gate, 0.0f);
    gate.processMono (buffer.data(), 1);
    // Reversing steps down by reached / 1102 per sample, so getting from the current mix to 0
    // again takes the full 1102 samples.
    EXPECT_NEAR (gate.getFade().getMix(), reached - reached / 1102.0, 1e-12);

    // Chunks of 300, 300, 300 and 201 make up the remaining 1101 samples, so the fade ends exactly
    // at 0.
    for (int done = 1; done < 1102; done += 300)
        gate.processMono (buffer.data(), std::min (300, 1102 - done));
    EXPECT_EQ (gate.getFade().getMix(), 0.0);
    EXPECT_FALSE (gate.isOn());
}

TEST (NoiseGate2, SetParameterStoresKnobsAndSwitches)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 44100.0f, .threshold = 0.5f });
    gate.setParameter (1, 1.0f);
    gate.setParameter (2, 0.25f);
    gate.setParameter (3, 0.75f);
    gate.setParameter (4, 0.9f);
    // Indices 4 and -1 are ignored; the first test shows they read back as 0.
    gate.setParameter (-1, 0.9f);
    EXPECT_EQ (gate.getParameter (1), 1.0f);
    EXPECT_EQ (gate.getParameter (2), 0.25f);
    EXPECT_EQ (gate.getParameter (3), 0.75f);
    // Stored only: the threshold follows with its update.
    EXPECT_EQ (gate.getThreshold(), 0.125);

    // Index 0 is the on switch, which acts at once, unlike the three knobs.
    gate.setParameter (0, 1.0f);
    EXPECT_TRUE (gate.isOn());
    EXPECT_EQ (gate.getParameter (0), 1.0f);
    gate.parametersChanged();
    // The stored threshold knob of 1 becomes 1^3 = 1.
    EXPECT_EQ (gate.getThreshold(), 1.0);
}

// Below 40 Hz the fade has no length: switching is immediate and stays finite.
TEST (NoiseGate2, ZeroFadeLengthSwitchesAtOnce)
{
    NoiseGate2 gate;
    prepare (gate, { .rate = 20.0f, .on = 0.0f, .threshold = 1.0f });
    // 20 * 0.025 = 0.5 floors to 0 samples; 40 Hz is the lowest rate that gives a length of 1.
    ASSERT_EQ (gate.getFade().getLength(), 0);

    switchTo (gate, 1.0f);
    EXPECT_TRUE (gate.isOn());
    std::vector<float> buffer (16, 0.5f);
    gate.processMono (buffer.data(), 16);
    for (float v : buffer)
        ASSERT_TRUE (std::isfinite (v));
    // The gate closes on 0.5 against a threshold of 1, so the last sample has dropped below the
    // input.
    EXPECT_LT (buffer.back(), 0.5f);

    switchTo (gate, 0.0f);
    EXPECT_FALSE (gate.isOn());
    std::vector<float> dry (16, 0.5f);
    gate.processMono (dry.data(), 16);
    // With no fade, switching off leaves the next block bit-identical.
    EXPECT_TRUE (bitIdentical (dry, std::vector<float> (16, 0.5f)));
}

TEST (NoiseGate2, DoubleBuffersFollowTheSameAlgorithm)
{
    NoiseGate2 single, wide;
    const GateSettings settings { .rate = 44100.0f, .on = 0.0f, .threshold = 0.3f, .attack = 0.2f, .decay = 0.1f };
    prepare (single, settings);
    prepare (wide, settings);
    switchTo (single, 1.0f);
    switchTo (wide, 1.0f);

    // A 30 Hz sine of 0.6 crosses the threshold 0.3^3 = 0.027 repeatedly, so both envelope
    // branches and the fade-in run.
    const auto input = sine (2000, 0.6f, 30.0f, 44100.0f);
    auto left = input, right = input;
    std::vector<double> wideLeft (input.begin(), input.end()), wideRight (input.begin(), input.end());
    // The right channel is an inverted half-level copy, the same in both precisions.
    for (auto& v : right) v *= -0.5f;
    for (auto& v : wideRight) v *= -0.5;
    single.processStereo (left.data(), right.data(), 2000);
    wide.processStereoDouble (wideLeft.data(), wideRight.data(), 2000);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (left[i], wideLeft[i], 1e-6) << i;
        ASSERT_NEAR (right[i], wideRight[i], 1e-6) << i;
    }
}
