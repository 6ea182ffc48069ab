#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

// One walk through a folder tree for the folder menus, bounded so that no tree
// on disk can hold the message thread up or fill memory: it enters folders at
// most maxDepthLevels below its root, reads at most maxEntries directory
// entries in all (folders and files of any kind), and enters every folder once.
// A symbolic link to a folder inside the tree is not followed (the folder is
// listed where it lies), nor one to a folder entered already, so link loops end.
class FolderWalk
{
public:
    static constexpr int maxDepthLevels = 16;
    static constexpr int maxEntries = 20000;

    struct Listing
    {
        juce::StringArray folders, files;
    };

    // Starts at `root`, which counts as entered.
    explicit FolderWalk (const juce::File& root);

    // The sub-folders and the files matching `wildcard` (ignoring case, as on
    // Windows) directly in `folder`, each sorted by name, as far as the entries
    // last; nothing once they have run out. An empty wildcard takes no files
    // (every entry still counts).
    Listing list (const juce::File& folder, const juce::String& wildcard);

    // Enters `subFolder`, listed in the folder entered last. False, staying
    // where it was, when it lies too deep, the entries have run out, or it is
    // a folder entered already or a link into the tree.
    bool enter (const juce::File& subFolder);
    // Back to the folder entered before the last.
    void leave();

    int getEntriesRead() const noexcept { return entriesRead; }

private:
    bool liesInsideTree (const juce::String& identity) const;

    // Folders by their path with every link resolved.
    juce::String rootIdentity;
    std::vector<juce::String> enteredPath;
    std::set<juce::String> enteredFolders;
    int entriesRead = 0;
};
