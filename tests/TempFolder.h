#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, deleted with this object.
// The name is unique, so tests running in parallel processes never share one.
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("saffrel-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const noexcept { return folder; }

private:
    juce::File folder;
};
