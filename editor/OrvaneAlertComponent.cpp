/*
 * A fixed-size modal message box with a message label, a header icon, and either OK or OK and
 * CANCEL. showMessage sets the text and calls show. show enters the modal state through
 * DialogSupport, possibly taking it from the parent, lays out the buttons for the chosen type and
 * makes the box visible. Either button hides it through leaveModal, which hands the modal state
 * back when parentModalHandover is set. Escape clicks CANCEL when it shows, and OK otherwise.
 */
#include "editor/OrvaneAlertComponent.h"

#include "editor/DialogImages.h"
#include "editor/DialogSupport.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneLeftClickOnly.h"
#include "resources/EditorResourceImages.h"

namespace
{
constexpr int headerTopPx = 12;
// Rectangles are x, y, width, height within the box. A lone OK sits 60 px right of its paired
// place (189 against 129), with CANCEL's slot left empty.
const juce::Rectangle<int> messageBounds { 6, 56, 472, 92 };
const juce::Rectangle<int> okBoundsAlone { 189, 154, 108, 30 };
const juce::Rectangle<int> okBoundsPaired { 129, 154, 108, 30 };
const juce::Rectangle<int> cancelBounds { 248, 154, 108, 30 };
}

OrvaneAlertComponent::OrvaneAlertComponent (const juce::String& componentName)
    : juce::Component (componentName),
      background_ (EditorResourceImages::alertBackgroundPng()),
      headerIndex (DialogImageIndex::warningHeader),
      okImageIndex (DialogImageIndex::ok),
      cancelImageIndex (DialogImageIndex::cancel)
{
    // The box is sized to its background image, and the layout rectangles above are fixed pixel
    // positions within it.
    setSize (background_.getWidth(), background_.getHeight());
    header_ = getAlertHeaderImage (headerIndex);

    titleText_ = std::make_unique<juce::Label> ("titleText_", juce::String());
    titleText_->setJustificationType (juce::Justification::centred);
    titleText_->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    addAndMakeVisible (*titleText_);

    okButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("OK");
    okButton_->setImage (getAlertButtonImage (okImageIndex));
    cancelButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("CANCEL");
    cancelButton_->setImage (getAlertButtonImage (cancelImageIndex));

    for (auto* button : { okButton_.get(), cancelButton_.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

OrvaneAlertComponent::~OrvaneAlertComponent() = default;

void OrvaneAlertComponent::setMessage (const juce::String& text)
{
    titleText_->setText (text, juce::dontSendNotification);
}

juce::String OrvaneAlertComponent::getMessage() const
{
    return titleText_->getText();
}

void OrvaneAlertComponent::showMessage (const juce::String& text, int type, int header)
{
    setMessage (text);
    show (type, header);
}

void OrvaneAlertComponent::show (int type, int header)
{
    // Any type other than okOnly or okAndCancel leaves the box as it was, neither modal nor laid
    // out again.
    if (type != okOnly && type != okAndCancel)
        return;

    DialogSupport::enterModal (*this, parentModalHandover);

    // The header image is decoded again only when the index changes.
    if (header != headerIndex)
    {
        headerIndex = header;
        header_ = getAlertHeaderImage (headerIndex);
    }

    titleText_->setBounds (messageBounds);

    if (type == okAndCancel)
    {
        okButton_->setBounds (okBoundsPaired);
        cancelButton_->setBounds (cancelBounds);
        cancelButton_->setVisible (true);
    }
    else
    {
        okButton_->setBounds (okBoundsAlone);
        cancelButton_->setVisible (false);
    }

    // Visibility is also set here because enterModal skips a box that is already modal.
    setVisible (true);
    repaint();
}

void OrvaneAlertComponent::hide()
{
    DialogSupport::leaveModal (*this, parentModalHandover);
}

void OrvaneAlertComponent::okClicked()
{
    hide();
}

void OrvaneAlertComponent::cancelClicked()
{
    hide();
}

void OrvaneAlertComponent::setParentModalHandover (bool shouldHandOver)
{
    parentModalHandover = shouldHandOver;
}

void OrvaneAlertComponent::paint (juce::Graphics& g)
{
    g.drawImage (background_.get(), getLocalBounds().toFloat());
    g.drawImageAt (header_, juce::roundToInt (getWidth() * 0.5) - header_.getWidth() / 2, headerTopPx);
}

bool OrvaneAlertComponent::keyPressed (const juce::KeyPress& key)
{
    // With only OK showing, Escape clicks OK, so Escape dismisses a lone-OK box too.
    return DialogSupport::cancelOnEscape (key, cancelButton_->isVisible() ? *cancelButton_ : *okButton_);
}

void OrvaneAlertComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton_.get())
        okClicked();
    else if (button == cancelButton_.get())
        cancelClicked();
}
