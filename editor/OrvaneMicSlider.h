#pragma once

#include "editor/OrvaneFilmstrip.h"

#include <functional>
#include <optional>

// The two-axis microphone pad of a cabinet slot. The x value (the microphone's
// axis) moves the picture sideways over the pad; the y value (its distance)
// picks one of 33 frames. Values are floats in 0..1 on a grid of 0.00001.
//
// The framework slider's own drawing and dragging are not used: the pad keeps
// its two values itself and uses the slider's value only to notify listeners,
// setting it to a fresh random number on every press, drag or double-click so
// that each event arrives (asynchronously) as a change. Listeners then read
// getXValue() and getYValue(). A press opens a drag (the slider's drag-started
// notification) that ends only once the last change of the release has arrived,
// so that listeners hear every change of a press between the two.
class OrvaneMicSlider : public juce::Slider
{
public:
    static constexpr int numFrames = 33;
    static constexpr int defaultPadWidth = 210;
    static constexpr int defaultPadHeight = 120;
    static constexpr float valueGridSteps = 100000.0f;
    static constexpr float valueStep = 0.00001f;

    explicit OrvaneMicSlider (const juce::String& name = {});

    // 33 frames; alignRight draws the picture against the knob rectangle's right edge.
    void setKnobImage (const juce::Image& filmstrip, bool alignRight);
    // A strip and how many of its frames, from the top, are decoded.
    struct KnobStrip
    {
        juce::Image image;
        int frames = 0;
    };
    // The same, with the strip asked for when the pad is next painted, so that
    // a pad never shown makes no strip, and again when it is to show a frame
    // below the decoded ones. The pad lets go of the one it held at once.
    void setKnobImageSource (std::function<KnobStrip (int frame)> source, bool alignRight);
    // The strip the pad holds: a null image until it has been painted with one.
    const juce::Image& getKnobImage() const noexcept { return strip.getImage(); }
    void setKnobSize (int width, int height);
    // Pad at (0, 0), 210 x 120.
    void setDefaultPadArea();

    // Rounded up to the grid, not limited: the owner passes values in 0..1.
    void setXValue (float value);
    void setYValue (float value);
    float getXValue() const noexcept { return xValue; }
    float getYValue() const noexcept { return yValue; }

    // The knob's hit rectangle; its top-left is the knob position.
    juce::Rectangle<int> getKnobBounds() const noexcept { return knobRect; }
    // ceilf (32 x y value): the distance is shown by the frame.
    int getCurrentFrame() const noexcept;
    bool isDraggingKnob() const noexcept { return dragging; }

    // Edges count as inside.
    bool knobContains (juce::Point<int> point) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    static float toGrid (float value) noexcept;
    void updateKnobPosition() noexcept;
    void notifyListeners();
    void startDrag();
    // Ends the drag after the change notification that may still be on its way.
    void endDragAfterNotification();

    OrvaneFilmstrip strip;
    std::function<KnobStrip (int)> stripSource;
    int stripFrames = 0;
    bool alignRight = false;
    float defaultX = 0.5f;
    float defaultY = 0.0f;
    float xValue = 0.0f;
    float yValue = 0.0f;
    int grabX = 0;
    int grabY = 0;
    bool dragging = false;
    juce::Rectangle<int> knobRect;
    int padX = 0;
    int padY = 0;
    int padWidth = 0;
    int padHeight = 0;
    juce::Random notifier { 0 };
    std::optional<juce::Slider::ScopedDragNotification> drag;
    // Counts the drag's starts, so that an end posted before a new press is dropped.
    int dragGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneMicSlider)
};
