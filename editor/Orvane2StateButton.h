#pragma once

#include "editor/OrvaneFilmstrip.h"

// An on/off switch drawn from a two-cell image: off above, on below. A click
// toggles it; the owner keeps the state in step with its parameter.
class Orvane2StateButton : public juce::Button
{
public:
    explicit Orvane2StateButton (const juce::String& name = {});

    void setImage (const juce::Image& twoCellImage);

    // 1 while on; a button set not to toggle shows 1 while held down instead.
    int getCellFor (bool isButtonDown) const noexcept;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    OrvaneFilmstrip cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Orvane2StateButton)
};
