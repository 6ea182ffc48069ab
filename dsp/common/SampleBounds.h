#pragma once

#include <cmath>
#include <limits>

// +120 dBFS: a sample beyond it, whether from the host or from a response file,
// can only be garbage. Every later stage would carry it for seconds or overflow
// on it.
inline constexpr float largestUsableSampleFullScale = 1.0e6f;

// NaN fails the test too.
template <typename Sample>
inline bool isUsableSample (Sample x) noexcept
{
    return std::abs (x) <= static_cast<Sample> (largestUsableSampleFullScale);
}

// The last guard before the host: one comparison per sample, and every finite
// sample left exactly as it is.
inline void zeroSamplesThatAreNotFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::abs (samples[i]) <= std::numeric_limits<float>::max() ? samples[i] : 0.0f;
}
