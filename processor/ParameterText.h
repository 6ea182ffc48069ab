#pragma once

#include <juce_core/juce_core.h>

// Display texts of the host parameters.
class ParameterText
{
public:
    // The text of parameter `index` for value v; the tremolo speed reads the
    // value of "fxSync" to choose between a free rate and a note value.
    static juce::String format (int index, float v, float fxSyncValue);

    // Number formats shared by the rules.
    static juce::String twoDecimals (float x);
    static juce::String generalSixDigits (double x);
    static juce::String noteValue (float v);
};
