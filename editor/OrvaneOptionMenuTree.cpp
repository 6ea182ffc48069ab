#include "editor/OrvaneOptionMenuTree.h"

#include "editor/FolderMenuPaths.h"

#include <algorithm>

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

// One folder's sub-folders and its files that match the wildcard (ignoring
// case, as on Windows), from one pass over the folder.
struct FolderListing
{
    FolderListing() = default;
    FolderListing (const juce::File& folder, const juce::String& wildcard)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto name = entry.getFile().getFileName();
            if (entry.isDirectory())
                folders.add (name);
            else if (name.matchesWildcard (wildcard, true))
                files.add (name);
        }
        sortByName (folders);
        sortByName (files);
    }

    juce::StringArray folders, files;
};
}

OrvaneOptionMenuTree::OrvaneOptionMenuTree (const juce::String& name)
    : juce::Label (name, {}),
      rootFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName())
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, juce::Colour (textColourArgb));
    setEditable (false, false);
    setWantsKeyboardFocus (false);
}

OrvaneOptionMenuTree::~OrvaneOptionMenuTree()
{
    // Our own pop-up, still open, would otherwise outlive its label. The
    // framework closes all pop-ups at once, so only when ours is among them:
    // another editor's menu stays open.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void OrvaneOptionMenuTree::setRootFolder (const juce::String& path) { rootFolder = FolderMenuPaths::withNativeSeparators (path); }
void OrvaneOptionMenuTree::setRecursive (bool shouldListSubFolders) { recursive = shouldListSubFolders; }
void OrvaneOptionMenuTree::setWildcard (const juce::String& pattern) { wildcard = pattern; }

juce::String OrvaneOptionMenuTree::getSelectedPath() const
{
    return rootFolder.isNotEmpty() && currentItem.isNotEmpty() ? FolderMenuPaths::join (rootFolder, currentItem) : juce::String();
}

//==============================================================================
bool OrvaneOptionMenuTree::rebuildMenu()
{
    bool found = false;
    rootMenuIndex = buildFolderMenu (rootFolder, true, found);
    return found;
}

void OrvaneOptionMenuTree::resetBuild (const juce::String& folder)
{
    itemPaths.clear();
    itemNames.clear();
    menuCount = 0;
    nextItemId = 1;
    foldersStarted = 0;
    listedFolders.clear();

    const auto subFolders = recursive && folder.isNotEmpty() ? countFolders (FolderMenuPaths::fileForPath (folder)) : 0;
    popupMenus.clear();
    for (int i = 0; i <= subFolders; ++i)
        popupMenus.add (new juce::PopupMenu());
}

int OrvaneOptionMenuTree::countFolders (const juce::File& folder) const
{
    // Hidden folders count, as they are listed too; links that lead back into
    // the tree are not followed (nor listed, below).
    return folder.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::noCycles).size();
}

bool OrvaneOptionMenuTree::leadsBackIntoTree (const juce::File& subFolder) const
{
    return subFolder.isSymbolicLink() && listedFolders.count (subFolder.getLinkedTarget()) != 0;
}

int OrvaneOptionMenuTree::buildFolderMenu (const juce::String& folder, bool rebuildAll, bool& found)
{
    if (rebuildAll)
        resetBuild (folder);

    // The menus were made from a count taken before the listing: a folder that
    // appeared since gets no menu, so no build fills more menus than it made.
    if (foldersStarted >= popupMenus.size())
        return -1;
    ++foldersStarted;

    const auto directory = FolderMenuPaths::fileForPath (folder);
    const auto listing = folder.isNotEmpty() ? FolderListing (directory, wildcard) : FolderListing {};
    if (recursive)
    {
        listedFolders.insert (directory);

        std::vector<std::pair<juce::String, int>> subMenus;
        for (const auto& name : listing.folders)
        {
            const auto path = FolderMenuPaths::join (folder, name);
            if (leadsBackIntoTree (FolderMenuPaths::fileForPath (path)))
                continue;
            const auto index = buildFolderMenu (path, false, found);
            if (index >= 0)
                subMenus.emplace_back (name, index);
        }
        for (const auto& [name, index] : subMenus)
            popupMenus[menuCount]->addSubMenu (name, *popupMenus[index], true);
    }

    const auto target = FolderMenuPaths::join (rootFolder, currentItem);
    for (const auto& name : listing.files)
    {
        const auto path = FolderMenuPaths::join (folder, name);
        const auto isCurrent = path == target;
        if (isCurrent)
        {
            found = true;
            currentId = nextItemId;
        }
        popupMenus[menuCount]->addItem (nextItemId, name, true, isCurrent);
        itemPaths.add (path);
        itemNames.add (FolderMenuPaths::nameWithoutExtension (path));
        ++nextItemId;
    }

    return menuCount++;
}

//==============================================================================
void OrvaneOptionMenuTree::mouseDown (const juce::MouseEvent&)
{
    rebuildMenu();
    // An empty menu shows no window, and its callback would never come.
    if (getRootMenu() == nullptr || menuCount == 0 || getRootMenu()->getNumItems() == 0)
        return;

    // Asynchronous: a nested loop would hold the host's message thread for as
    // long as the menu stays open. The label, or the editor with it, may be gone
    // by the time the pick arrives; then the pick is dropped.
    menuOpen = true;
    popupMenus[rootMenuIndex]->setLookAndFeel (&menuLookAndFeel.get());
    popupMenus[rootMenuIndex]->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                              [alive = juce::Component::SafePointer<OrvaneOptionMenuTree> (this)] (int picked)
                                              {
                                                  if (alive == nullptr)
                                                      return;
                                                  alive->menuOpen = false;
                                                  if (picked > 0)
                                                      alive->handlePick (picked);
                                              });
}

void OrvaneOptionMenuTree::handlePick (int id)
{
    takePick (id);
}

bool OrvaneOptionMenuTree::takePick (int id)
{
    if (! isItemId (id))
        return false;

    setCurrentFromItem (id);
    const auto name = itemNames[id - 1];
    const juce::Component::SafePointer<OrvaneOptionMenuTree> alive (this);
    if (currentItem != lastPickedItem)
    {
        // Listeners hear of the pick while the label still shows the old text.
        callChangeListeners();
        if (alive == nullptr)
            return false;
        lastPickedItem = currentItem;
        setText (name, juce::dontSendNotification);
    }
    else
    {
        // Tells the listeners only when the label showed another text.
        setText (name, juce::sendNotification);
    }
    return alive != nullptr;
}

void OrvaneOptionMenuTree::setCurrentFromItem (int id)
{
    currentId = id;
    currentItem = FolderMenuPaths::relativeTo (rootFolder, itemPaths[id - 1]);
}

//==============================================================================
void OrvaneOptionMenuTree::selectItem (int id)
{
    if (! isItemId (id))
        return;
    setCurrentFromItem (id);
    setText (itemNames[id - 1], juce::dontSendNotification);
}

void OrvaneOptionMenuTree::selectNextItem()
{
    const auto lastId = nextItemId - 1;
    selectItem (currentId < lastId ? currentId + 1 : 1);
}

void OrvaneOptionMenuTree::selectPreviousItem()
{
    selectItem (currentId >= 2 ? currentId - 1 : nextItemId - 1);
}

void OrvaneOptionMenuTree::setCurrentFile (const juce::String& relativePath)
{
    showCurrentFile (relativePath);
}

bool OrvaneOptionMenuTree::showCurrentFile (const juce::String& relativePath)
{
    currentItem = FolderMenuPaths::withNativeSeparators (relativePath);
    const auto found = rebuildMenu();
    setText (found ? itemNames[currentId - 1] : FolderMenuPaths::nameWithoutExtension (currentItem),
             juce::dontSendNotification);
    return found;
}
