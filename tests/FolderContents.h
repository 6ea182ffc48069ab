#pragma once

#include <juce_core/juce_core.h>

// What a folder and a file hold, to tell that a refused save changed nothing.
namespace foldercontents
{
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Every name in the folder (or, recursively, below it, as paths relative to
// it), hidden ones and links included, sorted; links to folders not entered.
inline juce::StringArray namesIn (const juce::File& folder, bool recursively = false)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, recursively, "*", juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}
} // namespace foldercontents
