/*
 * Wraps the framework's file browser in a fixed-size panel drawn from resource artwork, with image
 * buttons of its own, and maps the numeric mode to the framework's browser flags. The constructor
 * builds every child in one pass, or nothing at all when the mode has no flags. Every later method
 * first checks whether that build happened. `show` enters the modal state, resets the list and
 * starts a timer. The timer enables OK only while the current choice can be taken, and `hide`
 * reverses the modal state and stops the timer. The framework calls back into the panel for
 * double-clicks, and the OK, CANCEL and New Folder buttons call back through `buttonClicked`.
 */
#include "editor/OrvaneFileBrowser.h"

#include "editor/DialogImages.h"
#include "editor/DialogSupport.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneLeftClickOnly.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneNewFolderComponent.h"
#include "resources/EditorResourceImages.h"

namespace
{
constexpr int titleTopPx = 12;

// Space, tab, line feed, vertical tab, form feed and carriage return.
juce::String patternOrAll (const juce::String& wildcard)
{
    // An empty or all-whitespace wildcard becomes "*", so the filter then matches every file name
    // instead of none.
    return wildcard.containsOnly (" \t\n\v\f\r") ? juce::String ("*") : wildcard;
}

juce::TextEditor* findNameBox (juce::FileBrowserComponent& browser)
{
    // Takes the first direct TextEditor child of the browser, which the callers treat as its
    // file-name box.
    for (auto* c : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (c))
            return box;
    return nullptr;
}

// The framework attaches its "file:" label to the left of the file-name box,
// which its layout sets so near the list's left edge that the label juts out of
// the panel's column; the window's look and feel would paint it black on the
// dark panel. The box moves right, keeping its right edge, and the label with it.
void placeFileNameLabel (juce::FileBrowserComponent& browser)
{
    auto* nameBox = findNameBox (browser);
    juce::Label* label = nullptr;
    // Keeps the last Label child found, not the first.
    for (auto* c : browser.getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (c))
            label = text;
    // Null when the display component is not a Component, and then nothing is moved.
    auto* list = dynamic_cast<juce::Component*> (browser.getDisplayComponent());
    if (nameBox == nullptr || label == nullptr || list == nullptr)
        return;

    label->setColour (juce::Label::textColourId, juce::Colour (OrvaneFileBrowser::fileLabelTextArgb));
    // The label needs its text width plus its left and right borders. For example, with the list
    // at x 0 and a label 40 wide, a box starting at 30 moves to 40, and withLeft keeps its right
    // edge, so only its width shrinks.
    const auto labelWidth = label->getFont().getStringWidth (label->getText()) + label->getBorderSize().getLeftAndRight();
    if (const auto left = list->getX() + labelWidth; nameBox->getX() < left)
        nameBox->setBounds (nameBox->getBounds().withLeft (left));
}

juce::Image titleArtwork (int titleType)
{
    switch (titleType)
    {
        case OrvaneFileBrowser::saveAsTitle: return EditorResourceImages::saveAsTitlePng().decode();
        case OrvaneFileBrowser::loadTitle:   return EditorResourceImages::loadTitlePng().decode();
        default:                             return {};
    }
}
}

OrvaneFileBrowser::OrvaneFileBrowser (const juce::String& componentName,
                                      const juce::String& /*titleText*/,
                                      const juce::File& initialFolderToUse,
                                      const juce::String& wildcardToUse,
                                      int modeToUse,
                                      int titleTypeToUse,
                                      int okImageIndexToUse)
    : juce::Component (componentName),
      wildcard (patternOrAll (wildcardToUse)),
      initialFolder (initialFolderToUse),
      mode (modeToUse),
      titleType (titleTypeToUse),
      okImageIndex (okImageIndexToUse),
      cancelImageIndex (DialogImageIndex::cancel),
      newFolderImageIndex (DialogImageIndex::newFolder)
{
    // Flags of 0 leave fileBrowser_ and every button null. Show, the timer and the layout then
    // return early.
    if (const auto flags = flagsForMode (mode); flags != 0)
        buildChildren (flags);
}

OrvaneFileBrowser::~OrvaneFileBrowser()
{
    // The timer stops first, so no callback runs on children that are being destroyed.
    stopTimer();
    // Goes before the list, since the new-folder component was given a pointer to it.
    newFolderComponent_.reset();
    if (fileBrowser_ != nullptr)
        fileBrowser_->removeListener (this);
    fileBrowser_.reset();
}

void OrvaneFileBrowser::buildChildren (int flags)
{
    using F = juce::FileBrowserComponent;
    // The file pattern applies only when files can be picked, and "*" for folders only when
    // folders can be picked. The filter is made before the list that reads it.
    fileFilter = std::make_unique<juce::WildcardFileFilter> ((flags & F::canSelectFiles) != 0 ? wildcard : juce::String(),
                                                             (flags & F::canSelectDirectories) != 0 ? "*" : juce::String(),
                                                             juce::String());

    background_ = OrvaneDeferredImage (EditorResourceImages::browserBackgroundPng());
    // The size comes from the PNG header, so nothing is decoded until the first paint.
    setSize (background_.getWidth(), background_.getHeight());
    titleImage_ = titleArtwork (titleType);

    fileBrowser_ = std::make_unique<juce::FileBrowserComponent> (flags, initialFolder, fileFilter.get(), nullptr);
    addAndMakeVisible (*fileBrowser_);
    // The list's first bounds follow the artwork's width, and layoutForEditor later sets fixed
    // positions.
    fileBrowser_->setBounds (0, 50, background_.getWidth(), 375);
    fileBrowser_->addListener (this);

    okButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("OK");
    okButton_->setImage (getButtonImage (okImageIndex));
    okButton_->setBounds (375, 435, 108, 30);
    cancelButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("CANCEL");
    cancelButton_->setImage (getButtonImage (cancelImageIndex));
    cancelButton_->setBounds (494, 435, 108, 30);

    for (auto* button : { okButton_.get(), cancelButton_.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Escape typed into the focused file-name box should also reach CANCEL, not only Escape
    // pressed elsewhere in the browser.
    if (auto* nameBox = findNameBox (*fileBrowser_))
        DialogSupport::cancelOnEscape (*nameBox, *cancelButton_);

    if (mode == saveFile)
    {
        newFolderButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("New Folder");
        newFolderButton_->setImage (getButtonImage (newFolderImageIndex));
        newFolderButton_->setBounds (37, 435, 108, 30);
        newFolderButton_->addListener (this);
        addAndMakeVisible (*newFolderButton_);

        // The new-folder component starts hidden. With the handover set, it takes this browser's
        // modal state while shown and gives it back when done.
        newFolderComponent_ = std::make_unique<OrvaneNewFolderComponent> ("newFolderComponent_", fileBrowser_.get(), newFolderPrompt);
        addChildComponent (*newFolderComponent_);
        newFolderComponent_->setParentModalHandover (true);
    }

    // A virtual hook for subclasses; the base version does nothing.
    layout();
}

void OrvaneFileBrowser::layout() {}

void OrvaneFileBrowser::layoutForEditor (juce::Component* dialog)
{
    if (fileBrowser_ == nullptr)
        return;

    // The positions assume the browser sits at the editor's 550 x 400 bounds.
    fileBrowser_->setBounds (0, 50, 550, 300);
    okButton_->setBounds (317, 357, 108, 30);
    cancelButton_->setBounds (435, 357, 108, 30);
    if (newFolderButton_ != nullptr)
        newFolderButton_->setBounds (10, 357, 108, 30);
    if (dialog != nullptr)
        dialog->setBounds (OrvaneAlertComponent::boundsInBrowser());
    // Runs after the list gets new bounds, since the framework lays out its own children again on
    // resize.
    placeFileNameLabel (*fileBrowser_);
}

void OrvaneFileBrowser::show()
{
    if (fileBrowser_ == nullptr)
        return;

    // The modal state is taken before the browser becomes visible.
    DialogSupport::enterModal (*this, parentModalHandover);
    // Rescans the folder, so files that changed while the browser was hidden show up.
    fileBrowser_->refresh();
    fileBrowser_->setFileName ({});
    // Again, should the framework have laid the list out anew meanwhile.
    placeFileNameLabel (*fileBrowser_);

    if (newFolderComponent_ != nullptr)
        newFolderComponent_->setBounds (OrvaneAlertComponent::boundsInBrowser());

    setVisible (true);
    // Runs one check at once, so OK is right from the first frame rather than after 200 ms.
    timerCallback();
    startTimer (checkIntervalMs);
}

void OrvaneFileBrowser::hide()
{
    // Undoes what show did, in reverse: modal state first, then the timer.
    DialogSupport::leaveModal (*this, parentModalHandover);
    stopTimer();
}

void OrvaneFileBrowser::okClicked()
{
    hide();
}

void OrvaneFileBrowser::cancelClicked()
{
    hide();
}

void OrvaneFileBrowser::newFolderClicked()
{
    // Only an existing root folder can take a new folder; otherwise the click does nothing.
    if (newFolderComponent_ != nullptr && fileBrowser_->getRoot().isDirectory())
        newFolderComponent_->show();
}

void OrvaneFileBrowser::setParentModalHandover (bool shouldHandOver)
{
    parentModalHandover = shouldHandOver;
}

void OrvaneFileBrowser::paint (juce::Graphics& g)
{
    g.drawImage (background_.get(), getLocalBounds().toFloat());
    // Centred on the panel. For example, a width of 550 and a title 200 wide give an x of 275 -
    // 100 = 175.
    g.drawImageAt (titleImage_, juce::roundToInt (getWidth() * 0.5) - titleImage_.getWidth() / 2, titleTopPx);
}

void OrvaneFileBrowser::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // In any mode but saving, newFolderButton_ is null, so a real button never matches that last
    // branch.
    if (button == okButton_.get())
        okClicked();
    else if (button == cancelButton_.get())
        cancelClicked();
    else if (button == newFolderButton_.get())
        newFolderClicked();
}

bool OrvaneFileBrowser::keyPressed (const juce::KeyPress& key)
{
    // With nothing built, the key is not used and passes on to other handlers.
    return cancelButton_ != nullptr && DialogSupport::cancelOnEscape (key, *cancelButton_);
}

void OrvaneFileBrowser::fileDoubleClicked (const juce::File&)
{
    // Ignored by the framework while OK is disabled.
    if (okButton_ != nullptr)
        okButton_->triggerClick();
}

void OrvaneFileBrowser::timerCallback()
{
    if (fileBrowser_ == nullptr)
        return;

    // Saving needs a valid file name, and opening one file needs the first selection to be an
    // existing file. The other modes never change OK.
    if (mode == saveFile)
        DialogSupport::setUsable (*okButton_, fileBrowser_->currentFileIsValid());
    else if (mode == openFile)
        DialogSupport::setUsable (*okButton_, fileBrowser_->getSelectedFile (0).existsAsFile());
}
