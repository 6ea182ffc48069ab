/*
 * Turns a knob value into the note text of the tremolo tempo bin it falls in.
 */
#include "editor/OrvaneFxSpeedKnob.h"

#include "dsp/effects/Tremolo.h"

static_assert (OrvaneFxSpeedKnob::noteTexts.size() == (size_t) Tremolo::numTempoBins);

juce::String OrvaneFxSpeedKnob::getTextFromValue (double value)
{
    return noteTexts[(size_t) Tremolo::tempoBin (value)];
}
