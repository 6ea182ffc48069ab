#include "dsp/effects/Spring.h"
#include "UniformNoise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Irregular block lengths, so that blocks start at every phase of the
// decimation and of the lanes' chunks.
constexpr int blockLengths[] { 1, 7, 64, 130, 512, 33, 3, 257, 64, 1000 };

// One spring under a fixed programme of calls; every path gets the same one.
struct Run
{
    explicit Run (Spring::Path path) : spring (std::make_unique<Spring> (path)) {}

    void process (bool stereo, std::vector<float>& left, std::vector<float>& right, int length)
    {
        for (int start = 0, b = 0; start < length; ++b)
        {
            const int n = std::min (blockLengths[(std::size_t) b % std::size (blockLengths)], length - start);
            in.insert (in.end(), left.begin() + start, left.begin() + start + n);
            if (stereo)
                in.insert (in.end(), right.begin() + start, right.begin() + start + n);
            if (stereo)
                spring->processStereo (left.data() + start, right.data() + start, n);
            else
                spring->processMono (left.data() + start, n);
            out.insert (out.end(), left.begin() + start, left.begin() + start + n);
            if (stereo)
                out.insert (out.end(), right.begin() + start, right.begin() + start + n);
            start += n;
        }
    }

    // Plays the programme on copies of the signal and keeps every output block.
    void play (float rate, float otherRate, bool stereo, const std::vector<float>& inLeft,
               const std::vector<float>& inRight)
    {
        const int third = (int) inLeft.size() / 3;
        auto segment = [&] (int from, int length)
        {
            std::vector<float> l (inLeft.begin() + from, inLeft.begin() + from + length);
            std::vector<float> r (inRight.begin() + from, inRight.begin() + from + length);
            process (stereo, l, r, length);
        };

        spring->setSampleRate (rate);
        spring->reset();
        spring->setOn (1.0f);
        spring->setMix (0.7f);
        segment (0, third);

        spring->setMix (0.25f);             // glide while active
        segment (third, third / 4);
        spring->setOn (0.0f);               // bypassed: state kept
        segment (third + third / 4, third / 4);
        spring->setOn (1.0f);
        spring->setMix (0.0f);
        spring->setMix (0.9f);              // glide in from 0
        segment (third + third / 2, third / 2);

        spring->setSampleRate (otherRate);  // rate change without a reset
        segment (2 * third, third / 2);
        spring->setSampleRate (rate);
        spring->reset();
        segment (2 * third + third / 2, third / 2);
    }

    std::unique_ptr<Spring> spring;
    std::vector<float> in, out;
};

Run render (Spring::Path path, float rate, bool stereo, const std::vector<float>& left, const std::vector<float>& right)
{
    Run run (path);
    run.play (rate, rate < 60000.0f ? 96000.0f : 44100.0f, stereo, left, right);
    return run;
}

// Index of the first sample whose bits differ, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t> (a[i]) != std::bit_cast<std::uint32_t> (b[i]))
            return (long) i;
    return -1;
}
}

TEST (SpringLanes, EveryPathGivesThePlainPathsOutputToTheBit)
{
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        // Enough signal for the loops to feed back several times in each segment.
        const auto length = (std::size_t) (rate * 1.2f);
        auto left = uniformNoise<float> (length, 11, 0.5f);
        auto right = uniformNoise<float> (length, 12, 0.5f);
        for (std::size_t i = 0; i < length; i += 4000)
            left[i] = right[i + 1] = 1.0f;

        for (const bool stereo : { true, false })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + (stereo ? " Hz stereo" : " Hz mono"));
            const auto plain = render (Spring::Path::scalar, rate, stereo, left, right);
            const auto& reference = plain.out;
            // The wet signal is there, so the comparison covers the stages.
            ASSERT_NE (firstDifference (reference, plain.in), -1);

            EXPECT_EQ (firstDifference (render (Spring::Path::sse2, rate, stereo, left, right).out, reference), -1);
            EXPECT_EQ (firstDifference (render (Spring::Path::fastest, rate, stereo, left, right).out, reference), -1);
        }
    }
}

TEST (SpringLanes, PathsAreChosenAtConstruction)
{
    EXPECT_FALSE (std::make_unique<Spring> (Spring::Path::scalar)->usesLanes());
    const auto sse2 = std::make_unique<Spring> (Spring::Path::sse2);
    EXPECT_TRUE (sse2->usesLanes());
    EXPECT_FALSE (sse2->usesAvx2());
    EXPECT_EQ (std::make_unique<Spring>()->usesAvx2(), __builtin_cpu_supports ("avx2") != 0);
}
