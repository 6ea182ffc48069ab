#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Where preset files live and how a path text names a file.
class PresetFiles
{
public:
    // Far above any real preset or state (a few kilobytes): a larger file is
    // refused unread, so that a wrong path cannot fill the memory.
    static constexpr std::int64_t maxFileBytes = 16 * 1024 * 1024;

    // Documents, then Orvane, Presets, CorvantaSaffrel.
    static juce::File presetFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Orvane").getChildFile ("Presets").getChildFile ("CorvantaSaffrel");
    }

    // Creates the folder and its missing parents; the outcome is not needed.
    static void ensurePresetFolder()
    {
        const auto folder = presetFolder();
        if (! folder.isDirectory())
            folder.createDirectory();
    }

    // A relative path is taken from the working folder; an empty one names no file.
    static juce::File fileForPath (const juce::String& path)
    {
        if (path.isEmpty())
            return {};
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
};
