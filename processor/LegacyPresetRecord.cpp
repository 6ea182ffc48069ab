/*
 * Decodes the 476-byte older preset record. The constructor copies the raw bytes, and the
 * accessors read fields at fixed offsets. converted() reads the 44 stored floats, byte-reverses
 * them on big-endian hosts, and maps each through convert() to its current meaning, with
 * LoadedValue::orDefault applied last.
 */
#include "processor/LegacyPresetRecord.h"

#include "dsp/common/SelectorStep.h"
#include "processor/EndianSwap.h"
#include "processor/LoadedValue.h"

#include <cmath>
#include <cstring>

LegacyPresetRecord::LegacyPresetRecord (const void* source) noexcept
{
    // The source must hold at least 476 readable bytes.
    std::memcpy (bytes.data(), source, bytes.size());
}

bool LegacyPresetRecord::hasMagic() const noexcept
{
    return std::memcmp (bytes.data(), magic.data(), magic.size()) == 0;
}

std::int16_t LegacyPresetRecord::readInt16 (int offset) const noexcept
{
    std::int16_t value;
    // Copied bytewise, so no alignment is needed. No bytes are swapped, so the value is in machine
    // order.
    std::memcpy (&value, bytes.data() + offset, sizeof (value));
    return value;
}

juce::String LegacyPresetRecord::readText (int offset, int maxBytes) const
{
    // Single-byte characters, each the character of the same code.
    std::array<juce::juce_wchar, irPathBytes + 1> characters {};
    // Stops at the first zero byte or after maxBytes. The buffer has irPathBytes + 1 zeroed slots,
    // so the text always ends with a terminator.
    for (int i = 0; i < maxBytes && bytes[(size_t) (offset + i)] != 0; ++i)
        characters[(size_t) i] = bytes[(size_t) (offset + i)];
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

juce::String LegacyPresetRecord::irPath() const
{
    auto path = readText (irPathOffset, irPathBytes);
    // The comparison is case-sensitive, so "Empty" is kept as a path.
    return path == noIrPathText ? juce::String() : path;
}

float LegacyPresetRecord::convert (int index, float o) noexcept
{
    float value = o;
    switch (index)
    {
        case bypass: case ampChannel: case cabIrType: case micAngle1: case micAngle2:
            value = o > 0.0f ? 1.0f : 0.0f;
            break;

        // A stored 0 meant on.
        case gateOn: case hiq: case ampOn: case fxOn: case fxSync: case micPhase1: case micPhase2: case limiterOn:
            value = o == 0.0f ? 1.0f : 0.0f;
            break;

        case cabOn1: case cabOn2:
            // The cab switches are inverted: a positive stored value turns the cab off.
            value = o > 0.0f ? 0.0f : 1.0f;
            break;

        // The older format reached only the first three input modes.
        case inChannel:                 value = SelectorStep::ceilOf (o, 2) / 3.0f; break;
        case ampType:                   value = SelectorStep::ceilOf (o, 2) * 0.5f; break;
        case cabType1: case cabType2:   value = SelectorStep::ceilOf (o, 4) * 0.25f; break;
        case micType1: case micType2:   value = SelectorStep::ceilOf (o, 3) / 3.0f; break;
        // This parameter has no stored value, so it is always 0.
        case autoResample:              value = 0.0f; break;
        default: break;
    }
    // Every converted value, including the unchanged defaults, passes through orDefault.
    return LoadedValue::orDefault (index, value);
}

std::array<float, numParameters> LegacyPresetRecord::converted (bool hostIsBigEndian) const noexcept
{
    std::array<float, numParameters> values {};
    for (int i = 0; i < numParameters; ++i)
    {
        // Indices from numStoredValues on keep 0 as their stored value.
        float stored = 0.0f;
        if (i < numStoredValues)
        {
            // Value i sits at 36 + 4i, so value 43 occupies bytes 208 to 211, just before the
            // cab-section field at 212.
            std::memcpy (&stored, bytes.data() + valueOffset + i * (int) sizeof (float), sizeof (float));
            if (hostIsBigEndian)
                stored = EndianSwap::swapFloat (stored);
        }
        values[(size_t) i] = convert (i, stored);
    }
    return values;
}
