#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

// Tells whether a path leads to a place below one folder once it is resolved
// as the system resolves it: every symbolic link followed, at any level, and
// "." and ".." taken after the links before them. A stranger's preset pack or
// project can hold names with ".." and links that lead anywhere; what the
// user chose is the folder, so nothing outside it is read or written.
class FolderBounds
{
public:
    // The folder need not exist yet; its existing part is resolved now.
    explicit FolderBounds (const juce::File& folder);

    // An existing file or folder strictly below the folder.
    bool holdsExisting (const juce::File& path) const;
    bool holdsExisting (const std::filesystem::path& path) const;

    // Where a file written at the path would land lies strictly below the
    // folder: the longest existing part resolved, the rest (which holds no
    // link, as it does not exist) taken as written.
    bool holdsLocation (const juce::File& path) const;
    bool holdsLocation (const std::filesystem::path& path) const;

    // A path made of a juce::File's bytes as they stand, valid UTF-8 or not.
    static std::filesystem::path nativePath (const juce::File& file);

private:
    bool isBelowRoot (const std::filesystem::path& resolved) const;

    // Empty when the folder could not be resolved: then nothing is held.
    std::filesystem::path root;
};
