/*
 * Renders each editor control from its real artwork at several values and writes the pictures out
 * for a person to inspect. Nothing here compares pixels: the only checks are that each picture has
 * a visible pixel and that each PNG was written. shootAtValues sizes a filmstrip control to one
 * frame, applies each value and hands the control to a Sheet. A Sheet snapshots the control over
 * an optional backdrop and writes one PNG per state. When the Sheet is destroyed it writes a
 * combined, enlarged sheet of all its states, so the braces around each group close those sheets
 * in turn.
 */
#include "editor/ComboBoxCustom.h"
#include "editor/Orvane2StateButton.h"
#include "editor/Orvane2StateKickButton.h"
#include "editor/OrvaneFxSpeedKnob.h"
#include "editor/OrvaneHorizontalSlider.h"
#include "editor/OrvaneImage.h"
#include "editor/OrvaneKnob.h"
#include "editor/OrvaneMicSlider.h"
#include "editor/OrvaneVerticalSwitch.h"
#include "resources/EditorResourceImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Renders every control with the real artwork at a few values and writes the
// pictures under the build folder (snapshots/controls beside the tests folder),
// one PNG per state plus a sheet per control, enlarged twice, to look at.
namespace
{
using R = EditorResourceImages;

juce::File snapshotFolder()
{
    // The folder two levels above the executable, under snapshots/controls.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory().getParentDirectory().getChildFile ("snapshots").getChildFile ("controls");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The file is deleted first, because a JUCE FileOutputStream on an existing file writes after
    // its old contents.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

bool hasVisiblePixels (const juce::Image& image)
{
    // Returns at the first pixel with non-zero alpha. An empty image counts as having nothing
    // visible.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

struct Shot
{
    juce::String label;
    juce::Image image;
};

// Each state's picture over the artwork it sits on (when given), side by side.
class Sheet
{
public:
    Sheet (juce::String controlName, juce::Image backdrop = {}) : name (std::move (controlName)), behind (std::move (backdrop)) {}

    void add (const juce::String& state, juce::Component& control)
    {
        auto shot = control.createComponentSnapshot (control.getLocalBounds());
        EXPECT_TRUE (hasVisiblePixels (shot)) << name << " " << state;

        // The composed image has the snapshot's size. The backdrop is drawn unscaled at the
        // origin, so any part of it beyond the control is cut off.
        juce::Image composed (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
        {
            juce::Graphics g (composed);
            if (behind.isValid())
                g.drawImageAt (behind, 0, 0);
            g.drawImageAt (shot, 0, 0);
        }
        EXPECT_TRUE (writePng (composed, snapshotFolder().getChildFile (name + "-" + state + ".png")));
        shots.push_back ({ state, composed });
    }

    // The sheet is width = gap plus, for each shot, twice its width plus a gap; two 50-pixel shots
    // give 12 + 112 + 112 = 236. Its height is the tallest doubled picture plus two gaps and the
    // caption row. With no shots, a 12 by 38 sheet is still written.
    ~Sheet()
    {
        constexpr int scale = 2, gap = 12, captionHeight = 14;
        int width = gap, height = 0;
        for (const auto& s : shots)
        {
            width += scale * s.image.getWidth() + gap;
            height = juce::jmax (height, scale * s.image.getHeight());
        }
        juce::Image sheet (juce::Image::RGB, width, height + 2 * gap + captionHeight, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff3a3a3a));
        // Low resampling quality keeps the doubled pixels blocky rather than smoothed.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        int x = gap;
        for (const auto& s : shots)
        {
            const int w = scale * s.image.getWidth();
            g.drawImage (s.image, x, gap, w, scale * s.image.getHeight(), 0, 0, s.image.getWidth(), s.image.getHeight());
            g.setColour (juce::Colours::white);
            g.setFont (11.0f);
            // Captions sit below the tallest picture, and each is at least 40 pixels wide so that
            // labels under narrow controls stay readable.
            g.drawText (s.label, x, gap + height + 2, juce::jmax (w, 40), captionHeight, juce::Justification::topLeft);
            x += w + gap;
        }
        EXPECT_TRUE (writePng (sheet, snapshotFolder().getChildFile (name + "-sheet.png")));
    }

private:
    juce::String name;
    juce::Image behind;
    std::vector<Shot> shots;
};

// Any value other than the four listed is named "v".
const char* valueName (double v) { return v == 0.0 ? "0" : v == 1.0 ? "1" : v == 0.5 ? "0.5" : v == 0.25 ? "0.25" : "v"; }

// A filmstrip control at its frame's size, shot at each value.
template <typename Control, typename Apply, typename Name = const char* (*) (double)>
void shootAtValues (Control& control, const char* name, R::Entry entry, int frames, std::initializer_list<double> values,
                    Apply apply, Name stateName = valueName)
{
    const auto image = entry.decodeCached();
    control.setImage (image, frames);
    // The frame height is the strip height divided by the frame count, using integer division.
    control.setSize (image.getWidth(), image.getHeight() / frames);
    Sheet sheet (name);
    for (const auto v : values)
    {
        apply (control, v);
        sheet.add (stateName (v), control);
    }
}
}

TEST (EditorControlSnapshots, EveryControlDrawsItsArtworkAtAFewValues)
{
    ASSERT_TRUE (snapshotFolder().createDirectory());

    const auto setSlider = [] (juce::Slider& slider, double v) { slider.setValue (v, juce::dontSendNotification); };
    {
        OrvaneKnob gain ("ampGainKnob_"), master ("ampMasterKnob_"), small ("inputKnob_"), gate ("gateThrKnob_");
        shootAtValues (gain, "ampGainKnob", R::ampGainKnobPng(), 101, { 0.0, 0.25, 0.5, 1.0 }, setSlider);
        shootAtValues (master, "ampMasterKnob", R::ampMasterKnobPng(), 101, { 0.0, 0.5, 1.0 }, setSlider);
        shootAtValues (small, "smallKnob", R::smallKnobPng(), 51, { 0.0, 0.5, 1.0 }, setSlider);
        shootAtValues (gate, "gateKnob", R::gateKnobPng(), 51, { 0.0, 0.5, 1.0 }, setSlider);
    }
    {
        OrvaneFxSpeedKnob speed ("fxSpeedKnob_");
        // The speed knob's states are named from its own value text. Slashes are replaced because
        // the names become file names.
        shootAtValues (speed, "fxSpeedKnob", R::fxSpeedKnobPng(), 101, { 0.0, 0.5, 1.0 }, setSlider,
                       [&speed] (double v) { return speed.getTextFromValue (v).replace ("/", "-"); });
    }
    {
        OrvaneVerticalSwitch type ("ampTypeSwitch_"), channel ("ampChannelSwitch_");
        shootAtValues (type, "ampTypeSwitch", R::ampTypeSwitchPng(), 3, { 0.0, 0.5, 1.0 }, setSlider);
        shootAtValues (channel, "ampChannelSwitch", R::ampChannelSwitchPng(), 2, { 0.0, 1.0 }, setSlider);
    }
    {
        const auto setFrame = [] (OrvaneImage& display, double v) { display.setFrameFromValue ((float) v); };
        OrvaneImage meter ("inputMeter_"), clip ("clipLed_");
        shootAtValues (meter, "inputMeter", R::inputMeterPng(), 10, { 0.0, 0.5, 1.0 }, setFrame);
        shootAtValues (clip, "clipLed", R::clipLedPng(), 2, { 0.0, 1.0 }, setFrame);
    }

    const auto toggleAt = [] (const char* name, R::Entry entry)
    {
        Orvane2StateButton button (name);
        const auto image = entry.decodeCached();
        button.setImage (image);
        // A two-state button's artwork has two rows, so the control is sized to half the image
        // height.
        button.setSize (image.getWidth(), image.getHeight() / 2);
        Sheet sheet (name);
        sheet.add ("off", button);
        button.setToggleState (true, juce::dontSendNotification);
        sheet.add ("on", button);
    };
    toggleAt ("powerButton", R::powerButtonPng());
    toggleAt ("ampOnSwitch", R::ampOnSwitchPng());
    toggleAt ("fxSyncButton", R::fxSyncButtonPng());

    {
        Orvane2StateKickButton kick ("fileButton");
        kick.setImage (R::fileButtonPng().decodeCached());
        kick.setSize (29, 18);
        Sheet sheet ("fileButton");
        sheet.add ("up", kick);
        kick.setState (juce::Button::buttonDown);
        sheet.add ("down", kick);

        Orvane2StateKickButton ok ("okButton");
        const auto cells = R::okButtonPng().decodeCached();
        // The up and down pictures are the upper and lower 108 by 30 cells of the OK artwork.
        ok.setImages (cells.getClippedImage ({ 0, 0, 108, 30 }), cells.getClippedImage ({ 0, 30, 108, 30 }));
        ok.setSize (108, 30);
        Sheet separate ("okButtonSeparateImages", R::browserBackgroundPng().decodeCached().getClippedImage ({ 0, 0, 108, 30 }));
        separate.add ("up", ok);
        ok.setState (juce::Button::buttonDown);
        separate.add ("down", ok);
    }

    {
        OrvaneHorizontalSlider slider ("micVolumeSlider1_");
        slider.setImage (R::sliderThumbPng().decodeCached());
        slider.setSize (100, 8);
        const auto panel = R::micVolPanLeftPanelPng().decodeCached();
        // The backdrop is the panel region at (70, 6) with the slider's own 100 by 8 size.
        Sheet sheet ("horizontalSlider", panel.getClippedImage ({ 70, 6, 100, 8 }));
        for (const auto v : { 0.0, 0.5, 1.0 })
        {
            slider.setValue (v, juce::dontSendNotification);
            sheet.add (valueName (v), slider);
        }
    }

    // The pads as the editor places them: as wide as the picture, the knob
    // rectangle around the microphone's head, the left pad's picture against
    // the knob's right edge (its head is at the picture's right end).
    const auto padAt = [] (const char* name, int mic, bool left, int knobWidth, int knobHeight)
    {
        const auto strip = R::micImage (mic).decode();
        ASSERT_TRUE (strip.isValid());
        OrvaneMicSlider pad (name);
        pad.setKnobImage (strip, left);
        pad.setKnobSize (knobWidth, knobHeight);
        pad.setDefaultPadArea();
        // The pad is one frame tall: the strip height divided by numFrames.
        pad.setSize (strip.getWidth(), strip.getHeight() / OrvaneMicSlider::numFrames);
        juce::Image backdrop (juce::Image::ARGB, pad.getWidth(), pad.getHeight(), true);
        juce::Graphics (backdrop).fillAll (juce::Colour (0xff20242a));
        Sheet sheet (name, backdrop);
        // The x sweep runs at y 0, and the y sweep continues at x 0.5.
        for (const auto& [x, y] : { std::pair { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f }, { 0.5f, 0.5f }, { 0.5f, 1.0f } })
        {
            pad.setXValue (x);
            pad.setYValue (y);
            sheet.add (juce::String ("x") + valueName (x) + "_y" + valueName (y), pad);
        }
    };
    padAt ("micPadLeft", R::micImageIndex (1, 0, false), true, 81, 140);
    padAt ("micPadRightAngled", R::micImageIndex (3, 1, true), false, 85, 150);

    {
        ComboBoxCustom box ("inputMenu_");
        box.setColour (ComboBoxCustom::textColourId, juce::Colours::white);
        box.setColour (ComboBoxCustom::backgroundColourId, juce::Colours::transparentBlack);
        box.setColour (ComboBoxCustom::outlineColourId, juce::Colours::transparentWhite);
        // Items get ids 1 to 4 in listing order, so id 4 is "Stereo" and id 3 is "Left+Right". Id
        // 0 below clears the selection and shows "(none)".
        for (const auto* text : { "Left", "Right", "Left+Right", "Stereo" })
            box.addItem (text, box.getNumItems() + 1);
        box.setJustification (juce::Justification::centred);
        box.setEditableText (false);
        box.setSize (240, 21);
        Sheet sheet ("comboBox", R::menuStripPng().decodeCached());
        box.setSelectedId (4, juce::dontSendNotification);
        sheet.add ("Stereo", box);
        box.setSelectedId (3, juce::dontSendNotification);
        sheet.add ("Left+Right", box);
        box.setTextWhenNothingSelected ("(none)");
        box.setSelectedId (0, juce::dontSendNotification);
        box.setColour (ComboBoxCustom::outlineColourId, juce::Colours::white);
        sheet.add ("empty-outlined", box);
    }
}
