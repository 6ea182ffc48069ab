#pragma once

#include "editor/OrvaneDeferredImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Orvane2StateKickButton;

// The about screen: a 460 x 381 panel with the version and a close button,
// modal while shown.
class OrvaneSplashScreen : public juce::Component,
                           public juce::Button::Listener
{
public:
    explicit OrvaneSplashScreen (const juce::String& componentName);
    ~OrvaneSplashScreen() override;

    virtual void show();
    virtual void hide();

    void setVersionText (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    // Escape closes it, as its close button does.
    bool keyPressed (const juce::KeyPress& key) override;

    // Where the editor places it.
    static juce::Rectangle<int> boundsInEditor() { return { 95, 60, 460, 381 }; }

private:
    OrvaneDeferredImage background_;
    std::unique_ptr<Orvane2StateKickButton> closeButton_;
    std::unique_ptr<juce::Label> versionLabel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSplashScreen)
};
