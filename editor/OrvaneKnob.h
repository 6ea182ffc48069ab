#pragma once

#include "editor/OrvaneFilmstrip.h"

// A rotary knob drawn as one frame of a filmstrip (101 frames for the big
// knobs, 51 for the small ones). Dragged vertically; the value, 0..1 in steps
// of 0.00001, is set by whoever owns the knob.
class OrvaneKnob : public juce::Slider
{
public:
    static constexpr double valueStep = 0.00001;

    explicit OrvaneKnob (const juce::String& name = {});

    // No frames with a null image: the knob then draws nothing.
    void setImage (const juce::Image& filmstrip, int frames);

    int getNumFrames() const noexcept { return strip.getNumFrames(); }
    // The frame the current value shows.
    int getCurrentFrame() const noexcept { return strip.frameForSliderValue (*this); }

    void paint (juce::Graphics& g) override;

private:
    OrvaneFilmstrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneKnob)
};
