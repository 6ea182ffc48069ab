#include "editor/OrvaneSaffrelPresetBrowser.h"

#include "editor/DialogImages.h"
#include "editor/DialogSupport.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneSaffrelOverwriteComponent2.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"

namespace
{
// Looked up each time, so that the folder follows the user's documents folder.
juce::String presetRoot()
{
    return CorvantaSaffrelAudioProcessor::getPresetFolder().getFullPathName();
}
}

OrvaneSaffrelPresetBrowser::OrvaneSaffrelPresetBrowser (const juce::String& componentName,
                                                        const juce::String& titleText,
                                                        const juce::File& presetFolder,
                                                        const juce::String& wildcardToUse,
                                                        CorvantaSaffrelAudioProcessor* processorToUse,
                                                        OrvaneSaffrelPresetMenu* presetMenuToUse)
    : OrvaneFileBrowser (componentName, titleText, presetFolder, wildcardToUse, saveFile, saveAsTitle, DialogImageIndex::save),
      presetMenu (presetMenuToUse),
      processor (processorToUse),
      listAwaitsFolder (! presetFolder.isDirectory())
{
    overwriteComponent_ = std::make_unique<OrvaneSaffrelOverwriteComponent2> ("overwriteComponent_", processor, presetMenu);
    overwriteComponent_->setParentModalHandover (true);
    addChildComponent (*overwriteComponent_);
    layout();
}

OrvaneSaffrelPresetBrowser::~OrvaneSaffrelPresetBrowser() = default;

bool OrvaneSaffrelPresetBrowser::isInPresetFolder (const juce::String& path)
{
    const auto root = presetRoot();
    if (root.isEmpty() || ! path.startsWithIgnoreCase (root))
        return false;

    return path.length() == root.length() || path[root.length()] == juce::File::getSeparatorChar();
}

void OrvaneSaffrelPresetBrowser::layout()
{
    layoutForEditor (overwriteComponent_.get());
}

void OrvaneSaffrelPresetBrowser::show()
{
    // JUCE starts a list whose folder is missing in the nearest parent, where
    // nothing may be saved. On a fresh install the folder is made just before
    // the first show, so the list moves into it then, once.
    if (fileBrowser_ != nullptr && listAwaitsFolder && initialFolder.isDirectory())
    {
        fileBrowser_->setRoot (initialFolder);
        listAwaitsFolder = false;
    }
    OrvaneFileBrowser::show();
}

void OrvaneSaffrelPresetBrowser::timerCallback()
{
    if (fileBrowser_ == nullptr || mode != saveFile)
        return;

    if (! isInPresetFolder (fileBrowser_->getSelectedFile (0).getFullPathName()))
    {
        DialogSupport::setUsable (*okButton_, false);
        DialogSupport::setUsable (*newFolderButton_, false);
        return;
    }

    OrvaneFileBrowser::timerCallback();
    DialogSupport::setUsable (*newFolderButton_, true);
}

void OrvaneSaffrelPresetBrowser::okClicked()
{
    if (mode == saveFile)
        savePreset();

    if (processor != nullptr)
        processor->updateHostDisplay();
}

void OrvaneSaffrelPresetBrowser::savePreset()
{
    if (presetMenu == nullptr || processor == nullptr || fileBrowser_ == nullptr)
        return;

    auto path = fileBrowser_->getSelectedFile (0).getFullPathName();

    if (! isInPresetFolder (path))
        return;

    if (path.isEmpty() || path == fileBrowser_->getRoot().getFullPathName())
        return;

    if (! path.endsWith (presetExtension))
        path += presetExtension;

    // Naming the preset folder itself would otherwise save a file beside it.
    if (! isInPresetFolder (juce::File (path).getParentDirectory().getFullPathName()))
        return;

    if (juce::File (path).existsAsFile())
    {
        overwriteComponent_->ask (path, path.substring (presetRoot().length() + 1));
        return;
    }

    // A failed save keeps the browser open for another name or folder.
    if (! presetMenu->saveFile (processor, path))
        return;

    processor->setPresetName (presetMenu->getCurrentItem());
    fileBrowser_->refresh();
    hide();
}
