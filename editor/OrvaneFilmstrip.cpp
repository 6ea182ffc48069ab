/*
 * Slices one image into equal frames stacked vertically, and maps a proportion or a slider's value
 * to a frame index.
 */
#include "editor/OrvaneFilmstrip.h"

#include <cmath>

OrvaneFilmstrip::OrvaneFilmstrip (const juce::Image& strip, int numFrames)
{
    if (strip.isNull() || numFrames < 1)
        return;

    image = strip;
    frames = numFrames;
    frameWidth = strip.getWidth();
    // Integer division: a strip 300 high with 101 frames gives frames 2 high, and its last 98 rows
    // are never drawn.
    frameHeight = strip.getHeight() / numFrames;
}

int OrvaneFilmstrip::frameForProportion (double proportion) const noexcept
{
    // With 101 frames, a proportion of 0.001 gives ceil (0.1) = 1, and 1.0 gives frame 100.
    return (int) std::ceil (proportion * (double) (frames - 1));
}

int OrvaneFilmstrip::frameForSliderValue (const juce::Slider& slider) const noexcept
{
    const auto span = slider.getMaximum() - slider.getMinimum();
    // A slider with an empty or reversed range shows frame 0.
    const auto normalised = span > 0.0 ? (slider.getValue() - slider.getMinimum()) / span : 0.0;
    return frameForProportion (normalised);
}

void OrvaneFilmstrip::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> area) const
{
    if (isEmpty() || frame < 0 || frame >= frames)
        return;

    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                 0, frame * frameHeight, frameWidth, frameHeight);
}

void OrvaneFilmstrip::drawFrameAt (juce::Graphics& g, int frame, int x, int y) const
{
    drawFrame (g, frame, { x, y, frameWidth, frameHeight });
}
