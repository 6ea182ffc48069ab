#pragma once

#include "processor/LegacyPresetRecord.h"
#include "processor/PresetLoadResult.h"

#include <juce_core/juce_core.h>

#include <optional>

class CorvantaSaffrelAudioProcessor;
struct ProgramSlot;

// Reads the older binary formats, which are never written. A block or file
// that fails its test changes nothing.
class LegacyFormatReader
{
public:
    // A 476-byte per-program chunk with version 1 into both channels of the
    // current program, which is then selected again.
    static bool loadLegacyProgramChunk (CorvantaSaffrelAudioProcessor& processor, const void* data, int size);

    // An 11432-byte state chunk with version 1 into all 24 programs; the
    // current program, the active channels and the live values stay.
    static bool loadLegacyStateChunk (CorvantaSaffrelAudioProcessor& processor, const void* data, int size);

    // An older preset file applied to the current program's active channel;
    // it always removes the user impulse response.
    static PresetLoadResult loadLegacyPresetFile (CorvantaSaffrelAudioProcessor& processor, const juce::String& path);

    // Whether an older preset file's values differ from the current settings;
    // false for a file that is no older preset.
    static bool isLegacyPresetFileDifferent (CorvantaSaffrelAudioProcessor& processor, const juce::String& path);

    // The first 476 bytes of a file that begins with the magic.
    static std::optional<LegacyPresetRecord> readPresetFile (const juce::String& path);

private:
    static void storeRecord (ProgramSlot& program, const LegacyPresetRecord& record, bool hostIsBigEndian);
};
