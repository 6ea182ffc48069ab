#pragma once

#include "processor/ParamIndex.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The older fixed-size binary preset: a preset file, a host per-program chunk
// and, 24 times over, the body of the older state chunk. It stores 44 values
// (all but "autoResample") in an older encoding; converted() gives the current
// meaning of every parameter.
class LegacyPresetRecord
{
public:
    static constexpr int sizeInBytes = 476;
    static constexpr int numStoredValues = 44;

    static constexpr int versionOffset = 6;
    static constexpr int nameOffset = 8;
    static constexpr int nameBytes = 28;
    static constexpr int valueOffset = 36;
    static constexpr int cabSectionOffset = 212;
    static constexpr int irPathOffset = 216;
    static constexpr int irPathBytes = 260;

    static constexpr std::array<char, 6> magic { 'W', 'N', 'D', 'L', '1', '\0' };
    static constexpr const char* noIrPathText = "empty";

    // Copies sizeInBytes bytes from `bytes`.
    explicit LegacyPresetRecord (const void* bytes) noexcept;

    bool hasMagic() const noexcept;

    // The 16-bit fields are in the machine's own byte order.
    std::int16_t version() const noexcept { return readInt16 (versionOffset); }
    bool showsCabSection() const noexcept { return readInt16 (cabSectionOffset) != 0; }

    juce::String name() const { return readText (nameOffset, nameBytes); }

    // The stored path; empty when it holds "empty".
    juce::String irPath() const;

    // The 45 current values; stored floats are byte-reversed first when the
    // host is big-endian.
    std::array<float, numParameters> converted (bool hostIsBigEndian) const noexcept;

    // The current value of parameter `index` for the older value `stored`.
    static float convert (int index, float stored) noexcept;

private:
    std::int16_t readInt16 (int offset) const noexcept;
    juce::String readText (int offset, int maxBytes) const;

    std::array<std::uint8_t, sizeInBytes> bytes {};
};
