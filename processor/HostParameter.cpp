/*
 * Adapts one processor parameter, chosen by index, to the framework's parameter interface. Value,
 * default, name and text calls are forwarded to the processor. Step counts, the discrete and
 * boolean flags, and text parsing come from the parameterInfos entry for that index.
 */
#include "processor/HostParameter.h"

#include "processor/CorvantaSaffrelAudioProcessor.h"

// The parameter's name also serves as its ID, with version hint 1, so renaming a parameter changes
// its ID.
HostParameter::HostParameter (CorvantaSaffrelAudioProcessor& owner, int indexOfParameter)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { owner.getParameterName (indexOfParameter), 1 },
                                            owner.getParameterName (indexOfParameter)),
      processor (owner), index (indexOfParameter)
{
}

float HostParameter::getValue() const { return processor.getParameter (index); }
void HostParameter::setValue (float newValue) { processor.setParameter (index, newValue); }
float HostParameter::getDefaultValue() const { return processor.getParameterDefaultValue (index); }
juce::String HostParameter::getName (int maximumStringLength) const { return processor.getParameterName (index).substring (0, maximumStringLength); }

juce::String HostParameter::getText (float value, int maximumStringLength) const
{
    return processor.getParameterTextForValue (index, value).substring (0, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const
{
    const auto& info = parameterInfos[(size_t) index];

    // Named positions: find the value whose text matches.
    if (info.kind != ParamValueKind::number)
    {
        // A boolean tries 0 and 1. A stepped parameter with 4 steps tries 0, 0.25, 0.5, 0.75 and
        // 1, which is steps + 1 positions.
        const int positions = info.kind == ParamValueKind::stepped ? info.steps : 1;
        for (int s = 0; s <= positions; ++s)
        {
            const float candidate = static_cast<float> (s) / static_cast<float> (positions);
            if (processor.getParameterTextForValue (index, candidate).equalsIgnoreCase (text.trim()))
                return candidate;
        }
        // Text that matches no position yields the default value instead of an error.
        return info.defaultValue;
    }

    // Only tenths-displayed numbers are parsed: "7.5" becomes 0.75, and the result is clamped to
    // 0..1. Every other number rule falls back to the default.
    if (info.display == DisplayRule::tenths)
        return juce::jlimit (0.0f, 1.0f, text.getFloatValue() / 10.0f);

    return info.defaultValue;
}

int HostParameter::getNumSteps() const
{
    const auto& info = parameterInfos[(size_t) index];
    switch (info.kind)
    {
        case ParamValueKind::boolean: return 2;
        // This matches the steps + 1 positions that getValueForText tries.
        case ParamValueKind::stepped: return info.steps + 1;
        case ParamValueKind::number:  break;
    }
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool HostParameter::isDiscrete() const { return parameterInfos[(size_t) index].kind != ParamValueKind::number; }
bool HostParameter::isBoolean() const { return parameterInfos[(size_t) index].kind == ParamValueKind::boolean; }
