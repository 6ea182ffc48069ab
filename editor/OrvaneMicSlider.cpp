/*
 * Draws a microphone pad as one frame of a filmstrip and turns presses, drags and double-clicks
 * into two values on a grid. Each mouse handler updates xValue and yValue, moves the knob
 * rectangle with updateKnobPosition and repaints. It then sets the slider's value to a fresh
 * random number so that listeners hear the event. startDrag and endDragAfterNotification wrap
 * those changes in one drag notification, and a strip source, when set, is asked for frames only
 * from paint.
 */
#include "editor/OrvaneMicSlider.h"

#include <cmath>

namespace
{
// True when b lies between a and c inclusive, whichever of the two is larger: (10, 15, 5) holds as
// well as (5, 15, 10).
bool isBetweenInclusive (int a, int b, int c) noexcept
{
    return b == a || b == c || (a < b && b < c) || (c < b && b < a);
}
}

OrvaneMicSlider::OrvaneMicSlider (const juce::String& name)
    : juce::Slider (name)
{
    setTextBoxStyle (NoTextBox, false, 0, 0);
}

void OrvaneMicSlider::setKnobImage (const juce::Image& filmstrip, bool shouldAlignRight)
{
    stripSource = nullptr;
    strip = OrvaneFilmstrip (filmstrip, numFrames);
    stripFrames = numFrames;
    alignRight = shouldAlignRight;
    repaint();
}

void OrvaneMicSlider::setKnobImageSource (std::function<KnobStrip (int)> source, bool shouldAlignRight)
{
    // Emptying the held strip makes the next paint ask the source; the source is stored afterwards
    // because setKnobImage clears it.
    setKnobImage ({}, shouldAlignRight);
    stripSource = std::move (source);
}

void OrvaneMicSlider::setKnobSize (int width, int height)
{
    knobRect.setSize (width, height);
}

void OrvaneMicSlider::setDefaultPadArea()
{
    padX = 0;
    padY = 0;
    padWidth = defaultPadWidth;
    padHeight = defaultPadHeight;
    updateKnobPosition();
}

float OrvaneMicSlider::toGrid (float value) noexcept
{
    // Rounds up to the next grid step: 0.123456 becomes about 0.12346.
    return std::ceil (value * valueGridSteps) * valueStep;
}

void OrvaneMicSlider::setXValue (float value)
{
    xValue = toGrid (value);
    updateKnobPosition();
    repaint();
}

void OrvaneMicSlider::setYValue (float value)
{
    yValue = toGrid (value);
    updateKnobPosition();
    repaint();
}

int OrvaneMicSlider::getCurrentFrame() const noexcept
{
    // With 33 frames, y 0.5 gives ceil (16) = frame 16 and y 0.01 gives ceil (0.32) = frame 1, so
    // only y 0 shows frame 0.
    return (int) std::ceil ((float) (numFrames - 1) * yValue);
}

void OrvaneMicSlider::updateKnobPosition() noexcept
{
    knobRect.setPosition (padX + (int) std::ceil ((float) padWidth * xValue),
                          padY + (int) std::ceil ((float) padHeight * yValue));
}

bool OrvaneMicSlider::knobContains (juce::Point<int> point) const noexcept
{
    return isBetweenInclusive (knobRect.getX(), point.x, knobRect.getRight())
        && isBetweenInclusive (knobRect.getY(), point.y, knobRect.getBottom());
}

void OrvaneMicSlider::paint (juce::Graphics& g)
{
    updateKnobPosition();

    const auto frame = getCurrentFrame();
    if (stripSource != nullptr && (strip.isEmpty() || frame >= stripFrames))
    {
        const auto given = stripSource (frame);
        // A new filmstrip is built only when the source hands back a different image; otherwise
        // only the decoded count moves.
        if (! (given.image == strip.getImage()))
            strip = OrvaneFilmstrip (given.image, numFrames);
        stripFrames = given.frames;
        // No more to ask for once whole, or when there is no strip to show.
        if (! given.image.isValid() || stripFrames >= numFrames)
            stripSource = nullptr;
    }

    if (strip.isEmpty() || frame >= stripFrames)
        return;

    // Sideways the picture follows the knob's left or right edge, but it always hangs from the
    // pad's top, since the frame shows the distance.
    const auto left = alignRight ? knobRect.getRight() - strip.getFrameWidth() : knobRect.getX();
    strip.drawFrameAt (g, frame, left, padY);
}

void OrvaneMicSlider::mouseDown (const juce::MouseEvent& e)
{
    startDrag();
    // A press off the knob still opens a drag and notifies, but the drags that follow leave the
    // values alone.
    dragging = knobContains (e.getPosition());
    if (dragging)
    {
        // Keeps where inside the knob the press landed, so the knob does not jump under the
        // cursor; padX cancels out again in mouseDrag.
        grabX = padX + e.x - knobRect.getX();
        grabY = padY + e.y - knobRect.getY();
    }
    notifyListeners();
}

void OrvaneMicSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Without a pad area there is nothing to measure the movement against.
    if (dragging && padWidth > 0 && padHeight > 0)
    {
        // The value is the start value plus the movement over the pad: moving 21 pixels right from
        // x 0.5 on a 210-wide pad gives 126 / 210, about 0.6, clamped to 0..1 after rounding.
        xValue = juce::jlimit (0.0f, 1.0f, toGrid ((float) (e.x - grabX) / (float) padWidth));
        yValue = juce::jlimit (0.0f, 1.0f, toGrid ((float) (e.y - grabY) / (float) padHeight));
        updateKnobPosition();
    }
    repaint();
    notifyListeners();
}

void OrvaneMicSlider::mouseUp (const juce::MouseEvent&)
{
    endDragAfterNotification();
}

void OrvaneMicSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! knobContains (e.getPosition()))
        return;

    // Comes after the second release: the reset is a drag of its own.
    startDrag();
    xValue = toGrid (defaultX);
    yValue = toGrid (defaultY);
    updateKnobPosition();
    repaint();
    notifyListeners();
    endDragAfterNotification();
}

void OrvaneMicSlider::startDrag()
{
    if (! drag.has_value())
        drag.emplace (*this);
    // Any end already posted now carries an old generation and is ignored.
    ++dragGeneration;
}

void OrvaneMicSlider::endDragAfterNotification()
{
    if (! drag.has_value())
        return;

    // The message queue keeps its order: this arrives after the pending change.
    const juce::Component::SafePointer<OrvaneMicSlider> pad (this);
    const int generation = dragGeneration;
    juce::MessageManager::callAsync ([pad, generation]
                                     {
                                         if (pad != nullptr && pad->dragGeneration == generation)
                                             pad->drag.reset();
                                     });
}

void OrvaneMicSlider::notifyListeners()
{
    // The slider notifies only a change, and seed 0 starts with 0, the
    // slider's own starting value: a repeated number is skipped.
    auto next = notifier.nextFloat();
    while ((double) next == getValue())
        next = notifier.nextFloat();
    // The change is posted rather than sent, which is why the drag's end must be posted after it.
    setValue (next, juce::sendNotificationAsync);
}
