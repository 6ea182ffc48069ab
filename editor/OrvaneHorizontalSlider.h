#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal slider drawn as its thumb image alone, at its own size, moved
// along the slider's width; the track is part of the artwork behind it.
class OrvaneHorizontalSlider : public juce::Slider
{
public:
    static constexpr double valueStep = 0.00001;

    explicit OrvaneHorizontalSlider (const juce::String& name = {});

    void setImage (const juce::Image& thumbImage);

    // Left edge of the thumb: ceil ((width - thumb width) x value).
    int getThumbX() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    juce::Image thumb;
    int thumbWidth = 0;
    int thumbHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneHorizontalSlider)
};
