#include "editor/FolderMenuPaths.h"

juce::String FolderMenuPaths::withNativeSeparators (const juce::String& path)
{
    const auto separator = juce::File::getSeparatorChar();
    return path.replaceCharacter (separator == '/' ? '\\' : '/', separator);
}

juce::String FolderMenuPaths::join (const juce::String& folder, const juce::String& name)
{
    return folder + juce::File::getSeparatorString() + name;
}

juce::String FolderMenuPaths::nameWithoutExtension (const juce::String& path)
{
    const auto nameStart = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const auto dot = path.lastIndexOfChar ('.');
    return dot >= nameStart ? path.substring (nameStart, dot) : path.substring (nameStart);
}

juce::String FolderMenuPaths::relativeTo (const juce::String& root, const juce::String& path)
{
    // Only the first occurrence goes: for a path under the root that is the root
    // itself, even when a sub-folder repeats the root's text further on.
    return (root.isEmpty() ? path : path.replaceFirstOccurrenceOf (root, {})).substring (1);
}

juce::File FolderMenuPaths::fileForPath (const juce::String& path)
{
    // getChildFile keeps an absolute path as it stands.
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
