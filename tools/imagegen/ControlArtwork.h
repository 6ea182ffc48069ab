#pragma once

#include "tools/imagegen/ArtKit.h"
#include "tools/imagegen/ArtLayout.h"

// The header and footer strips and the controls with transparent edges: small
// knobs, buttons, the meter and LED, and the cabinet section's strips and
// buttons.
class ControlArtwork
{
public:
    static juce::Image headerPanel (const EditorImageSpec& spec);
    static juce::Image footerPanel (const EditorImageSpec& spec);

    static juce::Image knob (const EditorImageSpec& spec, float radius);
    static juce::Image inputMeter (const EditorImageSpec& spec);
    static juce::Image clipLed (const EditorImageSpec& spec);
    static juce::Image powerButton (const EditorImageSpec& spec);

    // Two-cell buttons with a caption; `toggle` draws off/on cells, otherwise up/down.
    static juce::Image captionButton (const EditorImageSpec& spec, const juce::String& caption, bool toggle);
    static juce::Image gateOnSwitch (const EditorImageSpec& spec);
    static juce::Image abButton (const EditorImageSpec& spec);
    static juce::Image copyButton (const EditorImageSpec& spec, bool aToB);
    static juce::Image stepButton (const EditorImageSpec& spec, bool next);
    static juce::Image irFileButton (const EditorImageSpec& spec, bool load);

    static juce::Image cabOnButton (const EditorImageSpec& spec);
    static juce::Image micPhaseButton (const EditorImageSpec& spec);
    static juce::Image micAngleButton (const EditorImageSpec& spec, bool leansRight);
    static juce::Image monoStereoButton (const EditorImageSpec& spec);

    static juce::Image menuStrip (const EditorImageSpec& spec);
    static juce::Image monoPanningPanel (const EditorImageSpec& spec);
    static juce::Image micVolPanPanel (const EditorImageSpec& spec, bool volumeFirst);
    static juce::Image sliderThumb (const EditorImageSpec& spec);
    static juce::Image cabMic (const EditorImageSpec& spec);

    static constexpr juce::uint32 amber = 0xffffb030;
    static constexpr juce::uint32 idleText = 0xffb4aea2;
};
