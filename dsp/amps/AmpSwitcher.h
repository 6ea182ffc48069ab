#pragma once

#include "dsp/amps/AmpModelBase.h"
#include "dsp/amps/AmpModelId.h"
#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "dsp/filters/OversamplingFilter.h"

#include <array>
#include <memory>

// The six amplifier models and the switch between them: runs the current model,
// at the session rate or at twice it, and crossfades over 25 ms to the model
// that the switches select when they change.
class AmpSwitcher
{
public:
    static constexpr int numKnobs = 6;
    static constexpr float crossfadeSeconds = 0.025f;

    // The values a model is switched in with: its six knobs and its on switch.
    struct Settings
    {
        std::array<float, numKnobs> knobs {};
        float on = 0.0f;
    };

    AmpSwitcher();

    // Scratch for the dry copy and the twice-rate signal; the audio thread never allocates.
    void allocate (int maxSamples);
    void release() noexcept;
    bool isAllocated() const noexcept { return inputCopyL != nullptr; }

    // Designs the oversampling filters for twice the rate and sets every model to
    // the rate; twice-rate processing is switched by setTwiceRate.
    void setSampleRate (double rate);

    // Switches the models to twice the session rate (clearing and redesigning the
    // oversampling filters) or back.
    void setTwiceRate (bool twiceRate);
    bool isTwiceRate() const noexcept { return twiceRate; }

    // Resets the named model and sets it up from the settings; no effect for a
    // name outside the six.
    void activate (AmpModelId id, const Settings& settings);

    // Makes `id` current, incoming and target at once, without a crossfade.
    void startWith (AmpModelId id, const Settings& settings);

    // The current model's switch and knobs, as they change.
    void setCurrentOn (float value) noexcept;
    void setCurrentKnob (AmpKnob knob, float value);

    // The target that the switches select: none while off; a type or channel
    // beyond its range keeps its last value.
    void followSwitches (bool ampOn, std::int16_t type, std::int16_t channel) noexcept;

    // Runs the current model on the signal and, while a switch is under way, the
    // incoming one on a copy of the input, mixing the two. True when a model was
    // switched in during this call (its settings are then applied).
    bool process (float* left, float* right, int numSamples, bool stereoPath, bool stereoOutput,
                  const Settings& settings);

    AmpModelId getCurrentAmp() const noexcept { return currentAmp; }
    AmpModelId getIncomingAmp() const noexcept { return incomingAmp; }
    bool isFading() const noexcept { return fading; }
    float getFadeGain() const noexcept { return fadeGain; }
    float getCrossfadeLength() const noexcept { return crossfadeLength; }
    AmpModelBase* modelFor (AmpModelId id) const noexcept;

private:
    void setModelRates (double rate);
    void runModel (AmpModelBase& model, float* left, float* right, int n, bool stereo,
                   OversamplingFilter& up, OversamplingFilter& down) noexcept;
    void runCrossfade (float* left, float* right, int n, bool stereoPath, bool stereoOutput) noexcept;

    YselAmpClean yselClean;
    YselAmpLead yselLead;
    DornAmpClean dornClean;
    DornAmpLead dornLead;
    TarqAmpClean tarqClean;
    TarqAmpLead tarqLead;

    // Indexed by ampModelCode; a null entry passes the signal unchanged.
    std::array<AmpModelBase*, 9> models { &yselClean, &yselLead, nullptr, &dornClean, &dornLead, nullptr,
                                          &tarqClean, &tarqLead, nullptr };

    // Up and down for the current model, up and down for the incoming one.
    std::array<OversamplingFilter, 4> oversamplers;

    std::unique_ptr<float[]> inputCopyL, inputCopyR, oversampledL, oversampledR;

    double sessionRate = 44100.0;
    bool twiceRate = false;

    AmpModelId incomingAmp, currentAmp, targetAmp;
    bool fading = false;
    float fadeGain = 1.0f;
    float fadeStep = 0.0f;
    float crossfadeLength = 0.0f;
};
