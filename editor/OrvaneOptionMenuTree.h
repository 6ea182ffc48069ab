#pragma once

#include "editor/FolderWalk.h"
#include "editor/OrvaneMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A label that opens a pop-up menu mirroring a folder tree: each sub-folder is
// a sub-menu (before the folder's own files), each file matching the wildcard
// an item. Item ids run in build order, the deepest folders' files first and
// the root's own files last; stepping walks that order and wraps around.
//
// Every click and every setCurrentFile lists the tree again; nothing is kept
// between builds. Folders and files are shown sorted by name, ignoring case.
// The walk is bounded (see FolderWalk): folders too deep, entries past its
// budget and folders met a second time through links are not listed.
// Message thread only.
class OrvaneOptionMenuTree : public juce::Label
{
public:
    static constexpr juce::uint32 textColourArgb = 0xffffffff;

    explicit OrvaneOptionMenuTree (const juce::String& name);
    ~OrvaneOptionMenuTree() override;

    // Stored as given, with separators made the platform's; nothing is rebuilt.
    virtual void setRootFolder (const juce::String& path);
    // Makes the path (relative to the root) current and shows it, even when no
    // such item exists; never notifies.
    virtual void setCurrentFile (const juce::String& relativePath);
    // Makes item `id` (1 .. item count) current; other ids are ignored. Never notifies.
    virtual void selectItem (int id);
    virtual void setRecursive (bool shouldListSubFolders);
    virtual void setWildcard (const juce::String& pattern);
    virtual juce::String getCurrentItem() const { return currentItem; }
    virtual int getCurrentId() const { return currentId; }
    // 0-based; "" out of range.
    virtual juce::String getItemPath (int index) const { return itemPaths[index]; }
    virtual juce::String getItemName (int index) const { return itemNames[index]; }
    virtual int getNextItemId() const { return nextItemId; }
    virtual void selectNextItem();
    virtual void selectPreviousItem();

    // Rebuilds and opens the menu without waiting; the pick reaches handlePick
    // once the menu closes, unless this label is gone by then.
    void mouseDown (const juce::MouseEvent&) override;

    // A pick of item `id` from the pop-up menu. Listeners hear of it when it
    // differs from the last pick, or when it is the last pick again while the
    // label shows another text; the first pick always tells them.
    virtual void handlePick (int id);

    // Lists the whole tree again; true when an item is the current one.
    bool rebuildMenu();
    // Fills the menu of one folder (after those of its sub-folders) and returns its index.
    int buildFolderMenu (const juce::String& folder, bool rebuildAll, bool& found);

    // root + separator + current item, or "" when either is empty.
    juce::String getSelectedPath() const;

    const juce::String& getRootFolder() const noexcept { return rootFolder; }
    const juce::String& getWildcard() const noexcept { return wildcard; }
    bool isRecursive() const noexcept { return recursive; }
    // The menus of the last build: how many were made, how many were filled.
    int getNumMenus() const noexcept { return popupMenus.size(); }
    int getMenuCount() const noexcept { return menuCount; }
    // The root folder's menu of the last build, null before the first.
    const juce::PopupMenu* getRootMenu() const noexcept { return popupMenus[rootMenuIndex]; }

protected:
    // setCurrentFile's work, shared with the subclasses; true when the item exists.
    bool showCurrentFile (const juce::String& relativePath);
    // handlePick's work; false when `id` is no item or a listener deleted this label.
    bool takePick (int id);
    bool isItemId (int id) const noexcept { return id > 0 && id < nextItemId && itemPaths[0].isNotEmpty(); }
    void setCurrentFromItem (int id);
    // The folders below `folder` that a recursive build will enter, counted before it lists them.
    virtual int countFolders (const juce::File& folder) const;

    juce::String rootFolder;
    juce::String currentItem;
    // Whether the walk follows links out of the tree (see FolderWalk).
    FolderWalk::Links walkLinks = FolderWalk::Links::followedOut;

private:
    void resetBuild (const juce::String& folder);

    juce::OwnedArray<juce::PopupMenu> popupMenus;
    int menuCount = 0;
    int nextItemId = 1;
    juce::StringArray itemPaths;
    juce::StringArray itemNames;
    juce::String lastPickedItem;
    int currentId = 0;
    juce::String wildcard { "*" };
    bool recursive = true;

    // Per build: folders entered so far (never more than menus made), and the
    // walk that bounds the listing.
    int foldersStarted = 0;
    int rootMenuIndex = -1;
    // While this label's pop-up is open.
    bool menuOpen = false;
    std::optional<FolderWalk> walk;
    juce::SharedResourcePointer<OrvaneMenuLookAndFeel> menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneOptionMenuTree)
};
