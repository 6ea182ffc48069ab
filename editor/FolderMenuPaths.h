#pragma once

#include <juce_core/juce_core.h>

// Path texts as the folder menus handle them. Folders are joined with the
// platform's separator, and the other platform's separator in a given path
// becomes this one's, so names stored on Windows ("Clean\Bright.csp") still
// name the same file here (JUCE does the same for "/" on Windows).
class FolderMenuPaths
{
public:
    static juce::String withNativeSeparators (const juce::String& path);

    // folder + separator + name, without any tidying.
    static juce::String join (const juce::String& folder, const juce::String& name);

    // The text after the last separator, up to the last dot when that dot lies after it.
    static juce::String nameWithoutExtension (const juce::String& path);

    // The path after its first occurrence of root, without the separator that follows the root.
    static juce::String relativeTo (const juce::String& root, const juce::String& path);

    // An absolute path as it stands, a relative one from the working folder; "" names no file.
    static juce::File fileForPath (const juce::String& path);
};
