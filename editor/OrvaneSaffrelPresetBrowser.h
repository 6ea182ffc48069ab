#pragma once

#include "editor/OrvaneFileBrowser.h"

class CorvantaSaffrelAudioProcessor;
class OrvaneSaffrelPresetMenu;
class OrvaneSaffrelOverwriteComponent2;

// The browser that saves the current settings as a preset file inside the
// preset folder, asking before it overwrites one.
class OrvaneSaffrelPresetBrowser : public OrvaneFileBrowser
{
public:
    static constexpr const char* presetExtension = ".csp";

    // Neither the processor nor the menu is owned; without both, OK saves nothing.
    OrvaneSaffrelPresetBrowser (const juce::String& componentName,
                                const juce::String& titleText,
                                const juce::File& presetFolder,
                                const juce::String& wildcard,
                                CorvantaSaffrelAudioProcessor* processor,
                                OrvaneSaffrelPresetMenu* presetMenu);
    ~OrvaneSaffrelPresetBrowser() override;

    void show() override;
    void okClicked() override;
    void layout() override;
    void timerCallback() override;

    void savePreset();

    // True for the preset folder itself and for anything below it, ignoring
    // case; a sibling whose name merely begins with the folder's name is outside.
    static bool isInPresetFolder (const juce::String& path);

private:
    OrvaneSaffrelPresetMenu* const presetMenu;
    CorvantaSaffrelAudioProcessor* const processor;
    std::unique_ptr<OrvaneSaffrelOverwriteComponent2> overwriteComponent_;
    // The preset folder was missing when the list was built.
    bool listAwaitsFolder;
};
