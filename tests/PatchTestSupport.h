/*
 * Shared helpers for the processor's state and preset tests. They list an XML element's child
 * elements and attribute names in order, wrap XML or raw text in the binary chunk format, and read
 * a processor's whole state into a block. ScopedTempHome points HOME at a temporary folder for its
 * lifetime. LegacyRecordBuilder assembles a fixed-size legacy preset record at
 * LegacyPresetRecord's offsets through chainable setters. RecordingProcessor and
 * ParameterChangeRecorder log program switches and parameter notifications in call order, while
 * clearFlags and anyFlag reset and inspect the processor's change flags.
 */
#pragma once

#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/LegacyPresetRecord.h"
#include "processor/PatchXmlFormat.h"
#include "processor/PatchXmlWriter.h"
#include "tests/TempFolder.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Shared helpers of the state and preset tests.
namespace patchtest
{
// The element children of an element, text nodes left out.
inline std::vector<juce::XmlElement*> elements (const juce::XmlElement& parent)
{
    std::vector<juce::XmlElement*> result;
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            result.push_back (child);
    return result;
}

// Names come back in the element's own order, so comparing against a list checks their order as
// well as which ones are present.
inline std::vector<std::string> attributeNames (const juce::XmlElement& e)
{
    std::vector<std::string> names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.push_back (e.getAttributeName (i).toStdString());
    return names;
}

// Uses the writer's own packChunk, so a reader under test gets exactly the wrapper the writer
// makes for xml.
inline juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    PatchXmlWriter::packChunk (xml, block);
    return block;
}

// A block in the binary XML wrapper holding `text` as it stands.
inline juce::MemoryBlock chunkOfText (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (PatchXmlFormat::chunkMagic);
    // The length field counts only the text bytes; the zero written after them lies outside it. So
    // "abc" gives a 12-byte block: 4 for the magic, 4 for the length 3, 3 text bytes and 1 zero.
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    // The stream writes into block directly, and flushing trims block to the bytes written. This
    // has to happen before block is returned, since out is only destroyed after the return value
    // is made.
    out.flush();
    return block;
}

inline juce::MemoryBlock stateOf (CorvantaSaffrelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

using ::TempFolder;

// Points HOME at a temporary folder, so that the user's documents folder is
// one the test can write into; restored and deleted afterwards.
class ScopedTempHome
{
public:
    ScopedTempHome()
    {
        // When HOME was unset, previous stays empty, and the destructor then unsets HOME again
        // instead of setting it to an empty string.
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        ::setenv ("HOME", temp.path().getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedTempHome()
    {
        if (previous.empty())
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", previous.c_str(), 1);
    }

    const juce::File& home() const noexcept { return temp.path(); }

private:
    // Declared before previous, so the folder exists by the time the constructor body points HOME
    // at it, and the destructor body restores HOME before this member is destroyed.
    TempFolder temp;
    std::string previous;
};

// Builds older binary preset records byte by byte.
class LegacyRecordBuilder
{
public:
    // bytes starts all zero, so every field not set here, the values included, stays zero: a
    // minimal record with the magic, version 1, a name, an IR path and cab section 1.
    LegacyRecordBuilder()
    {
        std::memcpy (bytes.data(), LegacyPresetRecord::magic.data(), LegacyPresetRecord::magic.size());
        setVersion (1);
        setName ("Legacy");
        setIrPath ("empty");
        setInt16 (LegacyPresetRecord::cabSectionOffset, 1);
    }

    LegacyRecordBuilder& setVersion (std::int16_t v) { return setInt16 (LegacyPresetRecord::versionOffset, v); }
    LegacyRecordBuilder& setCabSection (std::int16_t v) { return setInt16 (LegacyPresetRecord::cabSectionOffset, v); }

    LegacyRecordBuilder& setInt16 (int offset, std::int16_t v)
    {
        std::memcpy (bytes.data() + offset, &v, sizeof (v));
        return *this;
    }

    // The float's bits go to valueOffset plus four bytes per index, so index 2 lands at
    // valueOffset + 8; reversed swaps the four bytes to build a record in the opposite byte order.
    LegacyRecordBuilder& setValue (int index, float v, bool reversed = false)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        if (reversed)
            bits = EndianSwap::swapUInt32 (bits);
        std::memcpy (bytes.data() + LegacyPresetRecord::valueOffset + 4 * index, &bits, sizeof (bits));
        return *this;
    }

    // The whole field is zeroed first and the copy is cut at size bytes. Shorter text is therefore
    // zero-padded, and text of size bytes or more leaves no terminating zero.
    LegacyRecordBuilder& setText (int offset, int size, const std::string& text)
    {
        std::memset (bytes.data() + offset, 0, (size_t) size);
        std::memcpy (bytes.data() + offset, text.data(), std::min ((size_t) size, text.size()));
        return *this;
    }
    LegacyRecordBuilder& setName (const std::string& text) { return setText (LegacyPresetRecord::nameOffset, LegacyPresetRecord::nameBytes, text); }
    LegacyRecordBuilder& setIrPath (const std::string& text) { return setText (LegacyPresetRecord::irPathOffset, LegacyPresetRecord::irPathBytes, text); }

    LegacyRecordBuilder& setMagicByte (int offset, char c)
    {
        bytes[(size_t) offset] = (std::uint8_t) c;
        return *this;
    }

    const std::array<std::uint8_t, LegacyPresetRecord::sizeInBytes>& data() const noexcept { return bytes; }

    // A length below sizeInBytes writes only the leading bytes, giving a truncated record.
    bool writeTo (const juce::File& file, int length = LegacyPresetRecord::sizeInBytes) const
    {
        return file.replaceWithData (bytes.data(), (size_t) length);
    }

private:
    std::array<std::uint8_t, LegacyPresetRecord::sizeInBytes> bytes {};
};

// Records every setCurrentProgram call.
class RecordingProcessor : public CorvantaSaffrelAudioProcessor
{
public:
    void setCurrentProgram (int index) override
    {
        // The call is logged before it is forwarded, so programCalls holds each index exactly as
        // passed, out-of-range ones included.
        programCalls.push_back (index);
        CorvantaSaffrelAudioProcessor::setCurrentProgram (index);
    }

    std::vector<int> programCalls;
};

// Records the host notifications of parameter changes.
class ParameterChangeRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes;
};

inline void clearFlags (CorvantaSaffrelAudioProcessor& p)
{
    p.getChangeFlags().clear();
}

inline bool anyFlag (CorvantaSaffrelAudioProcessor& p)
{
    auto& f = p.getChangeFlags();
    // Only these nine flags are consulted, and the result is true as soon as one of them is set.
    for (auto* flag : { &f.programLoaded, &f.parameterChanged, &f.abChannelChanged, &f.cab1Changed, &f.cab2Changed,
                        &f.cabIrTypeChanged, &f.mic1Changed, &f.mic2Changed, &f.irPathChanged })
        if (flag->load())
            return true;
    return false;
}
}
