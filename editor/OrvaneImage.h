#pragma once

#include "editor/OrvaneFilmstrip.h"

// A display of one filmstrip frame chosen from a value (the input meter, the
// clip light). Fed from the editor's timer, so it repaints only when the frame
// to show actually changes.
class OrvaneImage : public juce::Component
{
public:
    explicit OrvaneImage (const juce::String& name = {});

    void setImage (const juce::Image& filmstrip, int frames);

    // Frame ceil ((frames - 1) x value), in double.
    void setFrameFromValue (float value);

    int getNumFrames() const noexcept { return strip.getNumFrames(); }
    int getCurrentFrame() const noexcept { return currentFrame; }

    void paint (juce::Graphics& g) override;

private:
    OrvaneFilmstrip strip;
    int currentFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneImage)
};
