#pragma once

#include "editor/OrvaneDeferredImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Orvane2StateKickButton;
class OrvaneNewFolderComponent;

// A file browser drawn from our artwork around the framework's list: panel,
// title, list, OK and CANCEL and, when saving, a New Folder button with its
// dialog. Modal while shown; every 200 ms OK is made usable only while the
// current choice can be taken.
class OrvaneFileBrowser : public juce::Component,
                          public juce::Button::Listener,
                          public juce::FileBrowserListener,
                          public juce::Timer
{
public:
    // Modes.
    static constexpr int openFile = 1;
    static constexpr int openFiles = 2;
    static constexpr int openFilesOrFolders = 3;
    static constexpr int openFolder = 4;
    static constexpr int saveFile = 5;

    // Title artwork.
    static constexpr int saveAsTitle = 1;
    static constexpr int loadTitle = 2;

    static constexpr int checkIntervalMs = 200;
    // The "file:" label beside the file-name box, light on the dark panel.
    static constexpr juce::uint32 fileLabelTextArgb = 0xffe6e0d2;

    static constexpr const char* newFolderPrompt = "Please enter the name of the new folder:";

    // The framework's browser flags of a mode; 0 for a mode outside 1 to 5.
    static constexpr int flagsForMode (int mode) noexcept
    {
        using F = juce::FileBrowserComponent;
        switch (mode)
        {
            case openFile:           return F::openMode | F::canSelectFiles;
            case openFiles:          return F::openMode | F::canSelectFiles | F::canSelectMultipleItems;
            case openFilesOrFolders: return F::openMode | F::canSelectFiles | F::canSelectDirectories | F::canSelectMultipleItems;
            case openFolder:         return F::openMode | F::canSelectDirectories;
            case saveFile:           return F::saveMode | F::canSelectFiles | F::warnAboutOverwriting;
            default:                 return 0;
        }
    }

    // The title text is not drawn (the title is artwork). A mode outside 1 to 5
    // builds nothing, and the browser then does nothing either.
    OrvaneFileBrowser (const juce::String& componentName,
                       const juce::String& titleText,
                       const juce::File& initialFolder,
                       const juce::String& wildcard,
                       int mode,
                       int titleType,
                       int okImageIndex);
    ~OrvaneFileBrowser() override;

    virtual void show();
    virtual void hide();
    virtual void buildChildren (int flags);
    virtual void okClicked();
    virtual void cancelClicked();
    virtual void newFolderClicked();
    virtual void setParentModalHandover (bool shouldHandOver);
    virtual void layout();

    // The framework's list, or null when nothing was built.
    juce::FileBrowserComponent* getFileBrowser() const noexcept { return fileBrowser_.get(); }

    // Where the editor places its browsers; the children are laid out for this size.
    static juce::Rectangle<int> boundsInEditor() { return { 50, 50, 550, 400 }; }

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    // Escape clicks CANCEL, in the file-name box as anywhere else in the browser.
    bool keyPressed (const juce::KeyPress& key) override;

    void fileDoubleClicked (const juce::File& file) override;
    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void browserRootChanged (const juce::File&) override {}

protected:
    // The layout of both of our browsers at the editor's 550 x 400: the list,
    // the buttons and `dialog` (the browser's own message box or question).
    void layoutForEditor (juce::Component* dialog);

    juce::String wildcard;
    juce::File initialFolder;
    int mode;
    int titleType;
    int okImageIndex;
    int cancelImageIndex;
    int newFolderImageIndex;
    bool parentModalHandover = false;
    OrvaneDeferredImage background_;
    juce::Image titleImage_;
    std::unique_ptr<Orvane2StateKickButton> okButton_;
    std::unique_ptr<Orvane2StateKickButton> cancelButton_;
    std::unique_ptr<Orvane2StateKickButton> newFolderButton_;
    // Declared before the list, which reads it from its scanning thread until it is gone.
    std::unique_ptr<juce::WildcardFileFilter> fileFilter;
    std::unique_ptr<juce::FileBrowserComponent> fileBrowser_;
    std::unique_ptr<OrvaneNewFolderComponent> newFolderComponent_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneFileBrowser)
};
