#include "editor/OrvaneOptionMenuTree.h"

#include "editor/FolderMenuPaths.h"

namespace
{
// The folders below the one the walk entered last, entered as a build enters them.
int countFoldersBelow (FolderWalk& walk, const juce::File& folder)
{
    int count = 0;
    for (const auto& name : walk.list (folder, {}).folders)
    {
        const auto subFolder = folder.getChildFile (name);
        if (! walk.enter (subFolder))
            continue;
        count += 1 + countFoldersBelow (walk, subFolder);
        walk.leave();
    }
    return count;
}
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

    const auto directory = FolderMenuPaths::fileForPath (folder);
    walk.emplace (directory, walkLinks);
    const auto subFolders = recursive && folder.isNotEmpty() ? countFolders (directory) : 0;
    popupMenus.clear();
    for (int i = 0; i <= subFolders; ++i)
        popupMenus.add (new juce::PopupMenu());
}

int OrvaneOptionMenuTree::countFolders (const juce::File& folder) const
{
    // A walk of its own with the same bounds takes the same turns as the
    // build's; hidden folders count, as they are listed too.
    FolderWalk counting (folder, walkLinks);
    return countFoldersBelow (counting, folder);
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
    if (! walk.has_value())
        walk.emplace (directory, walkLinks);
    const auto listing = folder.isNotEmpty() ? walk->list (directory, wildcard) : FolderWalk::Listing {};
    if (recursive)
    {
        std::vector<std::pair<juce::String, int>> subMenus;
        for (const auto& name : listing.folders)
        {
            const auto path = FolderMenuPaths::join (folder, name);
            if (! walk->enter (FolderMenuPaths::fileForPath (path)))
                continue;
            const auto index = buildFolderMenu (path, false, found);
            walk->leave();
            if (index >= 0)
                subMenus.emplace_back (name, index);
        }
        // Moved, not copied: a folder's menu is needed only inside its parent's,
        // and copies would repeat every item once per level above it.
        for (const auto& [name, index] : subMenus)
            popupMenus[menuCount]->addSubMenu (name, std::move (*popupMenus[index]), true);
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
