#pragma once

#include "processor/LegacyPresetRecord.h"

#include <cstdint>
#include <cstring>

// The older host state chunk: a header whose version is read (its first six
// bytes are not), then one complete LegacyPresetRecord per program.
class LegacyStateChunk
{
public:
    static constexpr int numRecords = 24;
    static constexpr int headerBytes = 8;
    static constexpr int versionOffset = 6;
    static constexpr int sizeInBytes = headerBytes + numRecords * LegacyPresetRecord::sizeInBytes;

    static_assert (sizeInBytes == 11432);

    // Exactly the chunk's size with version 1 in the machine's byte order.
    static bool accepts (const void* data, int size) noexcept
    {
        if (data == nullptr || size != sizeInBytes)
            return false;
        std::int16_t version;
        std::memcpy (&version, static_cast<const char*> (data) + versionOffset, sizeof (version));
        return version == 1;
    }

    static LegacyPresetRecord record (const void* data, int program) noexcept
    {
        return LegacyPresetRecord (static_cast<const char*> (data) + headerBytes + program * LegacyPresetRecord::sizeInBytes);
    }
};
