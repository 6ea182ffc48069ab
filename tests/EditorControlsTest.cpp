#include "EditorTestSupport.h"
#include "editor/Orvane2StateButton.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneFxSpeedKnob.h"
#include "editor/OrvaneHorizontalSlider.h"
#include "editor/OrvaneImage.h"
#include "editor/OrvaneKnob.h"
#include "editor/OrvaneMicSlider.h"
#include "editor/OrvaneVerticalSwitch.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
// Counts the repaints of a visible component that is not on the desktop.
struct RepaintCounter : juce::CachedComponentImage
{
    int& count;
    explicit RepaintCounter (int& c) : count (c) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
};

struct SliderCalls : juce::Slider::Listener
{
    int count = 0;
    void sliderValueChanged (juce::Slider*) override { ++count; }
};
}

TEST (OrvaneKnob, FrameIsTheCeilingOfValueTimesLastFrameAndIsWhatItDraws)
{
    struct Case { int frames; double value; int frame; };
    // 0.00001 already shows frame 1: the first step past 0 leaves frame 0.
    const Case cases[] {
        { 101, 0.0, 0 }, { 101, 0.00001, 1 }, { 101, 0.5, 50 }, { 101, 1.0, 100 },
        { 51, 0.0, 0 }, { 51, 0.00001, 1 }, { 51, 0.5, 25 }, { 51, 0.51, 26 }, { 51, 1.0, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames at " + juce::String (c.value, 5));
        OrvaneKnob knob ("knob");
        knob.setSize (30, 20);
        knob.setImage (numberedStrip (c.frames, 15, 10), c.frames);
        knob.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (knob.getCurrentFrame(), c.frame);
        // The frame is scaled into the whole knob (the outermost row and column
        // are blended by the resampling, so the check stays one pixel inside).
        const auto picture = render (knob);
        EXPECT_EQ (frameAt (picture, 1, 1), c.frame);
        EXPECT_EQ (frameAt (picture, 28, 18), c.frame);
    }
}

TEST (OrvaneKnob, SnapsToItsStepDragsVerticallyAndDrawsNothingWithoutAnImage)
{
    OrvaneKnob knob ("knob");
    knob.setSize (40, 40);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getNumChildComponents(), 0);

    knob.setValue (0.123456, juce::dontSendNotification);
    EXPECT_NEAR (knob.getValue(), 0.12346, 1e-12);

    // Up by a fifth of the framework's 250-pixel full drag.
    knob.setValue (0.0, juce::dontSendNotification);
    knob.mouseDown (press (knob, { 20, 30 }));
    knob.mouseDrag (drag (knob, { 20, 30 }, { 20, -20 }));
    EXPECT_NEAR (knob.getValue(), 0.2, 1e-9);
    knob.mouseUp (drag (knob, { 20, 30 }, { 20, -20 }));

    EXPECT_TRUE (isFullyTransparent (render (knob)));
    knob.setImage (numberedStrip (51, 10, 10), 51);
    EXPECT_FALSE (isFullyTransparent (render (knob)));
    knob.setImage ({}, 51);
    EXPECT_EQ (knob.getNumFrames(), 0);
    EXPECT_TRUE (isFullyTransparent (render (knob)));
}

TEST (OrvaneFxSpeedKnob, TextIsTheNoteValueOfTheTempoBinWithSinglePrecisionBounds)
{
    OrvaneFxSpeedKnob knob ("fxSpeedKnob");
    struct Case { double value; const char* text; };
    // Every k/17 in double lies just below its single-precision bound
    // (1/17 = 0.0588235294... against 0.0588235296...), so it is still in bin k - 1.
    const Case cases[] {
        { 0.0, "2/1" },
        { 0.058823529411764705, "2/1" }, { 0.05882352963089943, "1/1" },
        { 0.47058823529411764, "1/4T" }, { 0.47058823704719543, "1/8D" },
        { 0.5, "1/8D" },
        { 0.9411764705882353, "1/32" }, { 0.9411764740943909, "1/32T" },
        { 1.0, "1/32T" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knob.getTextFromValue (c.value), juce::String (c.text)) << c.value;

    // One text per bin, in order from the slowest note.
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ (knob.getTextFromValue ((k + 0.5) / 17.0), juce::String (OrvaneFxSpeedKnob::noteTexts[(size_t) k]));
}

TEST (OrvaneHorizontalSlider, ThumbSitsAtTheCeilingOfItsTravelTimesValueAtItsOwnSize)
{
    OrvaneHorizontalSlider slider ("slider");
    slider.setSize (100, 12);
    slider.setImage (numberedStrip (1, 10, 8));
    struct Case { double value; int x; };
    const Case cases[] { { 0.0, 0 }, { 0.5, 45 }, { 0.33333, 30 }, { 1.0, 90 } };

    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (slider.getThumbX(), c.x) << c.value;

        const auto picture = render (slider);
        EXPECT_EQ (frameAt (picture, c.x, 0), 0);
        EXPECT_EQ (frameAt (picture, c.x + 9, 7), 0);
        EXPECT_EQ (picture.getPixelAt (c.x + 10, 0).getAlpha(), 0);
        EXPECT_EQ (picture.getPixelAt (c.x, 8).getAlpha(), 0); // unscaled: 8 rows high
        if (c.x > 0)
        {
            EXPECT_EQ (picture.getPixelAt (c.x - 1, 0).getAlpha(), 0);
        }
    }
}

TEST (OrvaneVerticalSwitch, ThreePositionsRunTopToBottomAndDraggingDownRaisesTheValue)
{
    OrvaneVerticalSwitch sw ("ampTypeSwitch");
    sw.setSize (13, 102);
    sw.setImage (numberedStrip (3, 13, 34), 3);
    EXPECT_EQ (sw.getTextBoxPosition(), juce::Slider::NoTextBox);

    for (const auto& [value, frame] : { std::pair { 0.0, 0 }, { 0.5, 1 }, { 1.0, 2 } })
    {
        sw.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (sw.getCurrentFrame(), frame);
        EXPECT_EQ (frameAt (render (sw), 6, 50), frame);
    }

    // Value 0 at the top of the track, 1 at the bottom.
    EXPECT_DOUBLE_EQ (sw.valueToProportionOfLength (0.0), 1.0);
    EXPECT_DOUBLE_EQ (sw.valueToProportionOfLength (1.0), 0.0);
    EXPECT_DOUBLE_EQ (sw.proportionOfLengthToValue (0.25), 0.75);
    EXPECT_LT (sw.getPositionOfValue (0.0), sw.getPositionOfValue (1.0));

    // A press at the top picks position 0; dragging down steps through 1 to 2.
    sw.mouseDown (press (sw, { 6, 0 }));
    EXPECT_EQ (sw.getValue(), 0.0);
    sw.mouseDrag (drag (sw, { 6, 0 }, { 6, 51 }));
    EXPECT_EQ (sw.getValue(), 0.5);
    sw.mouseDrag (drag (sw, { 6, 0 }, { 6, 101 }));
    EXPECT_EQ (sw.getValue(), 1.0);
    sw.mouseUp (drag (sw, { 6, 0 }, { 6, 101 }));

    // Two positions snap to 0 and 1.
    OrvaneVerticalSwitch channel ("ampChannelSwitch");
    channel.setImage (numberedStrip (2, 13, 24), 2);
    channel.setValue (0.4, juce::dontSendNotification);
    EXPECT_EQ (channel.getValue(), 0.0);
    channel.setValue (0.6, juce::dontSendNotification);
    EXPECT_EQ (channel.getCurrentFrame(), 1);
}

TEST (OrvaneImage, MeterRepaintsOnlyWhenItsFrameChanges)
{
    OrvaneImage meter ("inputMeter");
    meter.setSize (46, 16);
    meter.setImage (numberedStrip (10, 46, 16), 10);
    meter.setVisible (true);
    int repaints = 0;
    meter.setCachedComponentImage (new RepaintCounter (repaints));

    struct Step { float value; int frame; bool repaints; };
    const Step steps[] {
        { 0.0f, 0, false },   // already frame 0
        { 0.5f, 5, true },    // ceil (4.5)
        { 0.52f, 5, false },  // ceil (4.68): same frame, no repaint
        { 0.5f, 5, false },
        { 0.56f, 6, true },   // ceil (5.04)
        { 1.0f, 9, true },
        { 0.0f, 0, true },
    };
    for (const auto& s : steps)
    {
        const auto before = repaints;
        meter.setFrameFromValue (s.value);
        EXPECT_EQ (meter.getCurrentFrame(), s.frame) << s.value;
        EXPECT_EQ (repaints - before, s.repaints ? 1 : 0) << s.value;
    }

    meter.setCachedComponentImage (nullptr);
    meter.setFrameFromValue (0.56f);
    EXPECT_EQ (frameAt (render (meter), 23, 8), 6);

    // The clip light: any value above 0 lights it.
    OrvaneImage clip ("clipLed");
    clip.setSize (13, 13);
    clip.setImage (numberedStrip (2, 13, 13), 2);
    clip.setFrameFromValue (0.001f);
    EXPECT_EQ (frameAt (render (clip), 6, 6), 1);

    // No frames at all: no division by zero, nothing drawn.
    OrvaneImage empty ("empty");
    empty.setSize (10, 10);
    empty.setImage (numberedStrip (2, 10, 10), 0);
    empty.setFrameFromValue (1.0f);
    EXPECT_TRUE (isFullyTransparent (render (empty)));
}

TEST (Orvane2StateButton, ClickTogglesAndTheLowerCellShowsWhileOn)
{
    Orvane2StateButton button ("powerButton");
    button.setSize (21, 21);
    EXPECT_TRUE (isFullyTransparent (render (button)));
    button.setImage (numberedStrip (2, 21, 21));

    EXPECT_EQ (frameAt (render (button), 10, 10), 0);
    button.triggerClick();
    runMessageLoop();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (frameAt (render (button), 10, 10), 1);

    // A toggle button shows its state, not whether it is held.
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (frameAt (render (button), 0, 0), 1);
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (frameAt (render (button), 0, 0), 0);

    // Set not to toggle, it follows the press instead.
    button.setClickingTogglesState (false);
    EXPECT_EQ (frameAt (render (button), 0, 0), 1);
    button.setState (juce::Button::buttonNormal);
    EXPECT_EQ (frameAt (render (button), 0, 0), 0);
}

TEST (Orvane2StateKickButton, ShowsItsDownPictureOnlyWhileHeldAndNeedsBothSeparateImages)
{
    Orvane2StateKickButton kick ("fileButton");
    kick.setSize (29, 18);
    EXPECT_FALSE (kick.getClickingTogglesState());
    EXPECT_TRUE (isFullyTransparent (render (kick)));

    kick.setImage (numberedStrip (2, 29, 18));
    EXPECT_EQ (frameAt (render (kick), 14, 9), 0);
    kick.setState (juce::Button::buttonDown);
    EXPECT_EQ (frameAt (render (kick), 14, 9), 1);
    kick.triggerClick();
    runMessageLoop();
    EXPECT_FALSE (kick.getToggleState());

    // Separate images: one of the two is not enough.
    const auto up = numberedStrip (4, 15, 15).getClippedImage ({ 0, 15, 15, 15 });   // frame 1
    const auto down = numberedStrip (4, 15, 15).getClippedImage ({ 0, 45, 15, 15 }); // frame 3
    kick.setImages (up, {});
    EXPECT_TRUE (kick.hasSeparateImages());
    EXPECT_TRUE (isFullyTransparent (render (kick)));
    kick.setState (juce::Button::buttonNormal);
    EXPECT_TRUE (isFullyTransparent (render (kick)));
    kick.setImages ({}, down);
    EXPECT_TRUE (isFullyTransparent (render (kick)));

    // With both, scaled into the whole button.
    kick.setImages (up, down);
    EXPECT_EQ (frameAt (render (kick), 27, 16), 1);
    kick.setState (juce::Button::buttonDown);
    EXPECT_EQ (frameAt (render (kick), 1, 1), 3);

    // Back to a two-cell image.
    kick.setImage (numberedStrip (2, 29, 18));
    EXPECT_FALSE (kick.hasSeparateImages());
    EXPECT_EQ (frameAt (render (kick), 14, 9), 1);
}

namespace
{
struct MicPad : ::testing::Test
{
    OrvaneMicSlider pad { "micSlider1_" };
    SliderCalls calls;

    void SetUp() override
    {
        pad.setSize (300, 240);
        pad.setKnobImage (numberedStrip (OrvaneMicSlider::numFrames, 60, 100), false);
        pad.setKnobSize (40, 30);
        pad.setDefaultPadArea();
        pad.addListener (&calls);
    }
};
}

TEST_F (MicPad, ValuesPlaceTheKnobAndPickTheFrameInSinglePrecision)
{
    pad.setXValue (0.5f);
    pad.setYValue (1.0f);
    EXPECT_EQ (pad.getKnobBounds(), juce::Rectangle<int> (105, 120, 40, 30));
    EXPECT_EQ (pad.getCurrentFrame(), 32);

    // The distance shows in the frame; the picture's top stays at the pad's top.
    const auto picture = render (pad);
    EXPECT_EQ (frameAt (picture, 105, 0), 32);
    EXPECT_EQ (frameAt (picture, 164, 99), 32);
    EXPECT_EQ (picture.getPixelAt (104, 50).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (105, 100).getAlpha(), 0);

    // Values are raised to the next multiple of 0.00001.
    pad.setXValue (0.123451f);
    EXPECT_FLOAT_EQ (pad.getXValue(), 0.12346f);
    pad.setYValue (0.25f);
    EXPECT_EQ (pad.getCurrentFrame(), 8);
    pad.setYValue (0.2501f);
    EXPECT_EQ (pad.getCurrentFrame(), 9);

    // Drawn against the knob's right edge: left = 105 + 40 - 60.
    pad.setXValue (0.5f);
    pad.setKnobImage (numberedStrip (OrvaneMicSlider::numFrames, 60, 100), true);
    const auto right = render (pad);
    EXPECT_EQ (frameAt (right, 85, 0), 9);
    EXPECT_EQ (frameAt (right, 144, 0), 9);
    EXPECT_EQ (right.getPixelAt (84, 0).getAlpha(), 0);
    EXPECT_EQ (right.getPixelAt (145, 0).getAlpha(), 0);

    OrvaneMicSlider empty ("empty");
    empty.setSize (50, 50);
    empty.setKnobImage ({}, false);
    EXPECT_TRUE (isFullyTransparent (render (empty)));
}

TEST_F (MicPad, HitTestCountsTheEdgesOfTheKnob)
{
    pad.setXValue (0.5f);
    pad.setYValue (0.5f); // knob at (105, 60), 40 x 30
    for (const auto point : { juce::Point { 105, 60 }, { 145, 90 }, { 125, 75 }, { 145, 60 } })
        EXPECT_TRUE (pad.knobContains (point)) << point.toString();
    for (const auto point : { juce::Point { 104, 60 }, { 146, 90 }, { 125, 91 }, { 125, 59 } })
        EXPECT_FALSE (pad.knobContains (point)) << point.toString();
}

TEST_F (MicPad, DragMovesTheKnobByTheDistanceFromThePressAndStaysWithinThePad)
{
    // Pressed 10 pixels into the knob at (0, 0): no jump to the pointer.
    pad.mouseDown (press (pad, { 10, 5 }));
    EXPECT_TRUE (pad.isDraggingKnob());
    pad.mouseDrag (drag (pad, { 10, 5 }, { 10, 5 }));
    EXPECT_EQ (pad.getXValue(), 0.0f);
    EXPECT_EQ (pad.getYValue(), 0.0f);

    // 105 pixels right is half of 210; 30 down is a quarter of 120.
    pad.mouseDrag (drag (pad, { 10, 5 }, { 115, 35 }));
    EXPECT_EQ (pad.getXValue(), 0.5f);
    EXPECT_EQ (pad.getYValue(), 0.25f);
    EXPECT_EQ (pad.getKnobBounds().getPosition(), juce::Point (105, 30));

    // 126 / 210 in single precision is 0.60000002, which rounds up to 0.60001
    // and puts the knob at ceil (210 x 0.60001) = 127.
    pad.mouseDrag (drag (pad, { 10, 5 }, { 136, 35 }));
    EXPECT_FLOAT_EQ (pad.getXValue(), 0.60001f);
    EXPECT_EQ (pad.getKnobBounds().getX(), 127);

    // Far past either side of the pad.
    pad.mouseDrag (drag (pad, { 10, 5 }, { 900, 900 }));
    EXPECT_EQ (pad.getXValue(), 1.0f);
    EXPECT_EQ (pad.getYValue(), 1.0f);
    pad.mouseDrag (drag (pad, { 10, 5 }, { -900, -900 }));
    EXPECT_EQ (pad.getXValue(), 0.0f);
    EXPECT_EQ (pad.getYValue(), 0.0f);
}

TEST_F (MicPad, EveryPressNotifiesAsynchronouslyButOnlyAPressOnTheKnobDrags)
{
    pad.setXValue (0.5f);
    pad.setYValue (0.0f);

    // Seed 0 starts with 0, the slider's own starting value, which would
    // notify nobody: the pad moves on to the next number instead.
    juce::Random reference (0);
    EXPECT_EQ (reference.nextFloat(), 0.0f);
    EXPECT_EQ (pad.getValue(), 0.0);

    pad.mouseDown (press (pad, { 20, 200 })); // off the knob
    EXPECT_FALSE (pad.isDraggingKnob());
    EXPECT_EQ (calls.count, 0); // not before the message loop runs
    runMessageLoop();
    EXPECT_EQ (calls.count, 1);
    EXPECT_EQ (pad.getValue(), (double) reference.nextFloat());

    pad.mouseDrag (drag (pad, { 20, 200 }, { 80, 230 }));
    EXPECT_FLOAT_EQ (pad.getXValue(), 0.5f);
    EXPECT_FLOAT_EQ (pad.getYValue(), 0.0f);
    runMessageLoop();
    EXPECT_EQ (calls.count, 2);
    EXPECT_EQ (pad.getValue(), (double) reference.nextFloat());

    // A press on the knob, then a drag: one notification each.
    pad.mouseDown (press (pad, { 110, 10 }));
    runMessageLoop();
    pad.mouseDrag (drag (pad, { 110, 10 }, { 215, 10 }));
    runMessageLoop();
    EXPECT_EQ (calls.count, 4);
    EXPECT_EQ (pad.getXValue(), 1.0f);
}

TEST_F (MicPad, DoubleClickOnTheKnobOnlyRestoresTheDefaults)
{
    pad.setXValue (0.2f);
    pad.setYValue (0.75f); // knob at (42, 90)

    pad.mouseDoubleClick (mouseEvent (pad, { 10, 10 }, { 10, 10 }, 2));
    EXPECT_FLOAT_EQ (pad.getXValue(), 0.2f);
    EXPECT_FLOAT_EQ (pad.getYValue(), 0.75f);
    runMessageLoop();
    EXPECT_EQ (calls.count, 0);

    pad.mouseDoubleClick (mouseEvent (pad, { 50, 95 }, { 50, 95 }, 2));
    EXPECT_FLOAT_EQ (pad.getXValue(), 0.5f);
    EXPECT_EQ (pad.getYValue(), 0.0f);
    EXPECT_EQ (pad.getKnobBounds().getPosition(), juce::Point (105, 0));
    runMessageLoop();
    EXPECT_EQ (calls.count, 1);
}
