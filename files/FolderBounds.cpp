#include "files/FolderBounds.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

fs::path FolderBounds::nativePath (const juce::File& file)
{
    // The bytes as the system takes them: a name that is no valid UTF-8 stays
    // the name of the same file.
    return fs::path (file.getFullPathName().toStdString());
}

FolderBounds::FolderBounds (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return;

    std::error_code error;
    auto resolved = fs::weakly_canonical (nativePath (folder), error);
    if (! error)
        root = resolved;
}

bool FolderBounds::holdsExisting (const juce::File& path) const { return holdsExisting (nativePath (path)); }
bool FolderBounds::holdsLocation (const juce::File& path) const { return holdsLocation (nativePath (path)); }

bool FolderBounds::holdsExisting (const fs::path& path) const
{
    std::error_code error;
    const auto resolved = fs::canonical (path, error);
    return ! error && isBelowRoot (resolved);
}

bool FolderBounds::holdsLocation (const fs::path& path) const
{
    std::error_code error;
    const auto resolved = fs::weakly_canonical (path, error);
    return ! error && isBelowRoot (resolved);
}

bool FolderBounds::isBelowRoot (const fs::path& resolved) const
{
    if (root.empty() || ! resolved.is_absolute())
        return false;

    // Compared name by name, so that "/a/bc" is not taken to lie in "/a/b";
    // a trailing separator gives an empty last name, which is no name.
    const auto named = [] (const fs::path& p)
    {
        std::vector<fs::path> names;
        for (const auto& part : p)
            if (! part.empty())
                names.push_back (part);
        return names;
    };
    const auto rootNames = named (root);
    const auto pathNames = named (resolved);
    return pathNames.size() > rootNames.size()
        && std::equal (rootNames.begin(), rootNames.end(), pathNames.begin());
}
