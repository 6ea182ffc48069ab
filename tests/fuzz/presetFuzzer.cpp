// Offers arbitrary bytes as a preset file to the preset menu's "modified"
// check (both comparisons, as the window's refresh runs them) and to the
// preset loader, as they come and behind the older magic.

#include "tests/fuzz/FuzzSupport.h"

#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/LegacyPresetRecord.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// A folder of its own holding the one preset file, so that the preset menu
// over it lists that file alone. Never destroyed, so that the exit handler can
// still remove them.
const juce::File& presetFolder()
{
    static const auto* folder = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("saffrel-fuzz-preset-" + juce::String (juce::Time::getHighResolutionTicks())));
    return *folder;
}

const juce::File& presetFile()
{
    static const auto* file = new juce::File (presetFolder().getChildFile ("p.csp"));
    return *file;
}

// The window's "modified" check over the file, as its refresh runs it.
OrvaneSaffrelPresetMenu& presetMenu()
{
    static auto* menu = []
    {
        auto* m = new OrvaneSaffrelPresetMenu ("presetMenu_");
        m->setRootFolder (presetFolder().getFullPathName());
        m->setCurrentFile (presetFile().getFileName());
        return m;
    }();
    return *menu;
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
    // Both comparisons, the older format's first, then the loader.
    presetMenu().checkModified (&processor);
    processor.loadPresetFile (file.getFullPathName());
    checkProcessorInvariants (processor);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseJuceOnce();
    sharedProcessor (0);
    presetFolder().createDirectory();
    presetFile().replaceWithText ({});
    presetMenu();
    std::atexit ([] { presetFolder().deleteRecursively(); });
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
