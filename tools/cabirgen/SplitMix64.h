#pragma once

#include <cstdint>

// A fully specified pseudo-random sequence (the standard library's
// distributions are not), so the table comes out the same everywhere.
class SplitMix64
{
public:
    explicit SplitMix64 (std::uint64_t seed) noexcept : state (seed) {}

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double unit() noexcept { return (double) (next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state;
};
