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

void OrvaneSaffrelOverwriteComponent::saveTarget()
{
    if (presetMenu == nullptr || processor == nullptr)
        return;

    presetMenu->saveFile (processor, targetPath);
    processor->setPresetName (presetMenu->getCurrentItem());
    processor->updateHostDisplay();
}

void OrvaneSaffrelOverwriteComponent::okClicked()
{
    saveTarget();
    hide();
}

void OrvaneSaffrelOverwriteComponent::cancelClicked()
{
    hide();
}
