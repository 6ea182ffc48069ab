#pragma once

#include "dsp/effects/FxBase.h"
#include "dsp/effects/OnOffFade.h"

#include <array>

// Multiplies the signal by an envelope that rises toward 1 while the louder channel
// is above the threshold and decays toward 0 while it is not. Switches on and off
// through a 25 ms crossfade with the dry signal.
class NoiseGate2 final : public FxBase
{
public:
    enum GateParam : int { onParam = 0, thresholdParam, attackParam, decayParam, numGateParams };

    static constexpr float attackMinMs = 1.0f;
    static constexpr float attackRangeMs = 99.0f;
    static constexpr float releaseMinMs = 1.0f;
    static constexpr float releaseRangeMs = 999.0f;

    NoiseGate2();

    // The coefficients follow only with parametersChanged.
    void setSampleRate (float rate) override;
    void reset() override;
    void clearState() override;
    void parametersChanged() override;
    void setParameter (int index, float value) override;

    void processStereoDouble (double* left, double* right, int numSamples) override;
    void processMonoDouble (double* samples, int numSamples) override;
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // A positive value switches on at once; the fade starts with startOnOffFade.
    void setOn (float value) noexcept;
    // Fades toward the requested state; fading in starts from a cleared envelope.
    void startOnOffFade() noexcept;

    // Each setter only stores its knob; its update recomputes from it.
    void setThreshold (float value) noexcept { paramValues[thresholdParam] = value; }
    void setAttack (float value) noexcept { paramValues[attackParam] = value; }
    void setDecay (float value) noexcept { paramValues[decayParam] = value; }
    void updateThreshold() noexcept;
    void updateAttackCoefficient() noexcept;
    void updateReleaseCoefficient() noexcept;

    void resetFade() noexcept { fade.resetFade(); }

    bool isOn() const noexcept { return fade.isOn(); }
    const OnOffFade& getFade() const noexcept { return fade; }
    double getThreshold() const noexcept { return threshold; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getEnvelope() const noexcept { return envelope; }

private:
    template <typename Sample, bool stereo>
    void processBlock (Sample* left, Sample* right, int numSamples) noexcept;

    std::array<float, numGateParams> paramValues {};
    double threshold = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double envelope = 1.0;
    OnOffFade fade;
};
