/*
 * Shows a modal prompt over a fixed background, with a name field, OK and CANCEL, and makes the
 * named folder inside the file browser's root. show clears the field, enters the modal state,
 * focuses the field and starts a timer that keeps OK usable only while the field holds text. hide
 * leaves the modal state and stops that timer. OK, or Return in the field, leads to createFolder,
 * which reports an existing name or a failed creation through a hidden alert child and leaves the
 * dialog open.
 */
#include "editor/OrvaneNewFolderComponent.h"

#include "editor/DialogImages.h"
#include "editor/DialogSupport.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneLeftClickOnly.h"
#include "editor/OrvaneAlertComponent.h"
#include "resources/EditorResourceImages.h"

OrvaneNewFolderComponent::OrvaneNewFolderComponent (const juce::String& componentName,
                                                    juce::FileBrowserComponent* fileBrowserToUse,
                                                    const juce::String& prompt)
    : juce::Component (componentName),
      background_ (EditorResourceImages::alertBackgroundPng()),
      fileBrowser (fileBrowserToUse)
{
    // The dialog takes the background's size; the fixed child bounds below are placed against it.
    setSize (background_.getWidth(), background_.getHeight());

    titleText_ = std::make_unique<juce::Label> ("titleText_", prompt);
    titleText_->setJustificationType (juce::Justification::centred);
    titleText_->setColour (juce::Label::textColourId, juce::Colour (0xfa000000));
    addAndMakeVisible (*titleText_);
    titleText_->setBoundsRelative (0.0f, 0.2f, 1.0f, 0.3f);

    textEditor_ = std::make_unique<juce::TextEditor> ("textEditor_");
    textEditor_->addListener (this);
    addAndMakeVisible (*textEditor_);
    textEditor_->setBounds (20, 88, 446, 24);

    okButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("OK");
    okButton_->setImage (getButtonImage (DialogImageIndex::ok));
    okButton_->setBounds (129, 154, 108, 30);
    cancelButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("CANCEL");
    cancelButton_->setImage (getButtonImage (DialogImageIndex::cancel));
    cancelButton_->setBounds (248, 154, 108, 30);

    for (auto* button : { okButton_.get(), cancelButton_.get() })
    {
        // The name field is the only thing that takes the keyboard focus.
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    DialogSupport::cancelOnEscape (*textEditor_, *cancelButton_);

    alertComponent_ = std::make_unique<OrvaneAlertComponent> ("alertComponent_");
    alertComponent_->setParentModalHandover (true);
    addChildComponent (*alertComponent_);
    // The alert covers the whole dialog and stays hidden until a message is shown.
    alertComponent_->setBounds (getLocalBounds());
}

OrvaneNewFolderComponent::~OrvaneNewFolderComponent()
{
    stopTimer();
}

void OrvaneNewFolderComponent::setParentModalHandover (bool shouldHandOver)
{
    parentModalHandover = shouldHandOver;
}

void OrvaneNewFolderComponent::show()
{
    textEditor_->clear();
    DialogSupport::enterModal (*this, parentModalHandover);
    DialogSupport::giveFocusTo (*textEditor_);
    setVisible (true);
    // Run at once so that OK starts unusable for the cleared field instead of waiting up to 200 ms
    // for the first tick.
    timerCallback();
    startTimer (checkIntervalMs);
}

void OrvaneNewFolderComponent::hide()
{
    DialogSupport::leaveModal (*this, parentModalHandover);
    stopTimer();
}

void OrvaneNewFolderComponent::paint (juce::Graphics& g)
{
    g.drawImage (background_.get(), getLocalBounds().toFloat());
}

void OrvaneNewFolderComponent::timerCallback()
{
    DialogSupport::setUsable (*okButton_, textEditor_->getText().isNotEmpty());
}

void OrvaneNewFolderComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return goes through the OK button, so it takes the same path as a click.
    okButton_->triggerClick();
}

bool OrvaneNewFolderComponent::keyPressed (const juce::KeyPress& key)
{
    return DialogSupport::cancelOnEscape (key, *cancelButton_);
}

void OrvaneNewFolderComponent::buttonClicked (juce::Button* button)
{
    if (button == cancelButton_.get())
        hide();
    else if (button == okButton_.get())
        createFolder();
}

void OrvaneNewFolderComponent::createFolder()
{
    // Characters not allowed in file names are dropped; a name left empty, or a missing browser,
    // does nothing and keeps the dialog open.
    const auto name = juce::File::createLegalFileName (textEditor_->getText());
    if (name.isEmpty() || fileBrowser == nullptr)
        return;

    // The folder goes in the browser's current root, not in any selected sub-folder.
    const auto folder = fileBrowser->getRoot().getChildFile (name);

    if (folder.exists())
    {
        alertComponent_->showMessage (folderExistsText, OrvaneAlertComponent::okOnly, DialogImageIndex::warningHeader);
        return;
    }

    // Only a successful creation refreshes the list, so that the new folder appears, and closes
    // the dialog.
    if (folder.createDirectory().wasOk())
    {
        fileBrowser->refresh();
        hide();
    }
    else
    {
        alertComponent_->showMessage (creationFailedText, OrvaneAlertComponent::okOnly, DialogImageIndex::warningHeader);
    }
}
