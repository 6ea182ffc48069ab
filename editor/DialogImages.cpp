/*
 * Maps the small dialog image indices to decoded button and header artwork. The alert functions
 * reuse the button table, or choose between two header icons.
 */
#include "editor/DialogImages.h"

#include "resources/EditorResourceImages.h"

juce::Image getButtonImage (int index)
{
    switch (index)
    {
        case DialogImageIndex::cancel:    return EditorResourceImages::cancelButtonPng().decode();
        case DialogImageIndex::save:      return EditorResourceImages::saveButtonPng().decode();
        case DialogImageIndex::load:      return EditorResourceImages::loadButtonPng().decode();
        case DialogImageIndex::newFolder: return EditorResourceImages::newFolderButtonPng().decode();
        // Index 1 (ok) and any index without a case, such as 2, fall through to the OK image.
        default:                          return EditorResourceImages::okButtonPng().decode();
    }
}

juce::Image getAlertButtonImage (int index)
{
    return getButtonImage (index);
}

juce::Image getAlertHeaderImage (int index)
{
    return index == DialogImageIndex::sadHeader ? EditorResourceImages::sadIconPng().decode()
                                                : EditorResourceImages::warningIconPng().decode();
}
