/*
 * A toggling on/off button that paints one of two filmstrip cells. setImage replaces the strip,
 * and paintButton picks the cell through getCellFor.
 */
#include "editor/Orvane2StateButton.h"

Orvane2StateButton::Orvane2StateButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
}

void Orvane2StateButton::setImage (const juce::Image& twoCellImage)
{
    cells = OrvaneFilmstrip (twoCellImage, 2);
    repaint();
}

int Orvane2StateButton::getCellFor (bool isButtonDown) const noexcept
{
    // A toggling button ignores the press and shows its stored state.
    if (getClickingTogglesState())
        return getToggleState() ? 1 : 0;

    return isButtonDown ? 1 : 0;
}

void Orvane2StateButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    cells.drawFrame (g, getCellFor (isButtonDown), getLocalBounds());
}
