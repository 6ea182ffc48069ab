/*
 * Imports the older binary preset layouts into the processor. Program and state chunks are
 * checked, then copied through storeRecord into program slots, writing the same converted values,
 * name and impulse-response path to every channel. Preset files are read through readPresetFile
 * and either applied to the live parameters as gestures or compared with them. Applying a file
 * also raises the parameter and IR-path change flags.
 */
#include "processor/LegacyFormatReader.h"

#include "files/RegularFile.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/LegacyStateChunk.h"
#include "processor/PresetFiles.h"

#include <cmath>

namespace
{
constexpr float differenceTolerance = 0.0001f;
// A version field of 1 read with its two bytes reversed. Only isLegacyPresetFileDifferent accepts
// it.
constexpr std::int16_t otherByteOrderVersion = 256;
}

void LegacyFormatReader::storeRecord (ProgramSlot& program, const LegacyPresetRecord& record, bool hostIsBigEndian)
{
    const auto values = record.converted (hostIsBigEndian);
    // The record's stored name gets a ".csp" suffix.
    const auto presetName = record.name() + ".csp";
    const auto irPath = record.irPath();

    for (int c = 0; c < ProgramSlot::numChannels; ++c)
    {
        program.presetName[(size_t) c] = presetName;
        auto& channel = program.channel[(size_t) c];
        for (int i = 0; i < numParameters; ++i)
            channel.value[(size_t) i].store (values[(size_t) i]);
        channel.irPath = irPath;
    }
}

bool LegacyFormatReader::loadLegacyProgramChunk (CorvantaSaffrelAudioProcessor& processor, const void* data, int size)
{
    // The chunk must be exactly sizeInBytes long; any other size is rejected before anything is
    // read.
    if (data == nullptr || size != LegacyPresetRecord::sizeInBytes)
        return false;

    const LegacyPresetRecord record (data);
    // Chunks are checked for version 1 only, not for the magic, so a record in the other byte
    // order is rejected here.
    if (record.version() != 1)
        return false;

    storeRecord (processor.getCurrentProgramSlot(), record, processor.hostIsBigEndian);
    // Goes through setCurrentProgram with the unchanged index after the slot has been overwritten.
    processor.setCurrentProgram (processor.getCurrentProgram());
    return true;
}

bool LegacyFormatReader::loadLegacyStateChunk (CorvantaSaffrelAudioProcessor& processor, const void* data, int size)
{
    if (! LegacyStateChunk::accepts (data, size))
        return false;

    for (int p = 0; p < LegacyStateChunk::numRecords; ++p)
        storeRecord (processor.getProgram (p), LegacyStateChunk::record (data, p), processor.hostIsBigEndian);
    return true;
}

std::optional<LegacyPresetRecord> LegacyFormatReader::readPresetFile (const juce::String& path)
{
    const auto in = RegularFile::openForReading (PresetFiles::fileForPath (path), PresetFiles::maxFileBytes);
    // The buffer starts zeroed, and a file shorter than 476 bytes fails the exact read count
    // below.
    std::array<char, LegacyPresetRecord::sizeInBytes> bytes {};
    if (in == nullptr || in->read (bytes.data(), (int) bytes.size()) != (int) bytes.size())
        return std::nullopt;

    LegacyPresetRecord record (bytes.data());
    if (! record.hasMagic())
        return std::nullopt;
    return record;
}

PresetLoadResult LegacyFormatReader::loadLegacyPresetFile (CorvantaSaffrelAudioProcessor& processor, const juce::String& path)
{
    const auto record = readPresetFile (path);
    if (! record)
        return PresetLoadResult::notLegacyPreset;

    // Here only the magic has been checked; the record is applied whatever its version field
    // holds.
    const auto values = record->converted (processor.hostIsBigEndian);
    for (int i = 0; i < numParameters; ++i)
        processor.setParameterAsGesture (i, values[(size_t) i]);

    processor.cabSectionVisible.store (record->showsCabSection());
    // The record's own impulse-response path is ignored: the user path is always cleared.
    processor.setIrPath ({});

    processor.getChangeFlags().parameterChanged.store (true);
    processor.getChangeFlags().irPathChanged.store (true);
    return PresetLoadResult::legacyPresetLoaded;
}

bool LegacyFormatReader::isLegacyPresetFileDifferent (CorvantaSaffrelAudioProcessor& processor, const juce::String& path)
{
    const auto record = readPresetFile (path);
    if (! record || (record->version() != 1 && record->version() != otherByteOrderVersion))
        return false;

    const auto values = record->converted (processor.hostIsBigEndian);
    // Only the 44 stored values are compared, so the unstored parameter never counts as a
    // difference.
    for (int i = 0; i < LegacyPresetRecord::numStoredValues; ++i)
    {
        // The mix of the two slots and the output level are not compared.
        if (i == micRatio || i == outputVol)
            continue;
        if (std::abs (processor.getParameter (i) - values[(size_t) i]) >= differenceTolerance)
            return true;
    }
    return false;
}
