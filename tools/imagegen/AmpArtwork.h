#pragma once

#include "tools/imagegen/ArtKit.h"
#include "tools/imagegen/ArtLayout.h"

// The amplifier seen from the front (the editor background) and the opaque
// controls that sit on its panel. Those controls are cut from the same
// rendered panel, so their frames continue the background pixel for pixel.
class AmpArtwork
{
public:
    AmpArtwork();

    juce::Image background() const;
    juce::Image knobStrip (const EditorImageInfo& info, juce::Rectangle<int> where) const;
    juce::Image ampTypeSwitch (const EditorImageInfo& info) const;
    juce::Image ampChannelSwitch (const EditorImageInfo& info) const;
    juce::Image ampOnSwitch (const EditorImageInfo& info) const;
    juce::Image fxOnSwitch (const EditorImageInfo& info) const;
    juce::Image fxSyncButton (const EditorImageInfo& info) const;

    // The knob face drawn by the big knob strips, also used for the small knobs.
    static void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float proportion, bool onDarkGround);

    // The maker's and the product's logos as filled outlines (also used by the dialogs).
    static juce::Path makerLogo (juce::Rectangle<float> area);
    static juce::Path productLogo (juce::Rectangle<float> area);
    static void drawChromeLogo (juce::Graphics& g, const juce::Path& logo, bool withShadow);

    static constexpr juce::uint32 legendColour = 0xff2b1b0c;
    static constexpr juce::uint32 legendEdgeColour = 0x66fff4d0;

private:
    void paintRoom (juce::Graphics& g) const;
    void paintCabinet (juce::Graphics& g) const;
    void paintPanel (juce::Graphics& g) const;
    void paintGrille (juce::Graphics& g) const;
    void paintScale (juce::Graphics& g, juce::Rectangle<int> knob, const juce::String& label, const juce::String& overLabel) const;

    juce::Image panelOnly (juce::Rectangle<int> where) const;

    juce::Image base; // the whole window without the opaque controls
};
