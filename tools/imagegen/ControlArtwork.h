#pragma once

#include "tools/imagegen/ArtKit.h"
#include "tools/imagegen/ArtLayout.h"

// The header and footer strips and the controls with transparent edges: small
// knobs, buttons, the meter and LED, and the cabinet section's strips and
// buttons.
class ControlArtwork
{
public:
    static juce::Image headerPanel (const EditorImageInfo& info);
    static juce::Image footerPanel (const EditorImageInfo& info);

    static juce::Image knob (const EditorImageInfo& info, float radius);
    static juce::Image inputMeter (const EditorImageInfo& info);
    static juce::Image clipLed (const EditorImageInfo& info);
    static juce::Image powerButton (const EditorImageInfo& info);

    // Two-cell buttons with a caption; `toggle` draws off/on cells, otherwise up/down.
    static juce::Image captionButton (const EditorImageInfo& info, const juce::String& caption, bool toggle);
    static juce::Image gateOnSwitch (const EditorImageInfo& info);
    static juce::Image abButton (const EditorImageInfo& info);
    static juce::Image copyButton (const EditorImageInfo& info, bool aToB);
    static juce::Image stepButton (const EditorImageInfo& info, bool next);
    static juce::Image irFileButton (const EditorImageInfo& info, bool load);

    static juce::Image cabOnButton (const EditorImageInfo& info);
    static juce::Image micPhaseButton (const EditorImageInfo& info);
    static juce::Image micAngleButton (const EditorImageInfo& info, bool leansRight);
    static juce::Image monoStereoButton (const EditorImageInfo& info);

    static juce::Image menuStrip (const EditorImageInfo& info);
    static juce::Image monoPanningPanel (const EditorImageInfo& info);
    static juce::Image micVolPanPanel (const EditorImageInfo& info, bool volumeFirst);
    static juce::Image sliderThumb (const EditorImageInfo& info);
    static juce::Image cabMic (const EditorImageInfo& info);

    static constexpr juce::uint32 amber = 0xffffb030;
    static constexpr juce::uint32 idleText = 0xffb4aea2;
};
