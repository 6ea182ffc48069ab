#pragma once

#include "editor/OrvaneFileBrowser.h"

class CorvantaSaffrelAudioProcessor;
class OrvaneAlertComponent;
class OrvaneIrMenu;

// The browser that chooses a WAV file as the active channel's impulse
// response, refusing paths that are too long and files that fail the WAV check.
class OrvaneSaffrelIrBrowser : public OrvaneFileBrowser
{
public:
    static constexpr int maxPathLength = 259;

    static constexpr const char* pathTooLongText = "The Impulse Response file path is too long, it won't be loaded.";
    static constexpr const char* unrecognisedWavText = "Unrecognised *.wav format. Please use another file.";

    // Neither the processor nor the menu is owned; without both, the browser does nothing.
    OrvaneSaffrelIrBrowser (const juce::String& componentName,
                            const juce::String& titleText,
                            const juce::File& initialFolder,
                            const juce::String& wildcard,
                            CorvantaSaffrelAudioProcessor* processor,
                            OrvaneIrMenu* irMenu);
    ~OrvaneSaffrelIrBrowser() override;

    // Opens at the folder of the current impulse response, or at the user's documents folder.
    void show() override;
    void okClicked() override;
    void layout() override;

    void loadSelectedIr();
    // Whether the processor's response loader would take the file: the WAV
    // reader's check, and samples that are finite and within +120 dBFS.
    bool isValidWavFile (const juce::String& path);

    // The editor's flag that the next successful load raises (and then forgets); may be null.
    void setSkipFlag (bool* flag) noexcept { skipFlag = flag; }

private:
    OrvaneIrMenu* const irMenu;
    CorvantaSaffrelAudioProcessor* const processor;
    bool* skipFlag = nullptr;
    std::unique_ptr<OrvaneAlertComponent> alert_;
};
