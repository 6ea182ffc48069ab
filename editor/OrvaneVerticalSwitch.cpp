#include "editor/OrvaneVerticalSwitch.h"

OrvaneVerticalSwitch::OrvaneVerticalSwitch (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (LinearVertical);
    // Drawn from the artwork alone: a text box would be the framework's own drawing.
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
}

void OrvaneVerticalSwitch::setImage (const juce::Image& filmstrip, int positions)
{
    // A single position (or none) has no step between positions to snap to.
    setRange (0.0, 1.0, positions >= 2 ? 1.0 / (double) (positions - 1) : 0.0);
    strip = OrvaneFilmstrip (filmstrip, positions);
    repaint();
}

double OrvaneVerticalSwitch::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (invertProportion ? 1.0 - proportion : proportion);
}

double OrvaneVerticalSwitch::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return invertProportion ? 1.0 - proportion : proportion;
}

void OrvaneVerticalSwitch::paint (juce::Graphics& g)
{
    // The frame follows the value, not the thumb's place on the track.
    strip.drawFrame (g, getCurrentFrame(), getLocalBounds());
}
