/*
 * Composes one large review picture from a finished ArtworkSet. It shows four mock editor windows
 * in differing control states, the about box, two alert boxes and both file browsers, followed by
 * a grid of every catalogue image with its name. The mock-ups paste each image at its ArtLayout
 * position and choose filmstrip frames through frame, so misplaced or mis-sized art shows up
 * beside the rest. The grid walks the catalogue in order and wraps rows by width. The sheet is
 * drawn on a tall canvas and then cropped to the height actually used.
 */
#include "tools/imagegen/ContactSheet.h"

#include "tools/imagegen/ArtLayout.h"

#include <cmath>

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Rectangle;
using Id = EditorImageId;

namespace
{
// Draws frame k of a vertical filmstrip, scaled into dest. The frame height is the image height
// divided by frames, so in an 80-pixel strip of 2 frames, frame 1 comes from rows 40 to 79.
// Opacity is reset first so that an earlier setOpacity cannot fade the frame.
void frame (juce::Graphics& g, const juce::Image& image, int frames, int k, Rectangle<int> dest)
{
    const int fh = image.getHeight() / frames;
    g.setOpacity (1.0f);
    g.drawImage (image, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, k * fh, image.getWidth(), fh);
}

int knobFrame (double value, int frames) { return (int) std::ceil (value * (frames - 1)); }

// Sheet text goes through ArtKit in the sans face; the defaults are centred, white and 12 pixels
// high.
void label (juce::Graphics& g, const juce::String& text, Rectangle<float> r, float height = 12.0f,
            juce::Justification j = juce::Justification::centred, Colour c = Colours::white)
{
    ArtKit::text (g, text, ArtKit::font (ArtKit::Face::sans, height), r, j, c);
}

// Everything one mock editor shows. knobs holds nine values from 0 to 1 in the order of the knobs
// table in mockEditor. ampType is a frame from 0 to 2 and channel a frame from 0 to 1. micType is
// 1-based, from 1 to 4. micX and micY are 0..1 positions, and meterFrame and clipFrame are raw
// frame indices. The aggregate initialisers in render depend on this field order.
struct EditorState
{
    double knobs[9];
    int ampType, channel;
    bool ampOn, fxOn, fxSync, bypass, gateOn, hq, cabSection, stereo, limiter, autoResample, channelB;
    int meterFrame, clipFrame;
    int micType[2];
    bool angled[2];
    float micX[2], micY[2];
    const char* cabNames[2];
};

// Indexed by micType - 1.
const char* micNames[] { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" };

// The clip area for one microphone pad, and the knob width used to anchor a left-side strip.
struct Pad { Rectangle<int> bounds; int knobWidth; };

// Looks up a pad by microphone type (1 to 4), by straight or angled, and by side; type must be 1
// to 4.
Pad padFor (int type, bool angled, bool left)
{
    static const Pad table[4][2][2] {
        { { { { 0, 277, 291, 223 }, 81 }, { { 359, 277, 291, 223 }, 81 } }, { { { -30, 277, 303, 229 }, 93 }, { { 377, 277, 273, 229 }, 93 } } },
        { { { { 0, 276, 292, 224 }, 82 }, { { 358, 276, 292, 224 }, 82 } }, { { { -50, 276, 326, 230 }, 116 }, { { 376, 276, 274, 230 }, 114 } } },
        { { { { 0, 256, 295, 244 }, 85 }, { { 354, 256, 296, 244 }, 85 } }, { { { -18, 256, 295, 244 }, 85 }, { { 372, 256, 296, 244 }, 85 } } },
        { { { { 0, 254, 295, 246 }, 85 }, { { 354, 254, 296, 246 }, 85 } }, { { { -18, 254, 295, 246 }, 85 }, { { 372, 254, 296, 246 }, 85 } } },
    };
    // For example, type 2, angled, on the right side reads table[1][1][1].
    return table[type - 1][angled ? 1 : 0][left ? 0 : 1];
}

// Builds a 650 x 500 editor for state s. The background comes first, then the header, the amp
// panel, the cabinet section when it is shown and the microphone pads; the footer is painted last.
juce::Image mockEditor (const ArtworkSet& art, const EditorState& s)
{
    auto image = ArtKit::blank (650, 500, true);
    juce::Graphics g (image);
    ArtKit::paste (g, art[Id::backgroundPng], 0, 0);

    const auto menuFont = ArtKit::font (ArtKit::Face::sans, 13.0f);
    // One base font is resized per call, so that menus can use 11- or 12-pixel text where space is
    // short.
    const auto menuText = [&] (const juce::String& text, Rectangle<int> r, float height = 13.0f)
    {
        ArtKit::text (g, text, menuFont.withHeight (height), r.toFloat(), juce::Justification::centred, Colours::white);
    };

    // Header.
    ArtKit::paste (g, art[Id::headerPanelPng], 0, 0);
    menuText ("Input L", ArtLayout::inChannelMenu, 11.0f);
    // Small knobs have 51 frames, so 0.5 shows frame 25.
    frame (g, art[Id::smallKnobPng], 51, knobFrame (0.5, 51), ArtLayout::inputKnob);
    frame (g, art[Id::inputMeterPng], 10, s.meterFrame, ArtLayout::inputMeter);
    frame (g, art[Id::fileButtonPng], 2, 0, ArtLayout::fileButton);
    menuText ("Clean Reverb.csp", ArtLayout::presetMenu);
    frame (g, art[Id::stepPrevPng], 2, 0, ArtLayout::presetDec);
    frame (g, art[Id::stepNextPng], 2, 0, ArtLayout::presetInc);
    // Channel B shows the A/B key's second frame and swaps the copy key to its B-to-A image.
    frame (g, art[Id::abButtonPng], 2, s.channelB ? 1 : 0, ArtLayout::presetAB);
    frame (g, art[s.channelB ? Id::copyBToAPng : Id::copyAToBPng], 2, 0, ArtLayout::presetCopy);
    frame (g, art[Id::gateOnSwitchPng], 2, s.gateOn ? 1 : 0, ArtLayout::gateOnSwitch);
    frame (g, art[Id::gateKnobPng], 51, knobFrame (0.3, 51), ArtLayout::gateThrKnob);
    frame (g, art[Id::gateKnobPng], 51, knobFrame (0.1, 51), ArtLayout::gateAttKnob);
    frame (g, art[Id::gateKnobPng], 51, knobFrame (0.6, 51), ArtLayout::gateDecKnob);
    frame (g, art[Id::cabSectionButtonPng], 2, s.cabSection ? 1 : 0, ArtLayout::cabsetButton);
    frame (g, art[Id::hiqButtonPng], 2, s.hq ? 1 : 0, ArtLayout::hiqButton);
    // The power button's frame 1 is the running look, so a bypassed state shows frame 0.
    frame (g, art[Id::powerButtonPng], 2, s.bypass ? 0 : 1, ArtLayout::bypassButton);

    // Amplifier panel.
    frame (g, art[Id::ampOnSwitchPng], 2, s.ampOn ? 1 : 0, ArtLayout::ampOnSwitch);
    // Same order as EditorState::knobs: gain, low, mid, high, presence and master, then effect
    // speed, depth and reverb.
    const std::pair<Id, Rectangle<int>> knobs[] {
        { Id::ampGainKnobPng, ArtLayout::ampGainKnob }, { Id::ampLowKnobPng, ArtLayout::ampLowKnob },
        { Id::ampMidKnobPng, ArtLayout::ampMidKnob }, { Id::ampHighKnobPng, ArtLayout::ampHighKnob },
        { Id::ampPresenceKnobPng, ArtLayout::ampPresKnob }, { Id::ampMasterKnobPng, ArtLayout::ampMasterKnob },
        { Id::fxSpeedKnobPng, ArtLayout::fxSpeedKnob }, { Id::fxDepthKnobPng, ArtLayout::fxDepthKnob },
        { Id::fxReverbKnobPng, ArtLayout::fxReverbKnob } };
    // Amp knobs have 101 frames: a value of 0.75 picks frame 75, and 1.0 picks the last frame,
    // 100.
    for (int i = 0; i < 9; ++i)
        frame (g, art[knobs[i].first], 101, knobFrame (s.knobs[i], 101), knobs[i].second);
    // ampType is used directly as the frame index, so it must be 0, 1 or 2.
    frame (g, art[Id::ampTypeSwitchPng], 3, s.ampType, ArtLayout::ampTypeSwitch);
    frame (g, art[Id::ampChannelSwitchPng], 2, s.channel, ArtLayout::ampChannelSwitch);
    frame (g, art[Id::fxOnSwitchPng], 2, s.fxOn ? 1 : 0, ArtLayout::fxOnSwitch);
    frame (g, art[Id::fxSyncButtonPng], 2, s.fxSync ? 1 : 0, ArtLayout::fxSyncButton);

    // Cabinet section.
    if (s.cabSection)
    {
        // Cabinet layout rectangles are relative to cabContainer; at moves them into window
        // coordinates.
        const auto at = [] (Rectangle<int> r) { return r + ArtLayout::cabContainer.getPosition(); };
        frame (g, art[Id::monoStereoButtonPng], 2, s.stereo ? 1 : 0, at (ArtLayout::monoStereoButton));
        frame (g, art[Id::cabOnButtonPng], 2, 1, at (ArtLayout::cabOnButton1));
        frame (g, art[Id::cabOnButtonPng], 2, 1, at (ArtLayout::cabOnButton2));
        frame (g, art[Id::micPhaseButtonPng], 2, 0, at (ArtLayout::micPhaseButton1));
        frame (g, art[Id::micPhaseButtonPng], 2, 1, at (ArtLayout::micPhaseButton2));
        frame (g, art[Id::micAngleButton1Png], 2, s.angled[0] ? 1 : 0, at (ArtLayout::micAngleButton1));
        frame (g, art[Id::micAngleButton2Png], 2, s.angled[1] ? 1 : 0, at (ArtLayout::micAngleButton2));
        for (int side = 0; side < 2; ++side)
        {
            const auto cab = at (side == 0 ? ArtLayout::cabTypeLeft : ArtLayout::cabTypeRight);
            const auto mic = at (side == 0 ? ArtLayout::micTypeLeft : ArtLayout::micTypeRight);
            ArtKit::paste (g, art[Id::menuStripPng], cab.getX(), cab.getY());
            ArtKit::paste (g, art[Id::menuStripPng], mic.getX(), mic.getY());
            // Left menus start their text at the strip's left edge and put the step keys at x 207.
            // Right menus mirror this, with the keys at x 3 and the text starting at x 32.
            const int menuX = side == 0 ? 0 : 32, stepX = side == 0 ? 207 : 3;
            menuText (s.cabNames[side], { cab.getX() + menuX, cab.getY(), 207, 18 }, 12.0f);
            menuText (micNames[s.micType[side] - 1], { mic.getX() + menuX, mic.getY(), 207, 18 }, 12.0f);
            for (auto strip : { cab, mic })
            {
                frame (g, art[Id::stepPrevPng], 2, 0, { strip.getX() + stepX, strip.getY() + 3, 14, 16 });
                frame (g, art[Id::stepNextPng], 2, 0, { strip.getX() + stepX + 15, strip.getY() + 3, 14, 16 });
            }
        }
        const auto& thumb = art[Id::sliderThumbPng];
        // Places the thumb's left edge along r, rounding up. With a 292-wide track and a thumb 10
        // wide, 0.5 puts it ceil(141) = 141 pixels in.
        const auto slider = [&] (Rectangle<int> r, float value)
        {
            ArtKit::paste (g, thumb, r.getX() + (int) std::ceil ((r.getWidth() - thumb.getWidth()) * value), r.getY());
        };
        // Stereo shows a volume slider and a pan slider for each microphone; mono shows a single
        // mix slider.
        if (s.stereo)
        {
            const auto l = at (ArtLayout::micVolPanLeft), r = at (ArtLayout::micVolPanRight);
            ArtKit::paste (g, art[Id::micVolPanLeftPanelPng], l.getX(), l.getY());
            ArtKit::paste (g, art[Id::micVolPanRightPanelPng], r.getX(), r.getY());
            slider ({ l.getX(), l.getY(), 116, 9 }, 0.7f);
            slider ({ l.getX() + 125, l.getY(), 116, 9 }, 0.3f);
            // The right panel is mirrored: volume starts at 124 and pan at 0, matching
            // micVolPanPanel with volumeFirst false.
            slider ({ r.getX() + 124, r.getY(), 116, 8 }, 0.6f);
            slider ({ r.getX(), r.getY(), 116, 8 }, 0.75f);
        }
        else
        {
            const auto m = at (ArtLayout::monoPanel);
            ArtKit::paste (g, art[Id::monoPanningPanelPng], m.getX(), m.getY());
            slider ({ m.getX(), m.getY(), 292, 9 }, 0.5f);
        }
        const auto cm = at (ArtLayout::cabMicImage);
        ArtKit::paste (g, art[Id::cabMicPng], cm.getX(), cm.getY());
    }

    // Microphone pads, then the footer above them.
    for (int side = 0; side < 2; ++side)
    {
        const bool left = side == 0;
        const int type = s.micType[side];
        const auto pad = padFor (type, s.angled[side], left);
        // Strips are grouped four per type, in the order left straight, left angled, right
        // straight, right angled. For example, type 3 on the right side, angled, is firstMicImage
        // + 8 + 2 + 1.
        const auto& strip = art[(Id) (firstMicImage + 4 * (type - 1) + 2 * side + (s.angled[side] ? 1 : 0))];
        const int fw = strip.getWidth(), fh = strip.getHeight() / micFramesPerStrip;
        // micX shifts the strip by up to 210 pixels, and micY picks a frame from 0 to 32, rounding
        // up.
        const int knobX = (int) std::ceil (210.0f * s.micX[side]);
        const int k = (int) std::ceil (32.0f * s.micY[side]);
        // A left strip is positioned by its right edge at knobX + knobWidth rather than by its
        // left edge.
        const int x = left ? knobX + pad.knobWidth - fw : knobX;
        // Saving the state keeps this pad's clip from applying to the next pad or to the footer.
        g.saveState();
        g.reduceClipRegion (pad.bounds);
        g.setOpacity (1.0f);
        g.drawImage (strip, pad.bounds.getX() + x, pad.bounds.getY(), fw, fh, 0, k * fh, fw, fh);
        g.restoreState();
    }

    // Footer layout rectangles are relative to the footer, so the origin is moved for this block
    // and restored afterwards.
    const auto footer = ArtLayout::footer;
    g.saveState();
    g.setOrigin (footer.getPosition());
    ArtKit::paste (g, art[Id::footerPanelPng], 0, 0);
    frame (g, art[Id::autoResampleButtonPng], 2, s.autoResample ? 1 : 0, ArtLayout::autoResampleButton);
    menuText ("Cabinets\\Studio 4x12.wav", ArtLayout::irMenu);
    frame (g, art[Id::irLoadButtonPng], 2, 0, ArtLayout::irLoadButton);
    frame (g, art[Id::irUnloadButtonPng], 2, 0, ArtLayout::irUnloadButton);
    frame (g, art[Id::irPrevPng], 2, 0, ArtLayout::irDec);
    frame (g, art[Id::irNextPng], 2, 0, ArtLayout::irInc);
    frame (g, art[Id::limiterButtonPng], 2, s.limiter ? 1 : 0, ArtLayout::limiterButton);
    frame (g, art[Id::clipLedPng], 2, s.clipFrame, ArtLayout::clipLed);
    frame (g, art[Id::smallKnobPng], 51, knobFrame (0.75, 51), ArtLayout::outputKnob);
    g.restoreState();
    return image;
}

// A 486 x 200 alert: the icon centred at the top, the message in the middle, and either one
// centred OK or OK beside CANCEL (CANCEL in its second frame).
juce::Image mockAlert (const ArtworkSet& art, bool twoButtons, Id icon, const juce::String& message)
{
    auto image = ArtKit::blank (486, 200, false);
    juce::Graphics g (image);
    ArtKit::paste (g, art[Id::alertBackgroundPng], 0, 0);
    const auto& header = art[icon];
    // 243 is half the alert's width, so the icon is centred horizontally.
    ArtKit::paste (g, header, 243 - header.getWidth() / 2, 12);
    ArtKit::text (g, message, ArtKit::font (ArtKit::Face::sans, 15.0f), { 6.0f, 56.0f, 472.0f, 92.0f }, juce::Justification::centred, Colours::black);
    if (twoButtons)
    {
        frame (g, art[Id::okButtonPng], 2, 0, { 129, 154, 108, 30 });
        frame (g, art[Id::cancelButtonPng], 2, 1, { 248, 154, 108, 30 });
    }
    else
    {
        frame (g, art[Id::okButtonPng], 2, 0, { 189, 154, 108, 30 });
    }
    return image;
}

// The browser background is scaled into 550 x 400 with high-quality resampling instead of being
// pasted, so its own size does not have to match.
juce::Image mockBrowser (const ArtworkSet& art, bool save)
{
    auto image = ArtKit::blank (550, 400, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImage (art[Id::browserBackgroundPng], image.getBounds().toFloat());
    const auto& title = art[save ? Id::saveAsTitlePng : Id::loadTitlePng];
    ArtKit::paste (g, title, 275 - title.getWidth() / 2, 12);
    // Stand-in for the framework's file list.
    g.setColour (Colours::white);
    g.fillRect (4, 80, 542, 240);
    for (int i = 0; i < 6; ++i)
        ArtKit::text (g, juce::String (save ? "Preset " : "Cabinet ") + juce::String (i + 1) + (save ? ".csp" : ".wav"),
                      ArtKit::font (ArtKit::Face::sans, 12.0f), { 10.0f, 84.0f + (float) i * 18.0f, 300.0f, 16.0f },
                      juce::Justification::centredLeft, Colours::black);
    // Save mode also adds a New Folder button at the left.
    frame (g, art[save ? Id::saveButtonPng : Id::loadButtonPng], 2, 0, { 317, 357, 108, 30 });
    frame (g, art[Id::cancelButtonPng], 2, 0, { 435, 357, 108, 30 });
    if (save)
        frame (g, art[Id::newFolderButtonPng], 2, 0, { 10, 357, 108, 30 });
    return image;
}

// The close button and the version text are laid over the composed about background at their
// ArtLayout places.
juce::Image mockAbout (const ArtworkSet& art)
{
    auto image = ArtKit::blank (460, 381, false);
    juce::Graphics g (image);
    ArtKit::paste (g, art[Id::aboutBackgroundPng], 0, 0);
    ArtKit::paste (g, art[Id::aboutCloseButtonPng], ArtLayout::aboutCloseButton.getX(), ArtLayout::aboutCloseButton.getY());
    ArtKit::text (g, "1.1.3 (64bit)", ArtKit::font (ArtKit::Face::sans, 15.0f), ArtLayout::aboutVersionLabel.toFloat(),
                  juce::Justification::bottomLeft, Colour (0xff323232));
    return image;
}
}

// Draws onto a canvas 1960 wide and 6000 tall filled with dark grey. x and y track the pen, and
// rowHeight holds the tallest cell in the current row.
juce::Image ContactSheet::render (const ArtworkSet& art)
{
    constexpr int width = 1960, margin = 20;
    auto sheet = ArtKit::blank (width, 6000, true);
    juce::Graphics g (sheet);
    g.fillAll (Colour (0xff3a3d42));

    // Initialiser order follows EditorState: knobs, ampType, channel, then the eleven flags from
    // ampOn to channelB, meterFrame, clipFrame, micType, angled, micX, micY and cabNames. All four
    // states show the cabinet section; playing and far use the mono panel, while resting and
    // ribbon use the stereo panels.
    const EditorState playing {
        { 0.62, 0.5, 0.45, 0.7, 0.55, 0.4, 0.3, 0.6, 0.35 }, 1, 1,
        true, true, false, false, true, true, true, false, true, true, false, 6, 1,
        { 1, 3 }, { false, true }, { 0.55f, 0.4f }, { 0.1f, 0.35f },
        { "Black Tolex (2 x 12)", "Blonde Vintage (1 x 10)" } };
    const EditorState resting {
        { 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.5, 0.5, 0.5 }, 0, 0,
        false, false, true, true, false, false, true, true, false, false, true, 0, 0,
        { 2, 4 }, { true, false }, { 0.9f, 0.7f }, { 0.8f, 0.0f },
        { "Red Tolex (1 x 12)", "Cloth Grill (1 x 8)" } };
    // meterFrame 9 is the meter's last frame, with all nine segments lit.
    const EditorState far {
        { 0.25, 0.75, 0.5, 0.5, 0.5, 0.5, 1.0, 0.0, 1.0 }, 2, 0,
        true, true, true, false, false, false, true, false, false, false, true, 9, 0,
        { 3, 1 }, { true, true }, { 1.0f, 0.0f }, { 1.0f, 1.0f },
        { "Iron Grill (1 x 10)", "Black Tolex (2 x 12)" } };
    const EditorState ribbon {
        { 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 }, 1, 1,
        true, false, false, false, false, false, true, true, false, false, false, 3, 0,
        { 4, 2 }, { false, false }, { 0.3f, 0.6f }, { 0.5f, 0.5f },
        { "Cloth Grill (1 x 8)", "Red Tolex (1 x 12)" } };

    int y = margin;
    int x = margin;
    // First row: three editors side by side, each taking 650 plus the margin.
    for (const auto* state : { &playing, &resting, &far })
    {
        ArtKit::paste (g, mockEditor (art, *state), x, y);
        x += 650 + margin;
    }
    y += 500 + margin;
    x = margin;
    // Second row: the fourth editor, the about box, and both alerts stacked in one column, the
    // second 220 pixels below the first.
    ArtKit::paste (g, mockEditor (art, ribbon), x, y);
    x += 650 + margin;
    ArtKit::paste (g, mockAbout (art), x, y);
    x += 460 + margin;
    ArtKit::paste (g, mockAlert (art, false, Id::warningIconPng, "Unrecognised *.wav format. Please use another file."), x, y);
    ArtKit::paste (g, mockAlert (art, true, Id::sadIconPng, "Are you sure you want to overwrite this preset?"), x, y + 220);
    y += 500 + margin;
    x = margin;
    // Third row: the save browser and the load browser.
    ArtKit::paste (g, mockBrowser (art, true), x, y);
    ArtKit::paste (g, mockBrowser (art, false), x + 550 + margin, y);
    y += 400 + margin;

    // Every image: filmstrips by up to six evenly spread frames, side by side.
    const auto nameFont = 11.0f;
    int rowHeight = 0;
    x = margin;
    for (int i = 0; i < numEditorImages; ++i)
    {
        const auto& info = editorImageCatalogue[(size_t) i];
        const auto& image = art[(Id) i];
        const int fh = info.frameHeight();
        // A filmstrip shows at most six frames, and a microphone strip at most three.
        const int shown = juce::jmin (info.frames, i >= firstMicImage ? 3 : 6);
        // Images wider than 300 are halved, except microphone strips and 650-wide images, which
        // keep full size.
        const bool big = info.width > 300 && i < firstMicImage && info.width != 650;
        const float scale = big ? 0.5f : 1.0f;
        // Each shown frame takes its scaled width plus a 4-pixel gap, and a cell is at least 150
        // wide. For example, a 40-wide strip showing 6 frames needs 44 x 6 = 264.
        const int cellW = juce::jmax (150, (int) ((float) (info.width + 4) * scale) * shown);
        const int cellH = (int) ((float) fh * scale) + 18;

        // A new row is forced after the first image and again where the microphone strips begin.
        if (i == firstMicImage || (i == 1))
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        // Wraps to a new row when the cell would cross the right margin.
        if (x + cellW > width - margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        if (i == 0)
        {
            y += 0;
        }

        for (int n = 0; n < shown; ++n)
        {
            // Shown frames are spread evenly from first to last: 51 frames shown as 6 gives frames
            // 0, 10, 20, 30, 40 and 50.
            const int k = shown == 1 ? 0 : juce::roundToInt ((double) n * (info.frames - 1) / (shown - 1));
            const Rectangle<int> dest (x + n * (int) ((float) (info.width + 4) * scale), y,
                                       (int) ((float) info.width * scale), (int) ((float) fh * scale));
            // The darker backing makes the transparent parts of each frame visible.
            g.setColour (Colour (0xff2a2c30));
            g.fillRect (dest);
            frame (g, image, info.frames, k, dest);
        }
        // Filmstrips get their frame count in brackets. The label box is at least 200 wide, so a
        // label can run past a narrower cell.
        label (g, juce::String (info.name.data(), info.name.size()) + (info.frames > 1 ? " [" + juce::String (info.frames) + "]" : juce::String()),
               { (float) x, (float) (y + cellH - 16), (float) juce::jmax (cellW, 200), 14.0f }, nameFont,
               juce::Justification::centredLeft, Colour (0xffd8d8d8));
        x += cellW + margin;
        rowHeight = juce::jmax (rowHeight, cellH);
    }
    y += rowHeight + margin;
    // Crops to the used height, never more than the canvas; createCopy gives an image that no
    // longer shares the large canvas.
    return sheet.getClippedImage ({ 0, 0, width, juce::jmin (sheet.getHeight(), y) }).createCopy();
}
