/*
 * Helpers for effect-module tests: build a sampled sine, find the peak magnitude over a range, and
 * compare buffers bit for bit. expectUntouched uses the bit comparison to require that both the
 * stereo path and the mono path leave a copy of the input exactly as it was.
 */
#pragma once

#include "dsp/effects/FxBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// Signals and checks shared by the effect-module tests.
namespace EffectTestSignals
{
    inline std::vector<float> sine (size_t length, float peak, float hz, float rate)
    {
        std::vector<float> v (length);
        for (size_t i = 0; i < length; ++i)
            v[i] = peak * std::sin (2.0f * std::numbers::pi_v<float> * hz * (float) i / rate);
        return v;
    }

    inline float peakOf (const std::vector<float>& v, size_t from, size_t to)
    {
        float peak = 0.0f;
        // The range is half-open [from, to). An empty range returns 0, and `to` must not exceed
        // v.size().
        for (size_t i = from; i < to; ++i)
            peak = std::max (peak, std::abs (v[i]));
        return peak;
    }

    inline bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        // memcmp compares bits, not float values, so -0.0 and 0.0 count as different while NaNs
        // with the same bits count as equal.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    // Runs the input through the stereo and the mono path and expects it untouched.
    inline void expectUntouched (FxBase& module, const std::vector<float>& input)
    {
        auto left = input, right = input, mono = input;
        module.processStereo (left.data(), right.data(), (int) input.size());
        module.processMono (mono.data(), (int) input.size());
        EXPECT_TRUE (bitIdentical (left, input));
        EXPECT_TRUE (bitIdentical (right, input));
        EXPECT_TRUE (bitIdentical (mono, input));
    }
}
