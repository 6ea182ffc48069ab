#pragma once

#include "editor/OrvaneDeferredImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Orvane2StateKickButton;

// The message box: a 486 x 200 panel with a header icon, a message and an OK
// button, optionally a CANCEL button. A hidden child of its owner, modal while shown.
class OrvaneAlertComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    // Types of `show`.
    static constexpr int okOnly = 1;
    static constexpr int okAndCancel = 2;

    explicit OrvaneAlertComponent (const juce::String& componentName);
    ~OrvaneAlertComponent() override;

    virtual void setMessage (const juce::String& text);
    // Type 1 shows OK only, type 2 OK and CANCEL, any other type nothing at all.
    // `header` picks the icon (getAlertHeaderImage).
    virtual void show (int type, int header);
    virtual void hide();
    virtual void okClicked();
    virtual void cancelClicked();
    // Set: the parent gives up its modal state while this box is shown and takes it back afterwards.
    virtual void setParentModalHandover (bool shouldHandOver);

    // setMessage, then show.
    void showMessage (const juce::String& text, int type, int header);

    juce::String getMessage() const;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    // Escape clicks CANCEL, or OK when it is the only button.
    bool keyPressed (const juce::KeyPress& key) override;

    // Where the editor places its boxes.
    static juce::Rectangle<int> boundsInEditor() { return { 82, 150, 486, 200 }; }
    // Where a browser places its boxes.
    static juce::Rectangle<int> boundsInBrowser() { return { 32, 100, 486, 200 }; }

protected:
    OrvaneDeferredImage background_;
    juce::Image header_;
    bool parentModalHandover = false;
    int headerIndex;
    int okImageIndex;
    int cancelImageIndex;
    std::unique_ptr<juce::Label> titleText_;
    std::unique_ptr<Orvane2StateKickButton> okButton_;
    std::unique_ptr<Orvane2StateKickButton> cancelButton_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneAlertComponent)
};
