#pragma once

#include <cstdint>

// Float to integer conversions as the x86 truncating instruction performs them:
// a value that is not a number or lies outside the 32-bit range gives INT32_MIN
// instead of undefined behaviour. The 16-bit form keeps the low 16 bits.
constexpr std::int32_t truncateToInt32 (float value) noexcept
{
    if (! (value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<std::int32_t> (value);
}

constexpr std::int16_t truncateToInt16 (float value) noexcept
{
    return static_cast<std::int16_t> (truncateToInt32 (value));
}
