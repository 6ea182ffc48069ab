#pragma once

#include "editor/OrvaneKnob.h"

#include <array>

// The tremolo's speed knob: its value text is the note value of the tempo bin
// the value falls in, whether or not the tremolo follows the tempo (the editor
// shows the value pop-up only while it does).
class OrvaneFxSpeedKnob : public OrvaneKnob
{
public:
    static constexpr std::array<const char*, 17> noteTexts {
        "2/1", "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T", "1/8D",
        "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32D", "1/32", "1/32T"
    };

    using OrvaneKnob::OrvaneKnob;

    juce::String getTextFromValue (double value) override;
};
