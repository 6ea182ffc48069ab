/*
 * Sets up a 0..1 horizontal slider with no text box, and paints only its thumb at the spot its
 * value gives.
 */
#include "editor/OrvaneHorizontalSlider.h"

#include <cmath>

OrvaneHorizontalSlider::OrvaneHorizontalSlider (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (LinearHorizontal);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, valueStep);
}

void OrvaneHorizontalSlider::setImage (const juce::Image& thumbImage)
{
    thumb = thumbImage;
    thumbWidth = thumb.getWidth();
    thumbHeight = thumb.getHeight();
    repaint();
}

int OrvaneHorizontalSlider::getThumbX() const noexcept
{
    // For example, a width of 200, a thumb 20 wide and a value of 0.5 give ceil (90) = 90. A value
    // of 1 puts the thumb's right edge on the slider's right edge.
    return (int) std::ceil ((double) (getWidth() - thumbWidth) * getValue());
}

void OrvaneHorizontalSlider::paint (juce::Graphics& g)
{
    if (thumb.isNull())
        return;

    g.drawImage (thumb, getThumbX(), 0, thumbWidth, thumbHeight, 0, 0, thumbWidth, thumbHeight);
}
