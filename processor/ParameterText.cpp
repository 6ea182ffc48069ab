/*
 * Turns a normalised parameter value into its display text by the parameter's DisplayRule.
 * Continuous rules scale v and print it, selector rules map v to a step and look up a name, and
 * the tremolo speed reads fxSync to choose between a free rate and a note value.
 */
#include "processor/ParameterText.h"

#include "processor/DecimalText.h"
#include "dsp/common/IntegerConversion.h"
#include "dsp/common/SelectorStep.h"
#include "processor/ParamIndex.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace
{
// Seventeen texts, chosen by noteValue through SelectorStep::binOf over this count.
constexpr std::array<const char*, 17> noteValueTexts {
    "2/1", "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T", "1/8D",
    "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32D", "1/32", "1/32T"
};

constexpr std::array<const char*, 5> cabinetTexts {
    "Black Tolex (2 x 12)", "Red Tolex(1 x 12)", "Blonde Vintage (1 x 10)",
    "Iron Grill (1 x 10)", "Cloth Grill (1 x 8)"
};

constexpr std::array<const char*, 4> micTexts { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" };

// Step s of N: ceilf(N x v) in single precision, as a 16-bit integer, a value
// just above a step taken as that step; s beyond the last named text shows the last one.
template <std::size_t size>
juce::String stepText (const std::array<const char*, size>& texts, float v)
{
    // For inChannel's four texts N is 3: v = 0.5 gives ceil(1.5) = 2, which shows "Sum L + R".
    const auto s = truncateToInt16 (SelectorStep::ceilOf (v, static_cast<int> (size) - 1));
    return texts[s >= 0 && s < static_cast<int> (size) - 1 ? static_cast<std::size_t> (s) : size - 1];
}

juce::String onOff (float v) { return v != 0.0f ? "On" : "Off"; }
}

juce::String ParameterText::twoDecimals (float x)
{
    return DecimalText::fixed (static_cast<double> (x), 2);
}

juce::String ParameterText::generalSixDigits (double x)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", x);
    return text;
}

juce::String ParameterText::noteValue (float v)
{
    return noteValueTexts[static_cast<std::size_t> (SelectorStep::binOf (v, static_cast<int> (noteValueTexts.size())))];
}

juce::String ParameterText::format (int index, float v, float fxSyncValue)
{
    if (! isParameterIndex (index))
        return {};

    switch (parameterInfos[static_cast<std::size_t> (index)].display)
    {
        case DisplayRule::onOff:        return onOff (v);
        // Scaled by ten, so 0.185 shows as "1.85"; attack spans 1 to 100 ms and release 1 to 1000
        // ms, v = 0.5 giving 50.50 and 500.50.
        case DisplayRule::tenths:       return twoDecimals (v * 10.0f);
        case DisplayRule::gateAttackMs: return twoDecimals (v * 99.0f + 1.0f);
        case DisplayRule::gateReleaseMs:return twoDecimals (v * 999.0f + 1.0f);

        case DisplayRule::inputMode:
            return stepText (std::array<const char*, 4> { "Input L", "Input R", "Sum L + R", "Stereo" }, v);
        case DisplayRule::ampType:
            return stepText (std::array<const char*, 3> { "A", "B", "C" }, v);
        case DisplayRule::cabinetType:  return stepText (cabinetTexts, v);
        case DisplayRule::micType:      return stepText (micTexts, v);

        // The ceiling comes before the comparison, so any value above 0 reads as the second text.
        case DisplayRule::ampChannel:   return truncateToInt32 (std::ceil (v)) == 0 ? "Clean" : "Drive";
        case DisplayRule::micAngle:     return truncateToInt32 (std::ceil (v)) == 0 ? "Straight" : "Angled";
        case DisplayRule::cabIrType:    return v != 0.0f ? "Stereo" : "Mono";

        case DisplayRule::gateThreshold:
            // Zero is caught first because the logarithm of 0 has no finite value.
            if (v == 0.0f)
                return "inf";
            // v = 0.5 gives 8.685889 × ln(0.125) ≈ -18.06, printed by %g as "-18.0618".
            return generalSixDigits (static_cast<double> (8.685889f * std::log (v * v * v)));

        case DisplayRule::tremoloSpeed:
            return fxSyncValue == 0.0f ? twoDecimals (v * 10.0f) : noteValue (v);

        case DisplayRule::mixAxis:
        {
            // Distance from the centre as 0..100: v = 0.21875 gives 0.5625, so Edge 56% and Cap
            // 44%.
            const float distance = std::abs (2.0f * v - 1.0f);
            const auto edge = truncateToInt32 (distance * 100.0f);
            return "Cap: " + juce::String (100 - edge) + "%, Edge: " + juce::String (edge) + "%";
        }

        case DisplayRule::micPan:
            // Each side is truncated separately, so v = 0.333 shows L: 66%, R: 33%.
            return "L: " + juce::String (truncateToInt32 ((1.0f - v) * 100.0f))
                 + "%, R: " + juce::String (truncateToInt32 (v * 100.0f)) + "%";

        case DisplayRule::micRatio:
            return "A: " + twoDecimals ((1.0f - v) * 100.0f) + "%, B: " + twoDecimals (v * 100.0f) + "%";
    }

    // Reached only by a display value outside the enumerators.
    return {};
}
