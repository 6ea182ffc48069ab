/*
 * Keeps a filmstrip and the frame last chosen from a value, and repaints only when that frame
 * changes.
 */
#include "editor/OrvaneImage.h"

OrvaneImage::OrvaneImage (const juce::String& name)
    : juce::Component (name)
{
}

void OrvaneImage::setImage (const juce::Image& filmstrip, int frames)
{
    strip = OrvaneFilmstrip (filmstrip, frames);
    repaint();
}

void OrvaneImage::setFrameFromValue (float value)
{
    const auto frame = strip.frameForProportion ((double) value);
    if (frame == currentFrame)
        return;

    currentFrame = frame;
    repaint();
}

void OrvaneImage::paint (juce::Graphics& g)
{
    // Scaled to the whole component; an empty strip or a frame outside it draws nothing.
    strip.drawFrame (g, currentFrame, getLocalBounds());
}
