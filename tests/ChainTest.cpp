/*
 * Tests the whole processor chain through ChainHarness, which applies a bus layout, prepares and
 * then feeds blocks the way a host does. Each test sets parameters with setParameter, then
 * prepares, then processes, and some tests depend on that order, such as a value set before
 * preparing versus one set after it. amplifierOff switches off the amplifier, the effects and both
 * cabinet slots, so the chain reduces to gains whose product can be checked with exact numbers.
 * The tests cover passthrough with the power off, metering, input routing, gain ramps,
 * clip-indicator timing, the limiter, the gate, tremolo, amplifier model crossfades and
 * independence from block size.
 */
#include "tests/ChainHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

namespace
{
// With the amplifier off, the chain's gains multiply to one at the defaults:
// input 2 x 0.5, the gate stage's 2, output 0.5.
void amplifierOff (CorvantaSaffrelAudioProcessor& p)
{
    // Only these four switches change; the gate, limiter and volume parameters keep their
    // defaults, which the unity-gain arithmetic above relies on.
    p.setParameter (ampOn, 0.0f);
    p.setParameter (fxOn, 0.0f);
    p.setParameter (cabOn1, 0.0f);
    p.setParameter (cabOn2, 0.0f);
}
}

TEST (Chain, PowerSwitchOffPassesAudioAndCopiesASingleInput)
{
    ChainHarness h (1, 2);
    // With bypass at 0 the chain is powered off, and the output must equal the input sample for
    // sample, with the single input copied to both outputs.
    h.processor.setParameter (bypass, 0.0f);
    h.prepare (44100.0, 441);
    std::vector<float> in (441);
    for (int i = 0; i < 441; ++i)
        in[(size_t) i] = std::sin (0.1f * (float) i) * 1.7f;

    const auto out = h.process (in);
    EXPECT_EQ (out[0], in);
    EXPECT_EQ (out[1], in);
}

TEST (Chain, MeterHalvesEveryHalfSecondAlsoWhilePoweredOff)
{
    // A power value of 1 keeps the chain running and 0 switches it off; the meter must decay the
    // same way in both cases.
    for (float power : { 1.0f, 0.0f })
    {
        ChainHarness h (1, 1);
        amplifierOff (h.processor);
        h.prepare (48000.0, 480);
        h.process (ChainHarness::constant (480, 0.0f));
        auto impulse = ChainHarness::constant (480, 0.0f);
        // The impulse sits in the block's last sample, so the meter reads exactly 0.8 with no
        // decay applied after it within the block.
        impulse[479] = 0.8f;
        h.process (impulse);
        EXPECT_FLOAT_EQ (h.processor.getInputMeterLevel(), 0.8f);

        h.processor.setParameter (bypass, power);
        // 50 blocks of 480 samples at 48 kHz make 24000 samples, half a second, so 0.8 should
        // halve to 0.4.
        for (int b = 0; b < 50; ++b)
            h.process (ChainHarness::constant (480, 0.0f));
        // single-precision decay factor, applied 24000 times
        EXPECT_NEAR (h.processor.getInputMeterLevel(), 0.4f, 1.0e-3f) << power;
    }
}

TEST (Chain, InputModes)
{
    struct Case { float mode; int ins; float expectLeft; float expectRight; };
    // Left input 0.25, right input 0.5 (when there is one); stereo output.
    const Case cases[] {
        { 0.0f, 2, 0.25f, 0.25f },            // Input L, mono path copied to R at the end
        { 0.2f, 2, 0.5f, 0.5f },              // Input R
        { 0.2f, 1, 0.0f, 0.0f },              // Input R of a single input: silence
        { 0.5f, 2, 0.375f, 0.375f },          // Sum L + R
        { 0.5f, 1, 0.25f, 0.25f },            // Sum of a single input: unchanged
        { 1.0f, 2, 0.25f, 0.5f },             // Stereo
        { 1.0f, 1, 0.25f, 0.25f },            // Stereo with a single input runs mono
    };

    for (const auto& c : cases)
    {
        ChainHarness h (c.ins, 2);
        amplifierOff (h.processor);
        // inChannel is a normalised choice: 0 is left, 0.2 right, 0.5 sum and 1 stereo, as the
        // cases list.
        h.processor.setParameter (inChannel, c.mode);
        h.prepare (44100.0, 64);
        const auto out = h.process (ChainHarness::constant (64, 0.25f), c.ins > 1 ? ChainHarness::constant (64, 0.5f) : std::vector<float> {});
        // With unity overall gain the sum mode averages, so (0.25 + 0.5) / 2 = 0.375; with a
        // single input the missing right side does not halve the left.
        EXPECT_FLOAT_EQ (out[0][63], c.expectLeft) << c.mode << " " << c.ins;
        EXPECT_FLOAT_EQ (out[1][63], c.expectRight) << c.mode << " " << c.ins;
    }
}

TEST (Chain, GainGlidesReachTheirTargetsAfterTheRampLength)
{
    ChainHarness h (1, 1);
    amplifierOff (h.processor);
    h.prepare (44100.0, 1024);

    h.processor.setParameter (inputVol, 1.0f);     // input gain 1 -> 2 over 2048 samples
    const auto first = h.process (ChainHarness::constant (1024, 0.25f));
    const auto second = h.process (ChainHarness::constant (1024, 0.25f));
    // The first sample already carries one ramp step, 0.25 × (1 + 1/2048), while the other gains
    // still multiply to one.
    EXPECT_NEAR (first[0][0], 0.25f * (1.0f + 1.0f / 2048.0f), 1.0e-6f);
    // After 1024 of the 2048 steps the input gain is halfway at 1.5, which gives 0.375.
    EXPECT_NEAR (first[0][1023], 0.25f * 1.5f, 1.0e-5f);
    EXPECT_NEAR (second[0][1023], 0.5f, 1.0e-5f);
    // A short block after the ramp must repeat the final value, showing the gain holds at its
    // target.
    EXPECT_FLOAT_EQ (h.process (ChainHarness::constant (16, 0.25f))[0][15], second[0][1023]);

    h.processor.setParameter (outputVol, 0.0f);    // output gain 0.5 -> 0
    h.process (ChainHarness::constant (1024, 0.25f));
    // Together with the previous block this covers the 2048-sample ramp, so the output reaches 0.
    const auto faded = h.process (ChainHarness::constant (1024, 0.25f));
    EXPECT_NEAR (faded[0][1023], 0.0f, 1.0e-6f);
}

TEST (Chain, SingleInputTwoOutputsKeepsRightSilentUntilTheEnd)
{
    ChainHarness h (1, 2);
    amplifierOff (h.processor);
    h.processor.setParameter (outputVol, 1.0f);
    h.prepare (44100.0, 32);
    // Whatever the host leaves in the second channel is replaced by the left signal.
    const auto out = h.process (ChainHarness::constant (32, 0.3f), ChainHarness::constant (32, 0.9f));
    EXPECT_EQ (out[0], out[1]);
    // At outputVol 1 the output gain is 1 instead of the default 0.5, so the chain gain is 2 and
    // 0.3 becomes 0.6.
    EXPECT_FLOAT_EQ (out[0][0], 0.6f);
}

TEST (Chain, StereoCabinetMakesTheMonoPathStereoEvenWithBothSlotsOff)
{
    ChainHarness h (1, 2);
    amplifierOff (h.processor);
    // cabIrType 1 is the stereo cabinet; with both slots off it still turns the mono path into two
    // channels.
    h.processor.setParameter (cabIrType, 1.0f);
    h.processor.setParameter (outputVol, 1.0f);
    h.prepare (44100.0, 32);
    const auto out = h.process (ChainHarness::constant (32, 0.2f));
    // R := L before the cabinet, so the output gain reaches both channels.
    EXPECT_FLOAT_EQ (out[0][31], 0.4f);
    // 0.2 × 2 = 0.4 on the copied channel as well.
    EXPECT_FLOAT_EQ (out[1][31], 0.4f);
}

TEST (Chain, ClipIndicatorLastsOneSecondWhateverTheHostBlockSize)
{
    // Prepared for 512-sample blocks; hosts send smaller and larger ones too.
    for (int block : { 16, 441, 512, 4096 })
    {
        ChainHarness h (1, 1);
        amplifierOff (h.processor);
        h.prepare (44100.0, 512);

        // 1.5 is above full scale and lights the indicator in the first block.
        h.process (ChainHarness::constant (block, 1.5f));
        EXPECT_EQ (h.processor.getClipLedLevel(), 1.0f) << block;
        int litSamples = block;
        // This counts the samples while the indicator is lit; the three-second cap ends the loop
        // if it never goes dark.
        while (litSamples < 3 * 44100)
        {
            h.process (ChainHarness::constant (block, 0.1f));
            if (h.processor.getClipLedLevel() == 0.0f)
                break;
            litSamples += block;
        }
        // Lit until the block in which a second has passed, give or take the
        // rounding of the time summed block by block.
        EXPECT_GE (litSamples, 44100 - block) << block;
        EXPECT_LE (litSamples, 44100 + 2 * block) << block;
    }
}

TEST (Chain, ClipIndicatorIsDarkWhileTheLimiterIsOn)
{
    ChainHarness h (1, 1);
    amplifierOff (h.processor);
    h.prepare (44100.0, 441);   // 10 ms blocks

    // A clip followed by the limiter: dark, and the timer stands still.
    h.process (ChainHarness::constant (441, 1.5f));
    h.processor.setParameter (limiterOn, 1.0f);
    // 150 blocks of 10 ms make 1.5 s, longer than the one-second hold, yet the frozen timer must
    // stay below 0.05 s.
    for (int b = 0; b < 150; ++b)
        h.process (ChainHarness::constant (441, 0.1f));
    EXPECT_EQ (h.processor.getClipLedLevel(), 0.0f);
    const float frozen = h.processor.getClipTimer();
    EXPECT_LT (frozen, 0.05f);

    h.processor.setParameter (limiterOn, 0.0f);
    h.process (ChainHarness::constant (441, 0.1f));
    // With the limiter off the stalled timer resumes, so the earlier clip lights the indicator
    // again.
    EXPECT_EQ (h.processor.getClipLedLevel(), 1.0f);
}

TEST (Chain, BlocksLongerThanTheScratchBuffersRunInPieces)
{
    ChainHarness h (2, 2);
    amplifierOff (h.processor);
    h.processor.setParameter (inChannel, 1.0f);
    h.prepare (44100.0, 512);   // scratch buffers of 16384 samples
    // 40000 samples need three pieces of at most 16384 samples each.
    std::vector<float> left (40000), right (40000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.5f * std::sin (0.01f * (float) i);
        right[i] = 0.25f * std::cos (0.02f * (float) i);
    }
    const auto out = h.process (left, right);
    // At unity gain the output matches exactly, showing that the pieces join with no gap or
    // overlap.
    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);
}

TEST (Chain, SilenceInSilenceOut)
{
    ChainHarness h (2, 2);
    h.processor.setParameter (inChannel, 1.0f);
    // hiq 0 and 1 run the chain at the host rate and at twice that rate; the harness is prepared
    // again for each setting, and every output sample must be an exact zero.
    for (float q : { 0.0f, 1.0f })
    {
        h.processor.setParameter (hiq, q);
        h.prepare (48000.0, 256);
        for (int b = 0; b < 20; ++b)
        {
            const auto out = h.process (ChainHarness::constant (256, 0.0f), ChainHarness::constant (256, 0.0f));
            for (const auto& channel : out)
                for (float s : channel)
                    ASSERT_EQ (s, 0.0f);
        }
    }
}

TEST (Chain, LimiterSwitchFromAnotherThreadTakesEffectAtTheNextBlock)
{
    ChainHarness h (1, 1);
    amplifierOff (h.processor);
    h.processor.setParameter (outputVol, 1.0f);
    h.prepare (44100.0, 512);
    EXPECT_FALSE (h.processor.getLimiter().isOn());

    // Several requests before a block: the last one wins.
    std::thread automation ([&] {
        h.processor.setParameter (limiterOn, 1.0f);
        h.processor.setParameter (limiterOn, 0.0f);
        h.processor.setParameter (limiterOn, 1.0f);
    });
    automation.join();
    // The requests are not applied before a block runs, so the limiter still reads off.
    EXPECT_FALSE (h.processor.getLimiter().isOn());

    std::vector<float> sine (512);
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < 512; ++i)
            sine[(size_t) i] = std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) (b * 512 + i) / 44100.0f);
        const auto out = h.process (sine);   // 2 x gain in the chain: peaks of 2
        EXPECT_TRUE (h.processor.getLimiter().isOn());
        if (b > 30)
            for (float s : out[0])
                peak = std::max (peak, std::abs (s));
    }
    // After 30 blocks the limiter has settled, holding peaks of 2 just below 1.
    EXPECT_LT (peak, 1.0f);
    EXPECT_GT (peak, 0.95f);
}

TEST (Chain, GateClosesOnQuietInputAndFollowsItsParameters)
{
    ChainHarness h (1, 1);
    amplifierOff (h.processor);
    h.processor.setParameter (gateOn, 1.0f);
    h.processor.setParameter (gateThr, 0.5f);   // threshold 0.125
    h.prepare (48000.0, 480);
    // The gate parameters reach the gate during preparation, before any block is processed.
    EXPECT_TRUE (h.processor.getNoiseGate().isOn());
    EXPECT_DOUBLE_EQ (h.processor.getNoiseGate().getThreshold(), 0.125);

    std::vector<float> quiet (480);
    for (int i = 0; i < 480; ++i)
        quiet[(size_t) i] = 0.01f * std::sin (0.2f * (float) i);
    std::vector<float> out;
    // 100 blocks of 10 ms give the gate one second to close on the quiet sine.
    for (int b = 0; b < 100; ++b)
        out = h.process (quiet)[0];
    float peak = 0.0f;
    for (float s : out)
        peak = std::max (peak, std::abs (s));
    EXPECT_LT (peak, 0.001f);

    h.processor.setParameter (gateThr, 0.25f);
    // One block must run before the new threshold reaches the gate.
    h.process (quiet);
    // The threshold is the parameter cubed: 0.25³ ≈ 0.0156 here, and 0.5³ = 0.125 agrees with the
    // setting above.
    EXPECT_NEAR (h.processor.getNoiseGate().getThreshold(), 0.25 * 0.25 * 0.25, 1.0e-9);
}

TEST (Chain, TremoloAndSpringRunOnlyWhileTheEffectsSwitchIsExactlyOne)
{
    for (float fx : { 0.5f, 1.0f })
    {
        ChainHarness h (1, 1);
        amplifierOff (h.processor);
        // 0.5 lies between off and on; only exactly 1 must enable the tremolo and the spring.
        h.processor.setParameter (fxOn, fx);
        h.processor.setParameter (fxDepth, 1.0f);
        // A reverb mix of 0 leaves the tremolo alone in the output.
        h.processor.setParameter (fxReverb, 0.0f);
        h.processor.setParameter (fxSpeed, 1.0f);
        h.prepare (44100.0, 4410);
        float lowest = 1.0f;
        for (int b = 0; b < 10; ++b)
        {
            const auto out = h.process (ChainHarness::constant (4410, 0.25f));
            for (float s : out[0])
                lowest = std::min (lowest, s);
        }
        if (fx == 1.0f)
            EXPECT_LT (lowest, 0.01f);      // full depth reaches gain 0
        else
            EXPECT_FLOAT_EQ (lowest, 0.25f);
    }
}

// A value set between the preparation and the first block reaches its module
// even when it equals the one the parameter held before the preparation: the
// reverb turned down before preparing and up again plays as if never touched.
TEST (Chain, AValueSetBackAfterThePreparationIsHeard)
{
    const auto render = [] (bool turnedDownFirst)
    {
        ChainHarness h (1, 1);
        // The default is read first so that both renders set the same value back after preparing.
        const float mix = h.processor.getParameter (fxReverb);
        if (turnedDownFirst)
            h.processor.setParameter (fxReverb, 0.0f);
        h.prepare (48000.0, 512);
        h.processor.setParameter (fxReverb, mix);
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            auto input = ChainHarness::constant (512, 0.0f);
            if (b == 0)
                input[0] = 0.5f;
            const auto block = h.process (input);
            out.insert (out.end(), block[0].begin(), block[0].end());
        }
        return out;
    };
    // The two renders must match sample for sample.
    EXPECT_EQ (render (true), render (false));
}

TEST (Chain, ModelSwitchCrossfadesOver25MsAndSwitchesAtTheEndOfTheBlock)
{
    ChainHarness h (1, 1);
    h.processor.setParameter (fxOn, 0.0f);
    h.prepare (44100.0, 256);
    EXPECT_EQ (h.processor.getCurrentAmp(), (AmpModelId { 2, 0 }));   // type C, Clean

    std::vector<float> in (256);
    for (int i = 0; i < 256; ++i)
        in[(size_t) i] = 0.2f * std::sin (0.07f * (float) i);
    h.process (in);

    // Channel 1 of the default type is model {2, 1}, which the loop below expects once the fade
    // ends.
    h.processor.setParameter (ampChannel, 1.0f);
    // 1102 samples of fade: blocks 1 to 4 fade, the fifth reaches 0 and ends it.
    for (int block = 1; block <= 5; ++block)
    {
        h.process (in);
        const bool last = block == 5;
        EXPECT_EQ (h.processor.isAmpFading(), ! last) << block;
        EXPECT_EQ (h.processor.getCurrentAmp(), last ? (AmpModelId { 2, 1 }) : (AmpModelId { 2, 0 })) << block;
        if (! last)
            EXPECT_NEAR (h.processor.getAmpFadeGain(), 1.0f - 256.0f * (float) block / 1102.0f, 1.0e-4f);
    }
    // Once the fade has ended, the incoming model equals the new current one.
    EXPECT_EQ (h.processor.getIncomingAmp(), (AmpModelId { 2, 1 }));
}

TEST (Chain, AmplifierSwitchAtHalfSelectsAModelThatPassesTheSignal)
{
    std::vector<float> in (512);
    for (int i = 0; i < 512; ++i)
        in[(size_t) i] = 0.2f * std::sin (0.03f * (float) i);

    // At the host rate only: twice the rate still runs the oversampling filters.
    for (float q : { 0.0f })
    {
        ChainHarness h (1, 1);
        for (int off : { (int) fxOn, (int) cabOn1, (int) cabOn2 })
            h.processor.setParameter (off, 0.0f);
        // An ampOn of 0.5 is not 0, so a model stays selected; with the cabinets and effects off,
        // that model must pass the sine unchanged.
        h.processor.setParameter (ampOn, 0.5f);
        h.processor.setParameter (hiq, q);
        h.prepare (48000.0, 512);
        EXPECT_EQ (h.processor.getCurrentAmp(), (AmpModelId { 2, 0 }));
        const auto out = h.process (in);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out[0][(size_t) i], in[(size_t) i]) << q << " " << i;
    }
}

TEST (Chain, TarqModelShapesTheSignalAtOnceAndTwiceTheRate)
{
    std::vector<float> in (480);
    for (int i = 0; i < 480; ++i)
        in[(size_t) i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f);

    std::vector<std::vector<float>> outputs;
    for (float q : { 0.0f, 1.0f })
    {
        ChainHarness h (1, 1);
        for (int off : { (int) fxOn, (int) cabOn1, (int) cabOn2 })
            h.processor.setParameter (off, 0.0f);
        // Channel 1 of the default type selects model {2, 1}, the same model the fade test
        // switches to.
        h.processor.setParameter (ampChannel, 1.0f);
        h.processor.setParameter (hiq, q);
        h.prepare (48000.0, 480);
        std::vector<float> out;
        // Twenty blocks let the chain settle; only the last block is measured.
        for (int b = 0; b < 20; ++b)
            out = h.process (in)[0];
        double energy = 0.0, difference = 0.0;
        for (int i = 0; i < 480; ++i)
        {
            ASSERT_TRUE (std::isfinite (out[(size_t) i]));
            energy += (double) out[(size_t) i] * out[(size_t) i];
            difference += std::abs (out[(size_t) i] - in[(size_t) i]);
        }
        EXPECT_GT (energy, 1.0e-4) << q;
        EXPECT_GT (difference, 1.0) << q;   // the model changed the signal
        outputs.push_back (out);
    }
    // The two rates must give different samples, showing that the twice-rate path really runs.
    EXPECT_NE (outputs[0], outputs[1]);
}

TEST (Chain, EverySwitchBetweenTheSixModelsFadesToTheNewModel)
{
    ChainHarness h (2, 2);
    for (int off : { (int) fxOn, (int) cabOn1, (int) cabOn2 })
        h.processor.setParameter (off, 0.0f);
    h.processor.setParameter (inChannel, 1.0f);
    h.prepare (48000.0, 512);

    std::vector<float> left (512), right (512);
    // Three type values and two channel values give six models; each ordered pair of different
    // models is run, 30 switches in all.
    const std::pair<float, float> models[] { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.5f, 0.0f },
                                             { 0.5f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f } };
    int block = 0;
    for (const auto& from : models)
        for (const auto& to : models)
        {
            if (from == to)
                continue;
            for (const auto& [type, channel] : { from, to })
            {
                h.processor.setParameter (ampType, type);
                h.processor.setParameter (ampChannel, channel);
                // Four blocks of 512 make 2048 samples, more than the 1200-sample fade of 25 ms at
                // 48 kHz, so each fade has finished before the check.
                for (int b = 0; b < 4; ++b, ++block)
                {
                    for (int i = 0; i < 512; ++i)
                    {
                        left[(size_t) i] = 0.3f * std::sin (0.02f * (float) (block * 512 + i));
                        right[(size_t) i] = 0.3f * std::sin (0.03f * (float) (block * 512 + i));
                    }
                    const auto out = h.process (left, right);
                    for (const auto& c : out)
                        for (float s : c)
                            ASSERT_TRUE (std::isfinite (s));
                }
                // Type values 0, 0.5 and 1 map to index ceil(2·type) = 0, 1 and 2; the channel
                // value is used directly as the index.
                const AmpModelId expected { (std::int16_t) std::ceil (2.0f * type), (std::int16_t) channel };
                EXPECT_EQ (h.processor.getCurrentAmp(), expected);
                EXPECT_FALSE (h.processor.isAmpFading());
            }
        }
}

// Hosts send blocks of any size up to the one they prepared with. With the whole
// chain running (twice-rate amplifier, gate, tremolo, reverb, stereo cabinet and
// limiter), random sizes from 1 to 4096 give the same samples as fixed blocks.
TEST (Chain, RandomBlockSizesRenderLikeFixedBlocks)
{
    constexpr int length = 3 * 44100;
    std::vector<float> left (length), right (length);
    for (int i = 0; i < length; ++i)
    {
        // The envelope restarts every 30000 samples, so loud onsets recur across the three
        // seconds.
        const float envelope = std::exp (-0.00005f * (float) (i % 30000));
        left[(size_t) i] = 0.8f * envelope * std::sin (0.031f * (float) i);
        right[(size_t) i] = 0.7f * envelope * std::sin (0.023f * (float) i + 1.0f);
    }

    const auto render = [&] (auto nextBlockSize)
    {
        ChainHarness h (2, 2);
        for (auto [index, value] : { std::pair { hiq, 1.0f }, { ampGain, 0.8f }, { gateOn, 1.0f }, { gateThr, 0.2f },
                                     { fxDepth, 0.7f }, { fxSpeed, 0.4f }, { fxReverb, 0.6f }, { cabIrType, 1.0f },
                                     { inChannel, 1.0f }, { outputVol, 1.0f }, { limiterOn, 1.0f } })
            h.processor.setParameter (index, value);
        // The chain is prepared for 4096, the largest size the random draw can return.
        h.prepare (44100.0, 4096);

        std::vector<float> outLeft, outRight;
        for (int start = 0; start < length;)
        {
            // The final block is cut to the samples that remain.
            const int n = std::min (nextBlockSize(), length - start);
            const auto out = h.process ({ left.begin() + start, left.begin() + start + n },
                                        { right.begin() + start, right.begin() + start + n });
            outLeft.insert (outLeft.end(), out[0].begin(), out[0].end());
            outRight.insert (outRight.end(), out[1].begin(), out[1].end());
            start += n;
        }
        return std::pair { outLeft, outRight };
    };

    // A fixed seed gives the same sequence of block sizes on every run.
    std::mt19937 random (2024);
    std::uniform_int_distribution<int> size (1, 4096);
    const auto fixed = render ([] { return 512; });
    const auto varied = render ([&] { return size (random); });
    ASSERT_EQ (fixed.first.size(), (size_t) length);
    float peak = 0.0f;
    for (float s : fixed.first)
        peak = std::max (peak, std::abs (s));
    ASSERT_GT (peak, 0.1f);   // the chain passes signal, not silence
    // Block boundaries must not change a single sample in either channel.
    EXPECT_TRUE (fixed.first == varied.first);
    EXPECT_TRUE (fixed.second == varied.second);
}
