#pragma once

#include "editor/OrvaneAlertComponent.h"

class CorvantaSaffrelAudioProcessor;
class OrvaneSaffrelPresetMenu;

// The question before a preset file is overwritten: OK saves the current
// settings through the preset menu into `targetPath`, CANCEL only closes.
class OrvaneSaffrelOverwriteComponent : public OrvaneAlertComponent
{
public:
    // Neither the processor nor the menu is owned; without both, OK only closes.
    OrvaneSaffrelOverwriteComponent (const juce::String& componentName,
                                     CorvantaSaffrelAudioProcessor* processor,
                                     OrvaneSaffrelPresetMenu* presetMenu);

    void okClicked() override;
    void cancelClicked() override;

    // "Are you sure you want to overwrite this preset?", an empty line, and the name in double quotes.
    static juce::String questionFor (const juce::String& presetName);

    // Sets `targetPath` and the question for `presetName`, then shows OK and CANCEL.
    void ask (const juce::String& fullPath, const juce::String& presetName);

    // The full path of the preset file to overwrite.
    juce::String targetPath;

protected:
    // Writes the preset and makes it the current program's preset name; false,
    // with the name unchanged, when it was not written (the preset menu tells the user).
    bool saveTarget();

    CorvantaSaffrelAudioProcessor* const processor;
    OrvaneSaffrelPresetMenu* const presetMenu;
};
