// Offers arbitrary bytes as a preset file to the preset loader and to both
// comparisons of the preset menu, as they come and behind the older magic.

#include "tests/fuzz/FuzzSupport.h"

#include "processor/LegacyPresetRecord.h"
#include "processor/PatchXmlParser.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// Never destroyed, so that the exit handler can still remove the file.
const juce::File& presetFile()
{
    static const auto* file = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("saffrel-fuzz-preset-" + juce::String (juce::Time::getHighResolutionTicks()) + ".csp"));
    return *file;
}

void offer (CorvantaSaffrelAudioProcessor& processor, const void* data, size_t size)
{
    const auto& file = presetFile();
    {
        // Not the framework's stream, which waits for the disk each time it closes.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (static_cast<const char*> (data), (std::streamsize) size);
        if (! out.good())
            std::abort();
    }
    const auto path = file.getFullPathName();
    processor.isLegacyPresetFileDifferent (path);
    processor.isXmlPresetDifferent (PatchXmlParser::parseFile (file));
    processor.loadPresetFile (path);
    checkProcessorInvariants (processor);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseJuceOnce();
    sharedProcessor (0);
    presetFile();
    std::atexit ([] { presetFile().deleteFile(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    RestoredProcessor taken;
    auto& processor = taken.get();
    offer (processor, data, size);

    std::vector<std::uint8_t> older (LegacyPresetRecord::sizeInBytes, 0);
    std::memcpy (older.data() + LegacyPresetRecord::magic.size(), data,
                 std::min (size, older.size() - LegacyPresetRecord::magic.size()));
    std::memcpy (older.data(), LegacyPresetRecord::magic.data(), LegacyPresetRecord::magic.size());
    offer (processor, older.data(), older.size());
    return 0;
}
