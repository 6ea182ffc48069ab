#pragma once

#include "editor/OrvaneFilmstrip.h"

// A momentary button: it shows its down picture only while held. The pictures
// are either the two cells of one image (up above down) or two separate images.
class Orvane2StateKickButton : public juce::Button
{
public:
    explicit Orvane2StateKickButton (const juce::String& name = {});

    // Up and down cells in one image.
    void setImage (const juce::Image& twoCellImage);
    // Separate up and down images, drawn at the up image's size; until both
    // are valid the button draws nothing.
    void setImages (const juce::Image& upImage, const juce::Image& downImage);

    bool hasSeparateImages() const noexcept { return separateImages; }

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    OrvaneFilmstrip cells;
    juce::Image up, down;
    bool separateImages = false;
    int width = 0;
    int height = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Orvane2StateKickButton)
};
