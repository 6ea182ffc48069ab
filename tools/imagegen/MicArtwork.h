#pragma once

#include "tools/imagegen/ArtKit.h"

// The microphone pictures: each of the four models on a boom arm that comes
// in from the window's edge, straight or angled, for the left or right pad.
// Frame k shows distance k / 32: the microphone drops back and shrinks.
class MicArtwork
{
public:
    enum class Model { dynamic57, dynamic441, condenser, ribbon };

    struct Placement
    {
        Model model;
        bool rightSide;
        bool angled;
        int knobWidth;  // the pad's hit rectangle, which the microphone head fills
        int knobHeight;
    };

    // Filmstrip for catalogue entry 4 x (type - 1) + 2 x side + angled.
    static Placement placementFor (int micIndex);
    static juce::Image strip (const EditorImageInfo& info, const Placement& placement);
    static void paintFrame (juce::Graphics& g, int width, int height, const Placement& placement, float distance);
};
