// Offers arbitrary bytes to the host's state operations: as they come, inside
// the binary XML wrapper, and cut or padded to the older chunk sizes.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/PatchTestSupport.h"

#include "processor/LegacyPresetRecord.h"
#include "processor/LegacyStateChunk.h"

#include <cstdint>
#include <cstring>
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    CorvantaSaffrelAudioProcessor processor;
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
    juce::MemoryBlock chunk;
    processor.getCurrentProgramStateInformation (chunk);
    CorvantaSaffrelAudioProcessor restored;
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
