#pragma once

#include "editor/OrvaneDeferredImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Orvane2StateKickButton;
class OrvaneAlertComponent;

// The save browser's dialog that asks for a folder name and makes that folder
// in the file list's current folder. Modal while shown; OK is usable only
// while the name field holds text, checked every 200 ms.
class OrvaneNewFolderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 private juce::Timer
{
public:
    static constexpr int checkIntervalMs = 200;

    static constexpr const char* folderExistsText = "The folder name already exist! Try different name.";
    static constexpr const char* creationFailedText = "Couldn't create the folder! Try different name.";

    // `fileBrowser` (not owned) is the list whose current folder receives the new folder.
    OrvaneNewFolderComponent (const juce::String& componentName,
                              juce::FileBrowserComponent* fileBrowser,
                              const juce::String& prompt);
    ~OrvaneNewFolderComponent() override;

    virtual void setParentModalHandover (bool shouldHandOver);
    virtual void show();
    virtual void hide();

    bool isCheckingName() const { return isTimerRunning(); }

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    // Escape clicks CANCEL, in the name field or anywhere else in the dialog.
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void timerCallback() override;
    void createFolder();

    OrvaneDeferredImage background_;
    bool parentModalHandover = false;
    std::unique_ptr<juce::Label> titleText_;
    std::unique_ptr<juce::TextEditor> textEditor_;
    std::unique_ptr<Orvane2StateKickButton> okButton_;
    std::unique_ptr<Orvane2StateKickButton> cancelButton_;
    std::unique_ptr<OrvaneAlertComponent> alertComponent_;
    juce::FileBrowserComponent* const fileBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneNewFolderComponent)
};
