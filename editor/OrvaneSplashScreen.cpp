/*
 * Builds the about panel: a background image, an image close button near its top right and a
 * version label. The panel takes the background image's size. show makes it modal and visible, and
 * the close button or Escape calls hide, which leaves the modal state. It starts hidden, so
 * nothing shows until show is called.
 */
#include "editor/OrvaneSplashScreen.h"

#include "editor/DialogSupport.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneLeftClickOnly.h"
#include "resources/EditorResourceImages.h"

OrvaneSplashScreen::OrvaneSplashScreen (const juce::String& componentName)
    : juce::Component (componentName),
      background_ (EditorResourceImages::aboutBackgroundPng())
{
    setSize (background_.getWidth(), background_.getHeight());

    // One decoded image serves both button states, so the button looks the same when pressed.
    const auto closeImage = EditorResourceImages::aboutCloseButtonPng().decode();
    closeButton_ = std::make_unique<OrvaneLeftClickOnly<Orvane2StateKickButton>> ("closeButton_");
    closeButton_->setImages (closeImage, closeImage);
    closeButton_->addListener (this);
    addAndMakeVisible (*closeButton_);
    closeButton_->setBounds (438, 7, 15, 15);

    versionLabel_ = std::make_unique<juce::Label> ("versionLabel_", juce::String());
    // Bottom-left justification keeps the version text on the label's lower edge.
    versionLabel_->setJustificationType (juce::Justification::bottomLeft);
    versionLabel_->setColour (juce::Label::textColourId, juce::Colour (0xff323232));
    addAndMakeVisible (*versionLabel_);
    versionLabel_->setBounds (90, 105, 350, 16);

    // Hidden until show is called.
    setVisible (false);
}

OrvaneSplashScreen::~OrvaneSplashScreen() = default;

void OrvaneSplashScreen::show()
{
    DialogSupport::enterModal (*this, false);
    setVisible (true);
}

void OrvaneSplashScreen::hide()
{
    DialogSupport::leaveModal (*this, false);
}

void OrvaneSplashScreen::setVersionText (const juce::String& text)
{
    versionLabel_->setText (text, juce::dontSendNotification);
}

void OrvaneSplashScreen::paint (juce::Graphics& g)
{
    // The image is scaled to fill the whole panel.
    g.drawImage (background_.get(), getLocalBounds().toFloat());
}

bool OrvaneSplashScreen::keyPressed (const juce::KeyPress& key)
{
    return DialogSupport::cancelOnEscape (key, *closeButton_);
}

void OrvaneSplashScreen::buttonClicked (juce::Button* button)
{
    // On the desktop the framework ends the modal state of a component that
    // stops showing; leaving it here does the same without relying on that.
    if (button == closeButton_.get())
        hide();
}
