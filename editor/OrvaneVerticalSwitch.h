#pragma once

#include "editor/OrvaneFilmstrip.h"

// A vertical switch of a few positions, one filmstrip frame per position.
// Value 0 sits at the top of the track and the last position at the bottom,
// so dragging down raises the value and frame k shows position k.
class OrvaneVerticalSwitch : public juce::Slider
{
public:
    explicit OrvaneVerticalSwitch (const juce::String& name = {});

    // One frame per position; with two or more positions the value snaps to them.
    void setImage (const juce::Image& filmstrip, int positions);

    int getNumPositions() const noexcept { return strip.getNumFrames(); }
    int getCurrentFrame() const noexcept { return strip.frameForSliderValue (*this); }

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    void paint (juce::Graphics& g) override;

private:
    // The slider's own proportions run bottom to top; this switch runs top to bottom.
    const bool invertProportion = true;
    OrvaneFilmstrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneVerticalSwitch)
};
