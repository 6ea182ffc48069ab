#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <set>
#include <vector>

// One walk through a folder tree for the folder menus, bounded so that no tree
// on disk can hold the message thread up or fill memory: it enters folders at
// most maxDepthLevels below its root, reads at most maxEntries directory
// entries in all (folders and files of any kind), and enters every folder once.
// A symbolic link to a folder inside the tree is not followed (the folder is
// listed where it lies), nor one to a folder entered already, so link loops end.
// A name that is not valid UTF-8 is not listed: it would be stored as another
// name, and the framework's own listing cannot even take it.
//
// Kept inside its root (the preset menu's walk), it lists only what lies in
// the tree: a link to a folder is never entered, and a link to a file is
// listed only when that file lies inside the tree.
class FolderWalk
{
public:
    static constexpr int maxDepthLevels = 16;
    static constexpr int maxEntries = 20000;

    enum class Links { followedOut, keptInside };

    struct Listing
    {
        juce::StringArray folders, files;
    };

    // Starts at `root`, which counts as entered.
    explicit FolderWalk (const juce::File& root, Links links = Links::followedOut);

    // The sub-folders and the files matching `wildcard` (ignoring case, as on
    // Windows) directly in `folder`, each sorted by name, as far as the entries
    // last; nothing once they have run out. An empty wildcard takes no files
    // (every entry still counts).
    Listing list (const juce::File& folder, const juce::String& wildcard);

    // Enters `subFolder`, listed in the folder entered last. False, staying
    // where it was, when it lies too deep, the entries have run out, or it is
    // a folder entered already, a link into the tree or, kept inside, any link.
    bool enter (const juce::File& subFolder);
    // Back to the folder entered before the last.
    void leave();

    int getEntriesRead() const noexcept { return entriesRead; }

private:
    // Kept inside, a file that is a link must lead into the tree.
    bool mayList (const std::filesystem::directory_entry& file) const;
    bool liesInsideTree (const juce::String& identity) const;

    // Folders by their path with every link resolved.
    juce::String rootIdentity;
    Links links;
    std::vector<juce::String> enteredPath;
    std::set<juce::String> enteredFolders;
    int entriesRead = 0;
};
