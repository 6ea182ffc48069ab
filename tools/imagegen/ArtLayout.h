/*
 * Fixed pixel rectangles and knob geometry that place the editor's controls and dialogs. The shown
 * values and the group comments use three origins: the amplifier panel is in window coordinates,
 * the cabinet's children are relative to cabContainer, and the footer's children are relative to
 * footer. Nothing here is computed at run time except knobCentre, which turns a knob rectangle
 * into the point its scale is drawn around.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor window places the controls that sit on the artwork, in
// window pixels (header and footer controls relative to their strips). The
// background's scales and legends are drawn around these rectangles, and the
// opaque controls are cut from the same panel so they blend in exactly.
struct ArtLayout
{
    // The window size, 650 by 500. The footer and the centred dialogs below are measured against
    // it.
    inline static const juce::Rectangle<int> editor { 0, 0, 650, 500 };

    // Amplifier panel (window coordinates).
    inline static const juce::Rectangle<int> ampOnSwitch { 33, 97, 76, 48 };
    // The gain, low and mid rectangles touch edge to edge, while the later knobs leave gaps of one
    // or two pixels. The gain knob's centre comes out at (133, 110).
    inline static const juce::Rectangle<int> ampGainKnob { 109, 85, 48, 50 };
    inline static const juce::Rectangle<int> ampLowKnob { 157, 85, 47, 50 };
    inline static const juce::Rectangle<int> ampMidKnob { 204, 85, 46, 50 };
    inline static const juce::Rectangle<int> ampHighKnob { 252, 85, 46, 50 };
    inline static const juce::Rectangle<int> ampPresKnob { 299, 85, 46, 50 };
    inline static const juce::Rectangle<int> ampMasterKnob { 347, 85, 44, 50 };
    // The type switch covers rows 79 to 112 and the channel switch rows 119 to 142, at the same x.
    inline static const juce::Rectangle<int> ampTypeSwitch { 393, 79, 13, 34 };
    inline static const juce::Rectangle<int> ampChannelSwitch { 393, 119, 13, 24 };
    // The sync button (rows 89 to 101) sits just above the on switch (rows 109 to 122), in the
    // same column.
    inline static const juce::Rectangle<int> fxOnSwitch { 596, 109, 14, 14 };
    inline static const juce::Rectangle<int> fxSyncButton { 596, 89, 14, 13 };
    // The effect knobs sit one pixel higher than the amplifier knobs, which are at y 85.
    inline static const juce::Rectangle<int> fxSpeedKnob { 449, 84, 46, 50 };
    inline static const juce::Rectangle<int> fxDepthKnob { 497, 84, 46, 50 };
    inline static const juce::Rectangle<int> fxReverbKnob { 545, 84, 46, 50 };

    // Cabinet section: its container, then children relative to it.
    inline static const juce::Rectangle<int> cabContainer { 32, 160, 588, 110 };
    // Taken relative to cabContainer, this lands at window (312, 238). Its span of x 280 to 303
    // lies in the gap between the left column (31 to 270) and the right column (315 to 554).
    inline static const juce::Rectangle<int> monoStereoButton { 280, 78, 24, 20 };
    inline static const juce::Rectangle<int> cabOnButton1 { 7, 0, 20, 20 };
    inline static const juce::Rectangle<int> cabOnButton2 { 559, 0, 20, 20 };
    // The rows sit at y 0, 26 and 52, each about 21 pixels high, and the left and right halves
    // have the same widths.
    inline static const juce::Rectangle<int> cabTypeLeft { 31, 0, 240, 21 };
    inline static const juce::Rectangle<int> cabTypeRight { 315, 0, 240, 21 };
    inline static const juce::Rectangle<int> micPhaseButton1 { 7, 26, 20, 20 };
    inline static const juce::Rectangle<int> micPhaseButton2 { 559, 26, 20, 20 };
    inline static const juce::Rectangle<int> micTypeLeft { 31, 26, 240, 21 };
    inline static const juce::Rectangle<int> micTypeRight { 315, 26, 240, 21 };
    inline static const juce::Rectangle<int> micAngleButton1 { 7, 52, 20, 20 };
    inline static const juce::Rectangle<int> micAngleButton2 { 559, 52, 20, 20 };
    // This spans x 146 to 437 on the same row as the two volume and pan panels, so it overlaps
    // both.
    inline static const juce::Rectangle<int> monoPanel { 146, 52, 292, 21 };
    inline static const juce::Rectangle<int> micVolPanLeft { 31, 52, 240, 21 };
    inline static const juce::Rectangle<int> micVolPanRight { 315, 52, 240, 21 };
    inline static const juce::Rectangle<int> cabMicImage { 279, 5, 28, 35 };

    // Header strip.
    inline static const juce::Rectangle<int> inChannelMenu { 2, 8, 54, 15 };
    inline static const juce::Rectangle<int> inputKnob { 59, 3, 26, 26 };
    inline static const juce::Rectangle<int> inputMeter { 89, 9, 43, 12 };
    inline static const juce::Rectangle<int> fileButton { 140, 6, 27, 18 };
    inline static const juce::Rectangle<int> presetMenu { 172, 5, 138, 20 };
    inline static const juce::Rectangle<int> presetDec { 309, 7, 14, 16 };
    // The decrement and increment buttons sit side by side, each 14 pixels wide.
    inline static const juce::Rectangle<int> presetInc { 323, 7, 14, 16 };
    inline static const juce::Rectangle<int> presetAB { 344, 5, 47, 20 };
    inline static const juce::Rectangle<int> presetCopy { 394, 5, 47, 20 };
    inline static const juce::Rectangle<int> gateOnSwitch { 450, 14, 32, 12 };
    // The gate knobs are 15 pixels square and sit 24 pixels apart.
    inline static const juce::Rectangle<int> gateThrKnob { 487, 13, 15, 15 };
    inline static const juce::Rectangle<int> gateAttKnob { 511, 13, 15, 15 };
    inline static const juce::Rectangle<int> gateDecKnob { 535, 13, 15, 15 };
    inline static const juce::Rectangle<int> cabsetButton { 559, 6, 29, 18 };
    inline static const juce::Rectangle<int> hiqButton { 592, 5, 29, 19 };
    inline static const juce::Rectangle<int> bypassButton { 626, 5, 21, 21 };

    // Footer strip (footer coordinates).
    inline static const juce::Rectangle<int> footer { 0, 470, 650, 30 };
    // For example, outputKnob lies at window (580, 473) once the footer's origin is added.
    inline static const juce::Rectangle<int> aboutHotSpot { 10, 10, 80, 10 };
    inline static const juce::Rectangle<int> autoResampleButton { 105, 6, 27, 18 };
    inline static const juce::Rectangle<int> irMenu { 185, 4, 290, 21 };
    // From left to right the footer runs: load, unload, menu, then decrement and increment.
    inline static const juce::Rectangle<int> irLoadButton { 141, 5, 20, 20 };
    inline static const juce::Rectangle<int> irUnloadButton { 162, 5, 20, 20 };
    inline static const juce::Rectangle<int> irDec { 479, 5, 14, 20 };
    inline static const juce::Rectangle<int> irInc { 494, 5, 14, 20 };
    inline static const juce::Rectangle<int> limiterButton { 518, 6, 27, 18 };
    inline static const juce::Rectangle<int> clipLed { 558, 9, 12, 12 };
    inline static const juce::Rectangle<int> outputKnob { 580, 3, 26, 26 };

    // Dialog layout inside the editor and inside the browsers.
    inline static const juce::Rectangle<int> browserBounds { 50, 50, 550, 400 };
    inline static const juce::Rectangle<int> alertBounds { 82, 150, 486, 200 };
    inline static const juce::Rectangle<int> aboutBounds { 95, 60, 460, 381 };
    // Both rectangles fit within 460 pixels, which is the width of aboutBounds.
    inline static const juce::Rectangle<int> aboutVersionLabel { 90, 105, 350, 16 };
    inline static const juce::Rectangle<int> aboutCloseButton { 438, 7, 15, 15 };

    // Knob scales: the pointer sweeps 270 degrees, 0 at the lower left.
    static constexpr float knobStartRadians = -0.75f * juce::MathConstants<float>::pi;
    // The sweep ends at +0.75 pi, so its midpoint is at angle 0.
    static constexpr float knobSweepRadians = 1.5f * juce::MathConstants<float>::pi;

    static juce::Point<float> knobCentre (juce::Rectangle<int> r) noexcept
    {
        // The centre sits 25 pixels below the top, whatever the rectangle's height. For
        // ampGainKnob (109, 85, 48, 50) that gives (133, 110).
        return { (float) r.getX() + (float) r.getWidth() * 0.5f, (float) r.getY() + 25.0f };
    }

    // Microphone pads: the picture's travel (pad area width and height).
    static constexpr int padWidth = 210;
    static constexpr int padHeight = 120;
};
