/*
 * A momentary button that paints either a two-cell filmstrip or a separate up/down pair. Each
 * setter records which form paintButton uses and the source size to draw from.
 */
#include "editor/Orvane2StateKickButton.h"

Orvane2StateKickButton::Orvane2StateKickButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (false);
}

void Orvane2StateKickButton::setImage (const juce::Image& twoCellImage)
{
    separateImages = false;
    cells = OrvaneFilmstrip (twoCellImage, 2);
    width = cells.getFrameWidth();
    height = cells.getFrameHeight();
    repaint();
}

void Orvane2StateKickButton::setImages (const juce::Image& upImage, const juce::Image& downImage)
{
    up = upImage;
    down = downImage;
    separateImages = true;
    width = up.getWidth();
    height = up.getHeight();
    repaint();
}

void Orvane2StateKickButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    if (! separateImages)
    {
        cells.drawFrame (g, isButtonDown ? 1 : 0, getLocalBounds());
        return;
    }

    if (up.isNull() || down.isNull())
        return;

    // Both images are read over the up image's source size and stretched to the button's bounds.
    g.drawImage (isButtonDown ? down : up, 0, 0, getWidth(), getHeight(), 0, 0, width, height);
}
