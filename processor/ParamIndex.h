/*
 * Names the 45 host parameters by index and describes each in a constant table: its key, its
 * default in 0..1, its kind of value, its step count and its display rule. Entries follow the
 * enumerators' order, so parameterInfos[i] describes parameter i and callers index the table
 * directly with the enumerator. Readers look a parameter up by key, decoders pick their rule from
 * the kind and steps, and ParameterText picks its formatting from the display rule.
 * isParameterIndex bounds an index taken from outside before it reaches the table.
 */
#pragma once

#include <array>
#include <string_view>

// The 45 host parameters; each enumerator is named like its key.
enum ParamIndex : int
{
    // Consecutive from 0, so autoResample is 44; the table below must list its entries in exactly
    // this order, while the document writers follow PatchXmlFormat::valueOrder instead.
    bypass = 0, inChannel, inputVol, gateOn, gateThr, gateAtt, gateDec, hiq,
    ampOn, ampType, ampChannel, ampGain, ampLow, ampMid, ampHigh, ampPresence, ampMaster,
    fxOn, fxSync, fxSpeed, fxDepth, fxReverb,
    cabIrType, cabOn1, cabType1, micType1, micAngle1, mixAxis1, micDistance1, micPhase1, micVol1, micPan1,
    cabOn2, cabType2, micType2, micAngle2, mixAxis2, micDistance2, micPhase2, micVol2, micPan2,
    micRatio, outputVol, limiterOn, autoResample
};

// Sizes parameterInfos and bounds isParameterIndex; it equals the count of enumerators above, one
// more than autoResample.
constexpr int numParameters = 45;

// Boolean values are read from documents as 0 or 1, stepped ones as a position divided by steps,
// and number ones as any value in 0..1.
enum class ParamValueKind { boolean, stepped, number };

// How getParameterText turns a normalised value into text.
enum class DisplayRule
{
    onOff, tenths, inputMode, gateThreshold, gateAttackMs, gateReleaseMs,
    ampType, ampChannel, tremoloSpeed, cabIrType, cabinetType, micType, micAngle,
    mixAxis, micPan, micRatio
};

struct ParameterInfo
{
    int index;
    std::string_view key;
    // In 0..1 like every loaded value; for a stepped parameter it is position / steps, so
    // cabType1's 0.25 with 4 steps is position 1. LoadedValue substitutes it for a NaN.
    float defaultValue;
    ParamValueKind kind;
    // The divisor that turns a stored position into 0..1: position 2 of inChannel's 3 reads as
    // 0.6667, and its four display texts correspond to positions 0 to 3.
    int steps;              // N for stepped values, 0 otherwise
    DisplayRule display;
};

// Entry i must describe enumerator i: lookups go by position, not by the index field, so a
// reordered line would give a parameter another one's key, default and rule.
constexpr std::array<ParameterInfo, numParameters> parameterInfos {{
    { bypass,       "bypass",       1.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { inChannel,    "inChannel",    0.0f,     ParamValueKind::stepped, 3, DisplayRule::inputMode },
    { inputVol,     "inputVol",     0.5f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { gateOn,       "gateOn",       0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { gateThr,      "gateThr",      0.0f,     ParamValueKind::number,  0, DisplayRule::gateThreshold },
    { gateAtt,      "gateAtt",      0.0f,     ParamValueKind::number,  0, DisplayRule::gateAttackMs },
    { gateDec,      "gateDec",      0.0f,     ParamValueKind::number,  0, DisplayRule::gateReleaseMs },
    { hiq,          "hiq",          0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { ampOn,        "ampOn",        1.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { ampType,      "ampType",      1.0f,     ParamValueKind::stepped, 2, DisplayRule::ampType },
    { ampChannel,   "ampChannel",   0.0f,     ParamValueKind::boolean, 0, DisplayRule::ampChannel },
    { ampGain,      "ampGain",      0.185f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { ampLow,       "ampLow",       0.675f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { ampMid,       "ampMid",       0.405f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { ampHigh,      "ampHigh",      0.35f,    ParamValueKind::number,  0, DisplayRule::tenths },
    { ampPresence,  "ampPresence",  0.185f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { ampMaster,    "ampMaster",    0.495f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { fxOn,         "fxOn",         1.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { fxSync,       "fxSync",       0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { fxSpeed,      "fxSpeed",      0.0f,     ParamValueKind::number,  0, DisplayRule::tremoloSpeed },
    { fxDepth,      "fxDepth",      0.0f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { fxReverb,     "fxReverb",     0.355f,   ParamValueKind::number,  0, DisplayRule::tenths },
    { cabIrType,    "cabIrType",    0.0f,     ParamValueKind::boolean, 0, DisplayRule::cabIrType },
    { cabOn1,       "cabOn1",       1.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { cabType1,     "cabType1",     0.25f,    ParamValueKind::stepped, 4, DisplayRule::cabinetType },
    { micType1,     "micType1",     0.0f,     ParamValueKind::stepped, 3, DisplayRule::micType },
    { micAngle1,    "micAngle1",    0.0f,     ParamValueKind::boolean, 0, DisplayRule::micAngle },
    { mixAxis1,     "mixAxis1",     0.21875f, ParamValueKind::number,  0, DisplayRule::mixAxis },
    { micDistance1, "micDistance1", 0.0f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { micPhase1,    "micPhase1",    0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { micVol1,      "micVol1",      0.5f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { micPan1,      "micPan1",      0.0f,     ParamValueKind::number,  0, DisplayRule::micPan },
    { cabOn2,       "cabOn2",       1.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { cabType2,     "cabType2",     0.75f,    ParamValueKind::stepped, 4, DisplayRule::cabinetType },
    { micType2,     "micType2",     1.0f,     ParamValueKind::stepped, 3, DisplayRule::micType },
    { micAngle2,    "micAngle2",    1.0f,     ParamValueKind::boolean, 0, DisplayRule::micAngle },
    { mixAxis2,     "mixAxis2",     0.79167f, ParamValueKind::number,  0, DisplayRule::mixAxis },
    { micDistance2, "micDistance2", 0.0f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { micPhase2,    "micPhase2",    0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { micVol2,      "micVol2",      0.5f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { micPan2,      "micPan2",      1.0f,     ParamValueKind::number,  0, DisplayRule::micPan },
    { micRatio,     "micRatio",     0.5f,     ParamValueKind::number,  0, DisplayRule::micRatio },
    { outputVol,    "outputVol",    0.5f,     ParamValueKind::number,  0, DisplayRule::tenths },
    { limiterOn,    "limiterOn",    0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
    { autoResample, "autoResample", 0.0f,     ParamValueKind::boolean, 0, DisplayRule::onOff },
}};

// Lets ParameterText::format turn an index from outside into an empty text rather than read beyond
// the table.
constexpr bool isParameterIndex (int index) noexcept { return index >= 0 && index < numParameters; }
