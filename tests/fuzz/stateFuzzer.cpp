// Offers arbitrary bytes to the host's state operations: as they come, inside
// the binary XML wrapper, and cut or padded to the older chunk sizes.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/PatchTestSupport.h"

#include "processor/LegacyPresetRecord.h"
#include "processor/LegacyStateChunk.h"

#include <algorithm>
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

// Everything of a program that its chunk holds.
std::string contentOf (const ProgramSlot& program)
{
    std::string content (1, (char) ('0' + program.activeChannel.load()));
    for (int c = 0; c < ProgramSlot::numChannels; ++c)
    {
        const auto& channel = program.channel[(size_t) c];
        for (const auto& text : { program.presetName[(size_t) c], channel.irPath })
            content.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        for (const auto& value : channel.value)
        {
            const float v = value.load();
            content.append (reinterpret_cast<const char*> (&v), sizeof (v));
        }
    }
    return content;
}

// Whether a program of this content has made the round trip before. The trip
// depends on nothing else (the restored processor starts from the same state
// each time), so it would end the same way again; and it costs ten times the
// rest of an input, while most inputs are mutations that leave the current
// program as it was. An input run on its own always makes the trip. A table of
// fixed size, so that remembering allocates nothing.
bool alreadyRoundTripped (const ProgramSlot& program)
{
    constexpr std::size_t slots = 1u << 21;
    static auto* table = new std::vector<std::size_t> (slots, 0);
    static std::size_t used = 0;
    if (used > slots / 2)
    {
        std::fill (table->begin(), table->end(), 0);
        used = 0;
    }

    const auto key = std::max<std::size_t> (1, std::hash<std::string> {} (contentOf (program)));
    for (auto i = key % slots;; i = (i + 1) % slots)
    {
        auto& slot = (*table)[i];
        if (slot == key)
            return true;
        if (slot == 0)
        {
            slot = key;
            ++used;
            return false;
        }
    }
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
    if (alreadyRoundTripped (processor.getCurrentProgramSlot()))
        return 0;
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
