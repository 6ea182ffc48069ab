#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A strip of equally sized frames stacked top to bottom, frame 0 at the top.
// The image controls keep one of these and draw one frame of it; a two-cell
// image (off or up above on or down) is a strip of two frames.
class OrvaneFilmstrip
{
public:
    OrvaneFilmstrip() = default;

    // A null image, or fewer than one frame, gives an empty strip that draws nothing.
    OrvaneFilmstrip (const juce::Image& strip, int numFrames);

    bool isEmpty() const noexcept { return frames <= 0; }
    const juce::Image& getImage() const noexcept { return image; }
    int getNumFrames() const noexcept { return frames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    // ceil (proportion x (frames - 1)), in double: the first frame past a
    // boundary is shown as soon as the value leaves it.
    int frameForProportion (double proportion) const noexcept;

    // The frame for a slider's value normalised to its range.
    int frameForSliderValue (const juce::Slider& slider) const noexcept;

    // Frame k scaled into the area; a frame outside the strip draws nothing.
    void drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> area) const;

    // Frame k at its own size with its top-left corner at (x, y).
    void drawFrameAt (juce::Graphics& g, int frame, int x, int y) const;

private:
    juce::Image image;
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
};
