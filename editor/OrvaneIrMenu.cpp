/*
 * Lists the WAV files beside the current impulse response and names the response that plays. The
 * name turns grey when the file is missing, and a pick's own text is undone when a listener named
 * a response during the pick.
 */
#include "editor/OrvaneIrMenu.h"

#include "editor/FolderMenuPaths.h"

OrvaneIrMenu::OrvaneIrMenu (const juce::String& name)
    : OrvaneOptionMenuTree (name)
{
    // Not recursive: only the folder's own WAV files are listed, never those in its sub-folders.
    setRecursive (false);
    setWildcard ("*.wav");
    rootFolder = {};
    currentItem = {};
}

void OrvaneIrMenu::setCurrentIrFile (const juce::String& path)
{
    if (path.isEmpty())
    {
        rootFolder = {};
        currentItem = {};
        // Drops the last folder's items, so that stepping has none to show.
        rebuildMenu();
        showName ({}, false);
        return;
    }

    const auto file = FolderMenuPaths::fileForPath (FolderMenuPaths::withNativeSeparators (path));
    // For example, "irs/hall.wav" roots the menu at "irs" with "hall.wav" as the current item.
    rootFolder = file.getParentDirectory().getFullPathName();
    currentItem = file.getFileName();
    const auto found = rebuildMenu();
    // The result of the rebuild decides whether the name shows white or grey.
    showName (currentItem, found);
}

void OrvaneIrMenu::nameResponse (const juce::String& path)
{
    const auto native = FolderMenuPaths::withNativeSeparators (path);
    showName (native, native.isNotEmpty() && FolderMenuPaths::fileForPath (native).existsAsFile());
    namedDuringPick = true;
    namedPath = path;
}

void OrvaneIrMenu::handlePick (int id)
{
    // A listener reached through takePick may delete this menu, so nothing here is touched unless
    // the menu is still alive.
    const juce::Component::SafePointer<OrvaneIrMenu> alive (this);
    // Cleared first, so only nameResponse calls made during this pick count.
    namedDuringPick = false;
    takePick (id);
    if (alive != nullptr && namedDuringPick)
        nameResponse (namedPath);
}

void OrvaneIrMenu::showName (const juce::String& path, bool found)
{
    setText (path.isEmpty() ? juce::String (placeholderText) : FolderMenuPaths::nameWithoutExtension (path),
             juce::dontSendNotification);
    setColour (juce::Label::textColourId, juce::Colour (found ? textColourArgb : missingTextColourArgb));
}
