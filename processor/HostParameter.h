#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CorvantaSaffrelAudioProcessor;

// Exposes one of the processor's 45 parameters to the framework's wrappers. The
// value lives in the processor's programs; this object only forwards to it.
class HostParameter final : public juce::AudioProcessorParameterWithID
{
public:
    HostParameter (CorvantaSaffrelAudioProcessor& owner, int index);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

private:
    CorvantaSaffrelAudioProcessor& processor;
    const int index;
};
