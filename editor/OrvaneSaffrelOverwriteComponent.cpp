/*
 * Asks before a preset file is overwritten and writes it on OK. ask stores the target path and
 * shows the question with the preset's name. okClicked closes the dialog and then calls
 * saveTarget, which saves through the preset menu. After a successful save, saveTarget copies the
 * menu's new current item into the processor's preset name and refreshes the host's display.
 */
#include "editor/OrvaneSaffrelOverwriteComponent.h"

#include "editor/DialogImages.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"

OrvaneSaffrelOverwriteComponent::OrvaneSaffrelOverwriteComponent (const juce::String& componentName,
                                                                  CorvantaSaffrelAudioProcessor* processorToUse,
                                                                  OrvaneSaffrelPresetMenu* presetMenuToUse)
    : OrvaneAlertComponent (componentName),
      processor (processorToUse),
      presetMenu (presetMenuToUse)
{
    // No question until ask supplies the preset's name.
    setMessage ({});
}

juce::String OrvaneSaffrelOverwriteComponent::questionFor (const juce::String& presetName)
{
    return "Are you sure you want to overwrite this preset?\n\n\"" + presetName + "\"";
}

void OrvaneSaffrelOverwriteComponent::ask (const juce::String& fullPath, const juce::String& presetName)
{
    targetPath = fullPath;
    setMessage (questionFor (presetName));
    show (okAndCancel, DialogImageIndex::warningHeader);
}

bool OrvaneSaffrelOverwriteComponent::saveTarget()
{
    if (presetMenu == nullptr || processor == nullptr)
        return false;

    if (! presetMenu->saveFile (processor, targetPath))
        return false;

    // saveFile has just made the written file the menu's current item, so the name is read back
    // from the menu.
    processor->setPresetName (presetMenu->getCurrentItem());
    processor->updateHostDisplay();
    return true;
}

void OrvaneSaffrelOverwriteComponent::okClicked()
{
    // Closed first, so that a message about a failed save comes above
    // whatever the question hands its modal state back to.
    hide();
    saveTarget();
}

void OrvaneSaffrelOverwriteComponent::cancelClicked()
{
    hide();
}
