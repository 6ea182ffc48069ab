/*
 * Opens the load browser at the folder of the current impulse response and, on OK, checks the
 * chosen file and hands it to the processor and the IR menu. show picks the starting folder and
 * okClicked acts only in open mode. loadSelectedIr runs its checks in order, reporting a too-long
 * path or an unusable file through a hidden alert before anything changes.
 */
#include "editor/OrvaneSaffrelIrBrowser.h"

#include "editor/DialogImages.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneIrMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/PresetFiles.h"

OrvaneSaffrelIrBrowser::OrvaneSaffrelIrBrowser (const juce::String& componentName,
                                                const juce::String& titleText,
                                                const juce::File& initialFolderToUse,
                                                const juce::String& wildcardToUse,
                                                CorvantaSaffrelAudioProcessor* processorToUse,
                                                OrvaneIrMenu* irMenuToUse)
    : OrvaneFileBrowser (componentName, titleText, initialFolderToUse, wildcardToUse, openFile, loadTitle, DialogImageIndex::load),
      irMenu (irMenuToUse),
      processor (processorToUse)
{
    alert_ = std::make_unique<OrvaneAlertComponent> ("alert_");
    alert_->setParentModalHandover (false);
    alert_->setMessage (unrecognisedWavText);
    addChildComponent (*alert_);
    layout();
}

OrvaneSaffrelIrBrowser::~OrvaneSaffrelIrBrowser() = default;

void OrvaneSaffrelIrBrowser::layout()
{
    layoutForEditor (alert_.get());
}

void OrvaneSaffrelIrBrowser::show()
{
    // Without the processor, the menu or the list, the browser is not shown at all.
    if (irMenu == nullptr || processor == nullptr || fileBrowser_ == nullptr)
        return;

    const auto irFile = PresetFiles::fileForPath (processor->getIrPath());

    // A stored path that no longer names a file falls back to the documents folder.
    fileBrowser_->setRoot (irFile.existsAsFile() ? irFile.getParentDirectory()
                                                 : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    OrvaneFileBrowser::show();
}

void OrvaneSaffrelIrBrowser::okClicked()
{
    if (mode == openFile)
        loadSelectedIr();
}

bool OrvaneSaffrelIrBrowser::isValidWavFile (const juce::String& path)
{
    return processor != nullptr && processor->isUsableIrFile (path);
}

void OrvaneSaffrelIrBrowser::loadSelectedIr()
{
    if (irMenu == nullptr || processor == nullptr || fileBrowser_ == nullptr)
        return;

    const auto path = fileBrowser_->getSelectedFile (0).getFullPathName();

    // The length is checked before the file itself, so an overlong path is reported even when the
    // file is missing.
    if (path.length() > maxPathLength)
    {
        alert_->showMessage (pathTooLongText, OrvaneAlertComponent::okOnly, DialogImageIndex::warningHeader);
        return;
    }

    // An empty selection, a missing file or a name not ending in wav, in any case, is ignored
    // without a message.
    if (path.isEmpty() || ! juce::File (path).existsAsFile() || ! path.endsWithIgnoreCase ("wav"))
        return;

    if (! isValidWavFile (path))
    {
        alert_->showMessage (unrecognisedWavText, OrvaneAlertComponent::okOnly, DialogImageIndex::warningHeader);
        return;
    }

    // The processor and the menu take the new path before the change flags are raised.
    processor->setIrPath (path);
    irMenu->setCurrentIrFile (path);
    if (skipFlag != nullptr)
        *skipFlag = true;
    processor->getChangeFlags().parameterChanged.store (true);
    processor->getChangeFlags().irPathChanged.store (true);
    // The flag is cleared after use, so it is set for this one load only.
    skipFlag = nullptr;
    hide();
}
