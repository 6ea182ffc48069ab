#pragma once

#include <juce_core/juce_core.h>

// Fixed-point texts: the integer part of |x| x 10^decimals + 0.5, written with
// a point before its last `decimals` digits and a "-" when x is negative.
class DecimalText
{
public:
    static juce::String fixed (double x, int decimals);
};
