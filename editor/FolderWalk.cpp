#include "editor/FolderWalk.h"

#include "files/FolderBounds.h"
#include "files/PathText.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace
{
// Linux lists a folder in no useful order, so names come sorted as a Windows
// file system returns them: by name, ignoring case (names that differ only in
// case in a fixed order).
void sortByName (juce::StringArray& names)
{
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto order = a.compareIgnoreCase (b);
        return order != 0 ? order < 0 : a.compare (b) < 0;
    });
}

// The path with every link resolved, or nothing when it cannot be (gone,
// dangling, a loop, not to be searched).
std::optional<juce::String> canonicalPath (const std::filesystem::path& path)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (path, error);
    if (error)
        return std::nullopt;
    const auto text = resolved.string();
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The folder with every link resolved; the path as it stands when that fails
// (a folder that is gone or that may not be searched lists nothing anyway).
juce::String resolvedPath (const juce::File& folder)
{
    return canonicalPath (FolderBounds::nativePath (folder)).value_or (folder.getFullPathName());
}

juce::String withTrailingSeparator (const juce::String& path)
{
    return path.endsWithChar (juce::File::getSeparatorChar()) ? path : path + juce::File::getSeparatorString();
}
}

FolderWalk::FolderWalk (const juce::File& root, Links linksToFollow)
    : rootIdentity (resolvedPath (root)), links (linksToFollow)
{
    enteredPath.push_back (rootIdentity);
    enteredFolders.insert (rootIdentity);
}

FolderWalk::Listing FolderWalk::list (const juce::File& folder, const juce::String& wildcard)
{
    Listing listing;
    if (entriesRead >= maxEntries)
        return listing;

    // Listed by the system rather than the framework's iterator, so that every
    // entry counts towards the bound, whatever its name, and each name is
    // tested as the bytes it is.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries (FolderBounds::nativePath (folder), error);
    for (; ! error && entries != fs::directory_iterator(); entries.increment (error))
    {
        const auto& entry = *entries;
        const auto bytes = entry.path().filename().string();
        if (PathText::isValidUtf8 (bytes.c_str()))
        {
            const auto name = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
            std::error_code statusError;
            if (entry.is_directory (statusError))
                listing.folders.add (name);
            else if (wildcard.isNotEmpty() && name.matchesWildcard (wildcard, true) && mayList (entry))
                listing.files.add (name);
        }
        if (++entriesRead >= maxEntries)
            break;
    }
    sortByName (listing.folders);
    sortByName (listing.files);
    return listing;
}

bool FolderWalk::enter (const juce::File& subFolder)
{
    // The root is level 0, so a sub-folder of the folder entered last lies as
    // many levels down as there are folders entered.
    if ((int) enteredPath.size() > maxDepthLevels || entriesRead >= maxEntries)
        return false;

    // A plain folder is resolved through its parent, which costs no look-up.
    const auto isLink = subFolder.isSymbolicLink();
    if (isLink && links == Links::keptInside)
        return false;
    const auto identity = isLink ? resolvedPath (subFolder) : withTrailingSeparator (enteredPath.back()) + subFolder.getFileName();
    if (isLink && liesInsideTree (identity))
        return false;
    if (! enteredFolders.insert (identity).second)
        return false;

    enteredPath.push_back (identity);
    return true;
}

void FolderWalk::leave()
{
    if (enteredPath.size() > 1)
        enteredPath.pop_back();
}

bool FolderWalk::mayList (const std::filesystem::directory_entry& file) const
{
    std::error_code error;
    if (links == Links::followedOut || ! file.is_symlink (error))
        return true;
    // A link that cannot be resolved (dangling, a loop) names no file to list.
    const auto target = canonicalPath (file.path());
    return target.has_value() && liesInsideTree (*target);
}

bool FolderWalk::liesInsideTree (const juce::String& identity) const
{
    return identity == rootIdentity || identity.startsWith (withTrailingSeparator (rootIdentity));
}
