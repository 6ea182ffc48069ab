#pragma once

#include <cstdint>
#include <cstring>

// Byte-order reversal for the older binary preset and state formats.
class EndianSwap
{
public:
    static std::uint32_t swapUInt32 (std::uint32_t v) noexcept
    {
        return (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
    }

    static float swapFloat (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = swapUInt32 (bits);
        std::memcpy (&v, &bits, sizeof (bits));
        return v;
    }

    static std::int32_t swapInt32 (std::int32_t v) noexcept
    {
        return static_cast<std::int32_t> (swapUInt32 (static_cast<std::uint32_t> (v)));
    }

    static std::uint16_t swapUInt16 (std::uint16_t v) noexcept
    {
        return static_cast<std::uint16_t> ((v >> 8) | (v << 8));
    }

    static std::int16_t swapInt16 (std::int16_t v) noexcept
    {
        return static_cast<std::int16_t> (swapUInt16 (static_cast<std::uint16_t> (v)));
    }

    // True when the machine stores the 16-bit value 1 with its high byte first.
    static bool machineIsBigEndian() noexcept
    {
        const std::uint16_t one = 1;
        std::uint8_t first;
        std::memcpy (&first, &one, 1);
        return first == 0;
    }
};
