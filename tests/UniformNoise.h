/*
 * For a given seed and length, the same standard library always yields the same samples. Sample
 * must be a floating-point type.
 */
#pragma once

#include <cstddef>
#include <random>
#include <vector>

// Reproducible white noise, uniform in [-peak, peak].
template <typename Sample>
std::vector<Sample> uniformNoise (std::size_t length, unsigned seed, Sample peak = Sample (1))
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<Sample> dist (-peak, peak);
    std::vector<Sample> x (length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}
