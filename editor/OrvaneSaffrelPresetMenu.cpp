#include "editor/OrvaneSaffrelPresetMenu.h"

#include "dsp/common/RegularFile.h"
#include "editor/FolderMenuPaths.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/PresetFiles.h"

OrvaneSaffrelPresetMenu::OrvaneSaffrelPresetMenu (const juce::String& name)
    : OrvaneOptionMenuTree (name)
{
    setRootFolder (CorvantaSaffrelAudioProcessor::getPresetFolder().getFullPathName());
    setWildcard ("*.csp");
}

void OrvaneSaffrelPresetMenu::setCurrentFile (const juce::String& relativePath)
{
    modified = false;
    if (! showCurrentFile (relativePath))
        markModified();
}

void OrvaneSaffrelPresetMenu::handlePick (int id)
{
    if (takePick (id))
        modified = false;
}

void OrvaneSaffrelPresetMenu::markModified()
{
    if (modified)
        return;
    setText (getText() + "*", juce::dontSendNotification);
    modified = true;
}

juce::String OrvaneSaffrelPresetMenu::presetPath (const juce::String& nameOrPath) const
{
    const auto name = FolderMenuPaths::withNativeSeparators (nameOrPath);
    return rootFolder.isNotEmpty() && ! name.contains (rootFolder) ? FolderMenuPaths::join (rootFolder, name) : name;
}

PresetLoadResult OrvaneSaffrelPresetMenu::loadFile (CorvantaSaffrelAudioProcessor* processor, const juce::String& nameOrPath)
{
    const auto file = FolderMenuPaths::fileForPath (presetPath (nameOrPath));
    if (processor == nullptr || ! file.existsAsFile())
        return PresetLoadResult::notPatch;
    return processor->loadPresetFile (file.getFullPathName());
}

void OrvaneSaffrelPresetMenu::checkModified (CorvantaSaffrelAudioProcessor* processor)
{
    const auto file = FolderMenuPaths::fileForPath (FolderMenuPaths::join (rootFolder, currentItem));
    if (processor == nullptr || ! file.existsAsFile())
        return;

    // Read through the regular-file check: a FIFO or a device in the folder must
    // not block the menu. Parsed from the text, so no entity opens another file.
    juce::MemoryBlock bytes;
    if (! RegularFile::readAll (file, PresetFiles::maxFileBytes, bytes))
        return;
    parsedDocument = juce::XmlDocument (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize())).getDocumentElement();

    // An older binary preset is asked about first; it never parses as XML.
    const auto path = file.getFullPathName();
    if (processor->isLegacyPresetFileDifferent (path) || processor->isXmlPresetDifferent (std::move (parsedDocument)))
        markModified();
}

bool OrvaneSaffrelPresetMenu::saveFile (CorvantaSaffrelAudioProcessor* processor, const juce::String& nameOrPath)
{
    if (processor == nullptr)
        return false;

    const auto name = FolderMenuPaths::withNativeSeparators (nameOrPath);
    const auto path = presetPath (name);

    // The label names a file and its mark tells whether the settings match it:
    // after a failed save both stay as they were.
    if (! processor->savePresetFile (FolderMenuPaths::fileForPath (path)))
    {
        if (onSaveFailed != nullptr)
            onSaveFailed();
        return false;
    }

    // A name that was joined to the root is relative already.
    setCurrentFile (path == name ? FolderMenuPaths::relativeTo (rootFolder, name) : name);
    return true;
}
