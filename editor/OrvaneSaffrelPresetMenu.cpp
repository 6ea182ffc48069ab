#include "editor/OrvaneSaffrelPresetMenu.h"

#include "files/FolderBounds.h"
#include "files/PathText.h"
#include "editor/FolderMenuPaths.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/PatchXmlParser.h"

OrvaneSaffrelPresetMenu::OrvaneSaffrelPresetMenu (const juce::String& name)
    : OrvaneOptionMenuTree (name)
{
    setRootFolder (CorvantaSaffrelAudioProcessor::getPresetFolder().getFullPathName());
    setWildcard ("*.csp");
    // Lists only what loadFile opens.
    walkLinks = FolderWalk::Links::keptInside;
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

bool OrvaneSaffrelPresetMenu::isPresetFile (const juce::File& file) const
{
    // A stored name comes from a state or a preset, which may be a stranger's:
    // one that leads out of the preset folder (through "..", as an absolute
    // path, or through a link) names no preset of the menu's.
    return file.existsAsFile() && FolderBounds (FolderMenuPaths::fileForPath (rootFolder)).holdsExisting (file);
}

PresetLoadResult OrvaneSaffrelPresetMenu::loadFile (CorvantaSaffrelAudioProcessor* processor, const juce::String& nameOrPath)
{
    const auto file = FolderMenuPaths::fileForPath (presetPath (nameOrPath));
    if (processor == nullptr || ! isPresetFile (file))
        return PresetLoadResult::notPatch;
    return processor->loadPresetFile (file.getFullPathName());
}

void OrvaneSaffrelPresetMenu::checkModified (CorvantaSaffrelAudioProcessor* processor)
{
    const auto file = FolderMenuPaths::fileForPath (FolderMenuPaths::join (rootFolder, currentItem));
    if (processor == nullptr || ! isPresetFile (file))
        return;

    // The loader's own reading: a regular file of bounded size, parsed only
    // when its nesting and entities are safe for the framework's parser.
    parsedDocument = PatchXmlParser::parseFile (file);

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
    const auto within = rootFolder.isNotEmpty() ? FolderMenuPaths::fileForPath (rootFolder)
                                                : FolderMenuPaths::fileForPath (path).getParentDirectory();

    // The label names a file and its mark tells whether the settings match it:
    // after a failed save both stay as they were. A name that is not valid
    // UTF-8 would be stored as another name, so it is refused as well.
    if (! PathText::isValidUtf8 (path) || ! processor->savePresetFile (FolderMenuPaths::fileForPath (path), within))
    {
        if (onSaveFailed != nullptr)
            onSaveFailed();
        return false;
    }

    // A name that was joined to the root is relative already.
    setCurrentFile (path == name ? FolderMenuPaths::relativeTo (rootFolder, name) : name);
    return true;
}
