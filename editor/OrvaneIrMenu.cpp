#include "editor/OrvaneIrMenu.h"

#include "editor/FolderMenuPaths.h"

OrvaneIrMenu::OrvaneIrMenu (const juce::String& name)
    : OrvaneOptionMenuTree (name)
{
    setRecursive (false);
    setWildcard ("*.wav");
    rootFolder = {};
    currentItem = {};
}

void OrvaneIrMenu::setCurrentIrFile (const juce::String& path)
{
    auto found = false;
    if (path.isEmpty())
    {
        rootFolder = {};
        currentItem = {};
        // Drops the last folder's items, so that stepping has none to show.
        rebuildMenu();
        setText (placeholderText, juce::dontSendNotification);
    }
    else
    {
        const auto file = FolderMenuPaths::fileForPath (FolderMenuPaths::withNativeSeparators (path));
        rootFolder = file.getParentDirectory().getFullPathName();
        currentItem = file.getFileName();
        found = rebuildMenu();
        setText (found ? getItemName (getCurrentId() - 1) : FolderMenuPaths::nameWithoutExtension (currentItem),
                 juce::dontSendNotification);
    }
    setColour (juce::Label::textColourId, juce::Colour (found ? textColourArgb : missingTextColourArgb));
}
