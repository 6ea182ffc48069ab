// Offers arbitrary bytes to the host's state operations: as they come, inside
// the binary XML wrapper, and cut or padded to the older chunk sizes.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/PatchTestSupport.h"

#include "processor/LegacyPresetRecord.h"
#include "processor/LegacyStateChunk.h"
#include "processor/PatchXmlReader.h"
#include "processor/PatchXmlWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
void offer (CorvantaSaffrelAudioProcessor& processor, const void* data, size_t size)
{
    processor.setStateInformation (data, (int) size);
    processor.setCurrentProgramStateInformation (data, (int) size);
}

// A path is written as a text node, whose line ends the parser reads as "\n"
// and which it drops when it holds only white space.
juce::String asTextNodeReadsBack (const juce::String& path)
{
    const auto text = path.replace ("\r\n", "\n").replace ("\r", "\n");
    return text.containsNonWhitespaceChars() ? text : juce::String();
}

// The A/B switch, names and paths of a program: what the round trip compares.
std::string namesOf (const ProgramSlot& program)
{
    std::string content (1, (char) ('0' + program.activeChannel.load()));
    for (int c = 0; c < ProgramSlot::numChannels; ++c)
        for (const auto& text : { program.presetName[(size_t) c], program.channel[(size_t) c].irPath })
            content.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return content;
}

// The values of both channels of a program.
std::string valuesOf (const ProgramSlot& program)
{
    std::string content;
    for (const auto& channel : program.channel)
        for (const auto& value : channel.value)
        {
            const float v = value.load();
            content.append (reinterpret_cast<const char*> (&v), sizeof (v));
        }
    return content;
}

// Contents met before, remembered by their hashes in a table of fixed size, so
// that remembering allocates nothing.
class SeenContents
{
public:
    // Whether the content is new; remembers it.
    bool insert (const std::string& content)
    {
        if (used > slots.size() / 2)
        {
            std::fill (slots.begin(), slots.end(), 0);
            used = 0;
        }
        const auto key = std::max<std::size_t> (1, std::hash<std::string> {} (content));
        for (auto i = key % slots.size();; i = (i + 1) % slots.size())
        {
            if (slots[i] == key)
                return false;
            if (slots[i] == 0)
            {
                slots[i] = key;
                ++used;
                return true;
            }
        }
    }

private:
    std::vector<std::size_t> slots = std::vector<std::size_t> (1u << 20, 0);
    std::size_t used = 0;
};

// Each value of the program as the chunk takes it: written by the writer's
// encoding, read back by the reader's decoding.
void checkValuesReadBack (const ProgramSlot& program)
{
    for (const auto& channel : program.channel)
        for (int i = 0; i < numParameters; ++i)
            if (! std::isfinite (PatchXmlReader::decodeValue (i, PatchXmlWriter::encodeValue (i, channel.value[(size_t) i].load()))))
                std::abort();
}

std::vector<std::uint8_t> olderChunk (const std::uint8_t* data, size_t size, size_t chunkSize)
{
    std::vector<std::uint8_t> chunk (chunkSize, 0);
    std::memcpy (chunk.data(), data, std::min (size, chunkSize));
    const std::int16_t version = 1;
    std::memcpy (chunk.data() + LegacyPresetRecord::versionOffset, &version, sizeof (version));
    return chunk;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseJuceOnce();
    sharedProcessor (0);
    sharedProcessor (1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    RestoredProcessor taken;
    auto& processor = taken.get();
    offer (processor, data, size);

    const auto wrapped = patchtest::chunkOfText (std::string (reinterpret_cast<const char*> (data), size));
    offer (processor, wrapped.getData(), wrapped.getSize());

    for (const size_t chunkSize : { (size_t) LegacyStateChunk::sizeInBytes, (size_t) LegacyPresetRecord::sizeInBytes })
    {
        const auto chunk = olderChunk (data, size, chunkSize);
        offer (processor, chunk.data(), chunk.size());
    }
    checkProcessorInvariants (processor);

    // Whatever was loaded writes a program chunk that loads again. (The whole
    // state is 24 times larger and would slow the fuzzer down to a crawl.)
    // The trip costs several times the rest of an input, and most inputs are
    // mutations that leave the current program as an earlier one had it. The
    // trip depends on nothing but the program (the restored processor starts
    // from the same state each time), so it is made for names and paths not met
    // before; new values alone take the writer's and the reader's conversions
    // that the trip would take them through. An input run on its own always
    // makes the whole trip.
    static auto* seenNames = new SeenContents();
    static auto* seenValues = new SeenContents();
    const bool newValues = seenValues->insert (valuesOf (processor.getCurrentProgramSlot()));
    if (! seenNames->insert (namesOf (processor.getCurrentProgramSlot())))
    {
        if (newValues)
            checkValuesReadBack (processor.getCurrentProgramSlot());
        return 0;
    }
    juce::MemoryBlock chunk;
    processor.getCurrentProgramStateInformation (chunk);
    RestoredProcessor takenForRestoring (1);
    auto& restored = takenForRestoring.get();
    restored.setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto& saved = processor.getCurrentProgramSlot();
    const auto& loaded = restored.getCurrentProgramSlot();
    if (loaded.activeChannel.load() != saved.activeChannel.load() || loaded.presetName != saved.presetName)
        std::abort();
    for (int c = 0; c < ProgramSlot::numChannels; ++c)
        if (loaded.channel[(size_t) c].irPath != asTextNodeReadsBack (saved.channel[(size_t) c].irPath))
            std::abort();
    checkProcessorInvariants (restored);
    return 0;
}
