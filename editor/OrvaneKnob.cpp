/*
 * Sets up a vertically dragged 0..1 rotary slider with no text box, and paints the filmstrip frame
 * for its value, scaled to its bounds.
 */
#include "editor/OrvaneKnob.h"

OrvaneKnob::OrvaneKnob (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, valueStep);
}

void OrvaneKnob::setImage (const juce::Image& filmstrip, int frames)
{
    strip = OrvaneFilmstrip (filmstrip, frames);
    repaint();
}

void OrvaneKnob::paint (juce::Graphics& g)
{
    strip.drawFrame (g, getCurrentFrame(), getLocalBounds());
}
