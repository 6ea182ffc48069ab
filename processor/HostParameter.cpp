#include "processor/HostParameter.h"

#include "processor/CorvantaSaffrelAudioProcessor.h"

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
    const auto& spec = parameterSpecs[(size_t) index];

    // Named positions: find the value whose text matches.
    if (spec.kind != ParamValueKind::number)
    {
        const int positions = spec.kind == ParamValueKind::stepped ? spec.steps : 1;
        for (int s = 0; s <= positions; ++s)
        {
            const float candidate = static_cast<float> (s) / static_cast<float> (positions);
            if (processor.getParameterTextForValue (index, candidate).equalsIgnoreCase (text.trim()))
                return candidate;
        }
        return spec.defaultValue;
    }

    if (spec.display == DisplayRule::tenths)
        return juce::jlimit (0.0f, 1.0f, text.getFloatValue() / 10.0f);

    return spec.defaultValue;
}

int HostParameter::getNumSteps() const
{
    const auto& spec = parameterSpecs[(size_t) index];
    switch (spec.kind)
    {
        case ParamValueKind::boolean: return 2;
        case ParamValueKind::stepped: return spec.steps + 1;
        case ParamValueKind::number:  break;
    }
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool HostParameter::isDiscrete() const { return parameterSpecs[(size_t) index].kind != ParamValueKind::number; }
bool HostParameter::isBoolean() const { return parameterSpecs[(size_t) index].kind == ParamValueKind::boolean; }
