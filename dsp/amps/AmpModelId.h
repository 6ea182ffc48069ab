#pragma once

#include <cstdint>

// An amplifier family (0 = A, 1 = B, 2 = C) and channel (0 = Clean, 1 = Drive);
// (3, 3) names no model.
struct AmpModelId
{
    std::int16_t type = 3;
    std::int16_t channel = 3;

    static constexpr AmpModelId none() noexcept { return { 3, 3 }; }

    constexpr int ampModelCode() const noexcept { return 3 * type + channel; }

    constexpr bool namesModel() const noexcept
    {
        return type >= 0 && type <= 2 && channel >= 0 && channel <= 1;
    }

    friend constexpr bool operator== (AmpModelId, AmpModelId) noexcept = default;
};
