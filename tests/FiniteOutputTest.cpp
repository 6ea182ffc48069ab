/*
 * Checks that the chain's output stays finite and sensible. A last guard turns non-finite samples
 * into zero and leaves every other bit pattern alone. Impulse responses far too loud are refused,
 * and their stage stays silent. An unusable sample rate gives silence until the next valid
 * preparation. Resampling a response already at the processing rate changes nothing. The chain
 * tests set parameters and the response path before `prepare`, then compare what `render` collects
 * per channel.
 */
#include "dsp/common/SampleBounds.h"
#include "tests/ChainHarness.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace WavTestFiles;

namespace
{
// Used both for each `prepare` and as the length of every rendered block.
constexpr int blockSize = 512;

bool allFinite (const std::vector<float>& v)
{
    // `isfinite` rejects NaN and both infinities; an empty vector passes.
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

bool allZero (const std::vector<float>& v)
{
    // `-0.0f == 0.0f` holds, so a sign-flipped zero still counts as silence.
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

float peakOf (const std::vector<float>& v)
{
    // A NaN sample leaves the peak unchanged, because `std::max` keeps its first argument when the
    // comparison with NaN is false.
    float peak = 0.0f;
    for (float x : v)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// Blocks of loud noise in both channels, the output of each appended per channel.
std::vector<std::vector<float>> render (ChainHarness& h, int blocks, unsigned seed)
{
    std::vector<std::vector<float>> out ((std::size_t) h.numOutputs);
    for (int b = 0; b < blocks; ++b)
    {
        // Each block and channel gets its own seed, so the noise differs but repeats exactly for
        // equal seeds; with seed 40, block 3 uses 43 on the left and 1043 on the right.
        const auto block = h.process (uniformNoise<float> (blockSize, seed + (unsigned) b, 0.9f),
                                      uniformNoise<float> (blockSize, seed + 1000 + (unsigned) b, 0.9f));
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].end());
    }
    return out;
}
}

TEST (FiniteOutput, TheLastGuardZeroesWhatIsNotFiniteAndKeepsEveryOtherBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    // A NaN with the sign bit set, so the guard is tested on more than one NaN pattern.
    const float negativeNaN = std::bit_cast<float> (0xffc00001u);
    std::vector<float> samples { std::numeric_limits<float>::quiet_NaN(), negativeNaN, inf, -inf,
                                 largest, -largest, 1.0e38f, -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::min(), 0.25f };
    const std::vector<float> expected { 0.0f, 0.0f, 0.0f, 0.0f,
                                        largest, -largest, 1.0e38f, -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(),
                                        -std::numeric_limits<float>::min(), 0.25f };

    zeroSamplesThatAreNotFinite (samples.data(), (int) samples.size());
    // Comparing bit patterns tells `-0.0f` from `0.0f`, which `==` cannot do.
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (samples[i]), std::bit_cast<std::uint32_t> (expected[i])) << "sample " << i;
}

TEST (FiniteOutput, ResponsesBeyond120DbfsAreRefusedAndTheirStageIsSilent)
{
    auto sensible = uniformNoise<float> (3000, 3, 1.0f);
    // A decaying response: by the last frame the factor is exp(-6), about 0.0025.
    for (std::size_t j = 0; j < sensible.size(); ++j)
        sensible[j] *= std::exp (-0.002f * (float) j);
    auto scaled = sensible;
    for (auto& x : scaled)
        x *= 1.0e30f;

    const TempWav huge (floatWav (std::vector<float> (64, 1.0e38f), 1, 44100));
    // 64 four-byte samples are 256 bytes, plus a 44-byte header, so the file holds the values
    // unclipped.
    ASSERT_EQ (huge.getFile().getSize(), 300);
    const TempWav loud (floatWav (scaled, 1, 44100));
    const TempWav fine (floatWav (sensible, 1, 44100));

    for (float limiter : { 0.0f, 1.0f })
        for (float cabinet : { 0.0f, 1.0f })
        {
            SCOPED_TRACE ("limiter " + juce::String (limiter) + ", cabinet " + juce::String (cabinet));
            for (const auto* file : { &huge, &loud })
            {
                ChainHarness h (2, 2);
                h.processor.setParameter (limiterOn, limiter);
                h.processor.setParameter (cabOn1, cabinet);
                h.processor.setIrPath (file->getPath());
                // The refusal must hold whichever limiter and cabinet settings apply.
                EXPECT_FALSE (h.processor.isUsableIrFile (file->getPath()));
                h.prepare (44100.0, blockSize);
                // The response is the chain's last convolution: nothing reaches the
                // output but the limiter's own 1e-20 that keeps it off denormals.
                for (const auto& channel : render (h, 20, 40))
                    if (limiter == 0.0f)
                        EXPECT_TRUE (allZero (channel));
                    else
                        EXPECT_LE (peakOf (channel), 1.0e-19f);
            }

            // The same response at a sensible level plays.
            ChainHarness h (2, 2);
            // The same settings as the refused files, so only the response's level differs.
            h.processor.setParameter (limiterOn, limiter);
            h.processor.setParameter (cabOn1, cabinet);
            h.processor.setIrPath (fine.getPath());
            EXPECT_TRUE (h.processor.isUsableIrFile (fine.getPath()));
            h.prepare (44100.0, blockSize);
            for (const auto& channel : render (h, 20, 40))
            {
                EXPECT_TRUE (allFinite (channel));
                // Not all zero proves the response actually plays, not just that nothing broke.
                EXPECT_FALSE (allZero (channel));
            }
        }
}

TEST (FiniteOutput, AnUnusableRateIsSilentAndTheNextValidPreparationSoundsAsAlways)
{
    // The spring's lines carry something of one preparation into the next, so the
    // reference is prepared twice as well: first at the rate that an unusable
    // one stands for.
    ChainHarness reference (2, 2);
    // Both preparations are needed because state carries over from one to the next.
    reference.prepare (SignalChain::defaultSampleRateHz, blockSize);
    reference.prepare (48000.0, blockSize);
    const auto expected = render (reference, 20, 7);
    ASSERT_FALSE (allZero (expected[0]));

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Zero, signed zero, NaN, negative and infinite rates must all be treated as unusable.
    for (double rate : { 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), -48000.0, inf, -inf })
    {
        SCOPED_TRACE (rate);
        ChainHarness h (2, 2);
        h.prepare (rate, blockSize);
        EXPECT_FALSE (h.processor.getChain().isSampleRateUsable());
        for (const auto& channel : render (h, 20, 7))
            EXPECT_TRUE (allZero (channel));
        // Even the input meter reads nothing while the rate is unusable.
        EXPECT_FLOAT_EQ (h.processor.getInputMeterLevel(), 0.0f);

        h.prepare (48000.0, blockSize);
        // Exact equality with a reference prepared the same two ways shows that the unusable
        // preparation left no trace.
        EXPECT_EQ (render (h, 20, 7), expected);
    }
}

TEST (FiniteOutput, AtEqualRatesResamplingChangesNoRenderedBit)
{
    // One and two frames: with the resampler's filter they played 8.9 dB quieter
    // and 0.7 dB louder.
    for (const auto& response : { std::vector<float> { 0.5f }, std::vector<float> { 0.5f, -0.25f },
                                  uniformNoise<float> (3000, 5, 0.5f) })
        for (int rate : { 44100, 96000 })
        {
            SCOPED_TRACE (juce::String ((int) response.size()) + " frames at " + juce::String (rate));
            // The file's rate equals the processing rate, so resampling on and off must render the
            // same bits.
            const TempWav file (floatWav (response, 1, (std::uint32_t) rate));
            std::vector<std::vector<float>> renders;
            for (float resample : { 0.0f, 1.0f })
            {
                ChainHarness h (1, 2);
                h.processor.setParameter (autoResample, resample);
                h.processor.setIrPath (file.getPath());
                h.prepare (rate, blockSize);
                const auto out = render (h, 10, 21);
                // A silent render would match trivially, so each render must carry sound.
                ASSERT_FALSE (allZero (out[0]));
                renders.push_back (out[0]);
            }
            EXPECT_EQ (renders[0], renders[1]);
        }
}
