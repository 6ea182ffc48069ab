/*
 * Exercises loading of the older binary formats: a single preset record given as a program chunk,
 * a state chunk of a header followed by 24 such records, and a .csp preset file holding one
 * record. LegacyRecordBuilder and the local stateChunk helper produce the bytes. The tests check
 * the stored-to-current value conversions, that a record fills both channels of a program, and
 * that a wrong version or size leaves the state unchanged, compared with stateOf snapshots. They
 * also cover byte reversal on big-endian hosts, decoding of the text fields, and what a preset
 * file load notifies and keeps. A final test covers isLegacyPresetFileDifferent.
 */
#include "PatchTestSupport.h"

#include "processor/LegacyStateChunk.h"

#include <gtest/gtest.h>

#include <limits>

using namespace patchtest;

namespace
{
// Builds a state chunk of the given records after a header carrying version (1 by default). Record
// p is copied to headerBytes + p·record size, and any slot without a record keeps the 0xab filler.
std::vector<std::uint8_t> stateChunk (const std::vector<LegacyRecordBuilder>& records, std::int16_t version = 1)
{
    std::vector<std::uint8_t> chunk (LegacyStateChunk::sizeInBytes, 0xab);   // the first six bytes are not read
    std::memcpy (chunk.data() + LegacyStateChunk::versionOffset, &version, sizeof (version));
    for (size_t p = 0; p < records.size(); ++p)
        std::memcpy (chunk.data() + LegacyStateChunk::headerBytes + p * LegacyPresetRecord::sizeInBytes,
                     records[p].data().data(), LegacyPresetRecord::sizeInBytes);
    return chunk;
}
}

TEST (LegacyFormat, ValueConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // stored is the value as written in an old record, current is what LegacyPresetRecord::convert
    // must return for that parameter index.
    struct Case { int index; float stored; float current; };
    const Case cases[] {
        { ParamIndex::bypass, 0.3f, 1.0f }, { ParamIndex::bypass, 0.0f, 0.0f }, { ParamIndex::bypass, -1.0f, 0.0f },
        { ParamIndex::bypass, nan, 0.0f }, { ParamIndex::micAngle2, 1.0f, 1.0f }, { ParamIndex::ampChannel, 0.5f, 1.0f },
        { ParamIndex::cabIrType, 1.0f, 1.0f },
        // A stored 0 meant on.
        { ParamIndex::gateOn, 0.0f, 1.0f }, { ParamIndex::gateOn, 1.0f, 0.0f }, { ParamIndex::ampOn, 0.0f, 1.0f },
        { ParamIndex::fxOn, 0.0f, 1.0f }, { ParamIndex::limiterOn, 0.0f, 1.0f }, { ParamIndex::hiq, 0.5f, 0.0f },
        { ParamIndex::fxSync, nan, 0.0f }, { ParamIndex::micPhase1, 0.0f, 1.0f }, { ParamIndex::micPhase2, -0.0f, 1.0f },
        { ParamIndex::cabOn1, 0.0f, 1.0f }, { ParamIndex::cabOn1, 1.0f, 0.0f }, { ParamIndex::cabOn2, nan, 1.0f },
        { ParamIndex::inChannel, 1.0f, 2.0f / 3.0f }, { ParamIndex::inChannel, 0.5f, 1.0f / 3.0f },
        { ParamIndex::inChannel, 0.0f, 0.0f }, { ParamIndex::inChannel, nan, 0.0f },
        { ParamIndex::ampType, 0.3f, 0.5f }, { ParamIndex::ampType, 1.0f, 1.0f },
        { ParamIndex::cabType1, 0.3f, 0.5f }, { ParamIndex::cabType2, 0.75f, 0.75f },
        { ParamIndex::micType1, 0.5f, 2.0f / 3.0f }, { ParamIndex::micType2, 1.0f, 1.0f },
        { ParamIndex::ampGain, 0.42f, 0.42f },
        // Outside 0..1: the nearer end, for stored values and converted ones alike.
        { ParamIndex::outputVol, 1.7f, 1.0f }, { ParamIndex::micRatio, -0.2f, 0.0f }, { ParamIndex::ampMaster, 3.0f, 1.0f },
        { ParamIndex::ampGain, -1e30f, 0.0f }, { ParamIndex::ampType, 1e30f, 1.0f }, { ParamIndex::ampType, -3.0f, 0.0f },
        { ParamIndex::inChannel, 7.0f, 1.0f }, { ParamIndex::micType1, -1.0f, 0.0f },
        // Not a number: the default; infinite: the nearer end.
        { ParamIndex::ampGain, nan, 0.185f }, { ParamIndex::mixAxis2, inf, 1.0f }, { ParamIndex::cabType2, inf, 1.0f },
        { ParamIndex::ampGain, -inf, 0.0f }, { ParamIndex::micType1, -inf, 0.0f }, { ParamIndex::cabType1, nan, 0.25f },
        { ParamIndex::autoResample, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LegacyPresetRecord::convert (c.index, c.stored), c.current) << c.index << " " << c.stored;
}

TEST (LegacyFormat, ProgramChunk)
{
    RecordingProcessor processor;
    // Program 5 with channel 1 active, and the recorded program calls cleared, so only calls made
    // by the load are seen.
    processor.setCurrentProgram (5);
    processor.getProgram (5).activeChannel.store (1);
    processor.programCalls.clear();

    LegacyRecordBuilder record;
    record.setName ("Old Lead").setIrPath ("C:\\IRs\\room.wav").setValue (ParamIndex::ampGain, 0.66f)
          .setValue (ParamIndex::gateOn, 0.0f).setValue (ParamIndex::inChannel, 1.0f);
    for (int i : { 0, 1, 2, 3, 4, 5 })
        record.setMagicByte (i, 'x');   // the magic of a chunk is not tested

    // The host entry for program state loads the record into the current program, and this shows
    // up as one call for program 5.
    processor.setCurrentProgramStateInformation (record.data().data(), (int) record.data().size());
    EXPECT_EQ (processor.programCalls, (std::vector<int> { 5 }));
    // The active channel is kept, while both channels receive the same record.
    EXPECT_EQ (processor.getProgram (5).activeChannel.load(), 1);
    for (int c = 0; c < 2; ++c)
    {
        const auto& channel = processor.getProgram (5).channel[(size_t) c];
        // The stored name gets ".csp" appended.
        EXPECT_EQ (processor.getProgram (5).presetName[(size_t) c], "Old Lead.csp");
        EXPECT_EQ (channel.irPath, "C:\\IRs\\room.wav");
        EXPECT_FLOAT_EQ (channel.value[ParamIndex::ampGain].load(), 0.66f);
        // The stored 0 means on, so it converts to 1.
        EXPECT_EQ (channel.value[ParamIndex::gateOn].load(), 1.0f);
        EXPECT_EQ (channel.value[ParamIndex::inChannel].load(), 2.0f / 3.0f);
        EXPECT_EQ (channel.value[ParamIndex::autoResample].load(), 0.0f);
    }
    // Unlike the state chunk, a program chunk also reaches the live values and the loaded IR path.
    EXPECT_FLOAT_EQ (processor.getLiveValue (ParamIndex::ampGain), 0.66f);
    EXPECT_EQ (processor.getIrPath(), "C:\\IRs\\room.wav");

    // "empty" means no path.
    record.setIrPath ("empty");
    // Calling the loader directly returns true when the chunk is taken.
    EXPECT_TRUE (processor.loadLegacyProgramChunk (record.data().data(), (int) record.data().size()));
    EXPECT_EQ (processor.getProgram (5).channel[0].irPath, "");
    EXPECT_EQ (processor.getProgram (5).channel[1].irPath, "");

    // Version 2, or one byte more, is no older chunk and changes nothing.
    const auto before = stateOf (processor);
    record.setVersion (2);
    EXPECT_FALSE (processor.loadLegacyProgramChunk (record.data().data(), (int) record.data().size()));
    processor.setCurrentProgramStateInformation (record.data().data(), (int) record.data().size());
    record.setVersion (1);
    // Exactly one byte over the record size is enough to reject the chunk.
    std::vector<std::uint8_t> longer (record.data().begin(), record.data().end());
    longer.push_back (0);
    EXPECT_FALSE (processor.loadLegacyProgramChunk (longer.data(), (int) longer.size()));
    processor.setCurrentProgramStateInformation (longer.data(), (int) longer.size());
    EXPECT_EQ (stateOf (processor), before);
}

TEST (LegacyFormat, StateChunkFillsProgramsAndLeavesTheLiveValues)
{
    std::vector<LegacyRecordBuilder> records (24);
    for (int p = 0; p < 24; ++p)
        records[(size_t) p].setName (("P" + juce::String (p)).toStdString()).setValue (ParamIndex::ampGain, 0.01f * (float) p)
                           .setValue (ParamIndex::cabOn1, 1.0f);
    records[3].setIrPath ("/ir3.wav");
    const auto chunk = stateChunk (records);

    RecordingProcessor processor;
    // The current program and its active channel are set first, to show that loading a state chunk
    // keeps both.
    processor.setCurrentProgram (3);
    processor.getProgram (3).activeChannel.store (1);
    processor.programCalls.clear();
    clearFlags (processor);

    // A state chunk fills the programs without selecting one, without program calls and without
    // raising any change flag.
    processor.setStateInformation (chunk.data(), (int) chunk.size());
    EXPECT_TRUE (processor.programCalls.empty());
    EXPECT_FALSE (anyFlag (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.getProgram (3).activeChannel.load(), 1);
    for (int p = 0; p < 24; ++p)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (processor.getProgram (p).presetName[(size_t) c], "P" + juce::String (p) + ".csp");
            EXPECT_FLOAT_EQ (processor.getProgram (p).channel[(size_t) c].value[ParamIndex::ampGain].load(), 0.01f * (float) p);
        }
    // Record 3's path lands in program 3; the channel checked here is channel 1.
    EXPECT_EQ (processor.getProgram (3).channel[1].irPath, "/ir3.wav");

    // The host reads the loaded values, the signal chain still has the old ones.
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.03f);
    EXPECT_EQ (processor.getParameter (ParamIndex::cabOn1), 0.0f);
    EXPECT_FLOAT_EQ (processor.getLiveValue (ParamIndex::ampGain), 0.185f);
    EXPECT_EQ (processor.getLiveValue (ParamIndex::cabOn1), 1.0f);

    // Another version or size is not taken.
    const auto before = stateOf (processor);
    const auto version2 = stateChunk (records, 2);
    EXPECT_FALSE (processor.loadLegacyStateChunk (version2.data(), (int) version2.size()));
    processor.setStateInformation (version2.data(), (int) version2.size());
    // One byte short of the full size is rejected just as version 2 is.
    EXPECT_FALSE (processor.loadLegacyStateChunk (chunk.data(), (int) chunk.size() - 1));
    processor.setStateInformation (chunk.data(), (int) chunk.size() - 1);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (LegacyFormat, BigEndianHostsReverseTheStoredFloats)
{
    LegacyRecordBuilder record;
    // The third argument writes the floats byte-reversed. With hostIsBigEndian set, the loader
    // must read them back as 0.42, 1 and 0.5.
    record.setValue (ParamIndex::ampGain, 0.42f, true).setValue (ParamIndex::bypass, 1.0f, true)
          .setValue (ParamIndex::cabType1, 0.5f, true);

    CorvantaSaffrelAudioProcessor processor;
    processor.hostIsBigEndian = true;
    ASSERT_TRUE (processor.loadLegacyProgramChunk (record.data().data(), (int) record.data().size()));
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.42f);
    EXPECT_EQ (processor.getParameter (ParamIndex::bypass), 1.0f);
    EXPECT_EQ (processor.getParameter (ParamIndex::cabType1), 0.5f);
}

TEST (LegacyFormat, TextFields)
{
    LegacyRecordBuilder record;
    // The name fills all 28 bytes with no NUL. The path is 4 + 1 + 1 + 254 = 260 bytes and holds a
    // byte of 0xe9.
    record.setName (std::string (28, 'n')).setIrPath ("/caf\xe9\\" + std::string (254, 'p'));
    const LegacyPresetRecord parsed (record.data().data());
    EXPECT_EQ (parsed.name(), juce::String (std::string (28, 'n')));   // no NUL: up to the field's end
    const auto path = parsed.irPath();
    EXPECT_EQ (path.length(), 260);
    EXPECT_EQ (path[4], (juce::juce_wchar) 0xe9);   // each byte the character of its code
    // The raw byte 0xe9 decodes to the same character as its UTF-8 spelling, so the prefix
    // compares equal.
    EXPECT_EQ (path.substring (0, 6), juce::String (juce::CharPointer_UTF8 ("/caf\xc3\xa9\\")));

    record.setName ("Ab\0cd");
    // Reading stops at the first NUL.
    EXPECT_EQ (LegacyPresetRecord (record.data().data()).name(), "Ab");
}

TEST (LegacyFormat, PresetFile)
{
    TempFolder folder;
    LegacyRecordBuilder record;
    // Version 5 and the name and path are written but not taken from a preset file. cabSection 0
    // is expected to hide the cabinet section.
    record.setName ("Unused").setIrPath ("/unused.wav").setVersion (5).setCabSection (0)
          .setValue (ParamIndex::ampGain, 0.33f).setValue (ParamIndex::limiterOn, 0.0f).setValue (ParamIndex::outputVol, 0.9f);
    const auto file = folder.file ("old.csp");
    ASSERT_TRUE (record.writeTo (file));

    CorvantaSaffrelAudioProcessor processor;
    // Own values for autoResample, IR path and preset name, to see which of them the file load
    // replaces.
    processor.setParameter (ParamIndex::autoResample, 1.0f);
    processor.setIrPath ("/mine.wav");
    processor.setPresetName ("Mine.csp");
    clearFlags (processor);

    ParameterChangeRecorder recorder;
    processor.addListener (&recorder);
    EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::legacyPresetLoaded);
    processor.removeListener (&recorder);

    // The load notifies every one of the 45 parameters once, in index order.
    ASSERT_EQ (recorder.changes.size(), 45u);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ (recorder.changes[(size_t) i].first, i);
    EXPECT_FLOAT_EQ (processor.getLiveValue (ParamIndex::ampGain), 0.33f);
    // limiterOn stored as 0 means on.
    EXPECT_EQ (processor.getLiveValue (ParamIndex::limiterOn), 1.0f);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::outputVol), 0.9f);
    EXPECT_EQ (processor.getParameter (ParamIndex::autoResample), 0.0f);
    // The file's path is not used and the IR path is cleared, while the preset name set above
    // stays.
    EXPECT_EQ (processor.getIrPath(), "");
    EXPECT_EQ (processor.getPresetName(), "Mine.csp");
    EXPECT_FALSE (processor.cabSectionVisible.load());
    EXPECT_TRUE (processor.getChangeFlags().parameterChanged.load());
    EXPECT_TRUE (processor.getChangeFlags().irPathChanged.load());

    record.setCabSection (1);
    ASSERT_TRUE (record.writeTo (file));
    EXPECT_EQ (processor.loadLegacyPresetFile (file.getFullPathName()), PresetLoadResult::legacyPresetLoaded);
    EXPECT_TRUE (processor.cabSectionVisible.load());

    // Too short, another magic, missing: no older preset, nothing changes.
    const auto before = stateOf (processor);
    clearFlags (processor);
    // 475 bytes is one byte short of the 476-byte record.
    ASSERT_TRUE (record.writeTo (folder.file ("short.csp"), 475));
    // Changing magic byte 4 makes the file fail the magic check.
    record.setMagicByte (4, '2');
    ASSERT_TRUE (record.writeTo (folder.file ("magic.csp")));
    for (const char* name : { "short.csp", "magic.csp", "missing.csp" })
    {
        EXPECT_EQ (processor.loadLegacyPresetFile (folder.file (name).getFullPathName()), PresetLoadResult::notLegacyPreset) << name;
        // The general loader reports notPatch for a file that is neither format.
        EXPECT_EQ (processor.loadPresetFile (folder.file (name).getFullPathName()), PresetLoadResult::notPatch) << name;
    }
    // A folder path is rejected like a missing file.
    EXPECT_EQ (processor.loadLegacyPresetFile (folder.path().getFullPathName()), PresetLoadResult::notLegacyPreset);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_FALSE (anyFlag (processor));

    // A longer file is read from its first 476 bytes.
    const LegacyRecordBuilder fresh;
    std::vector<std::uint8_t> longer (fresh.data().begin(), fresh.data().end());
    // Bytes past the first 476 are padding that the loader ignores.
    longer.resize (1000, 'z');
    ASSERT_TRUE (folder.file ("long.csp").replaceWithData (longer.data(), longer.size()));
    EXPECT_EQ (processor.loadPresetFile (folder.file ("long.csp").getFullPathName()), PresetLoadResult::legacyPresetLoaded);
}

TEST (LegacyFormat, IsLegacyPresetFileDifferent)
{
    TempFolder folder;
    const auto file = folder.file ("old.csp");
    LegacyRecordBuilder record;
    record.setValue (ParamIndex::ampGain, 0.4f).setValue (ParamIndex::bypass, 1.0f);
    ASSERT_TRUE (record.writeTo (file));

    CorvantaSaffrelAudioProcessor processor;
    ASSERT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::legacyPresetLoaded);
    const auto path = file.getFullPathName();
    // Right after loading, the parameters match the file.
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (path));

    // The mix of the slots, the output level and "autoResample" are not compared.
    processor.setParameter (ParamIndex::micRatio, 0.9f);
    processor.setParameter (ParamIndex::outputVol, 0.9f);
    processor.setParameter (ParamIndex::autoResample, 1.0f);
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (path));

    // A change of 0.00005 in ampGain is within the comparison's tolerance, while 0.0002 below is
    // not.
    processor.setParameter (ParamIndex::ampGain, 0.40005f);
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (path));
    processor.setParameter (ParamIndex::ampGain, 0.4002f);
    EXPECT_TRUE (processor.isLegacyPresetFileDifferent (path));
    processor.setParameter (ParamIndex::ampGain, 0.4f);
    // The file stored limiterOn as 0, which means on, so 0 here differs.
    processor.setParameter (ParamIndex::limiterOn, 0.0f);
    EXPECT_TRUE (processor.isLegacyPresetFileDifferent (path));
    processor.setParameter (ParamIndex::limiterOn, 1.0f);

    // A version of 256 is 1 written in the other byte order; 2 is no older preset.
    record.setVersion (256);
    ASSERT_TRUE (record.writeTo (file));
    processor.setParameter (ParamIndex::ampGain, 0.9f);
    EXPECT_TRUE (processor.isLegacyPresetFileDifferent (path));
    record.setVersion (2);
    ASSERT_TRUE (record.writeTo (file));
    // Files that are not older presets report no difference: version 2, a missing file, and a file
    // written by savePresetFile.
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (path));
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (folder.file ("missing.csp").getFullPathName()));
    ASSERT_TRUE (processor.savePresetFile (folder.file ("xml.csp")));
    EXPECT_FALSE (processor.isLegacyPresetFileDifferent (folder.file ("xml.csp").getFullPathName()));
}
