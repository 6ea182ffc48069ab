/*
 * Gates stereo or mono audio with one envelope that follows the louder channel's absolute level.
 * Above a cubed threshold the envelope rises toward 1; below it, it falls toward 0, and it scales
 * both channels. Parameter writes only store values. parametersChanged turns them into the
 * threshold and the attack and release poles, and starts the on/off fade; a fade that starts also
 * resets the state and coefficients. Processing leaves the buffer untouched while the fade reports
 * off, and blends dry and gated samples while it is fading.
 */
#include "dsp/effects/NoiseGate2.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The pole that shrinks a gap to a tenth in (knob x range + min) ms, in single precision.
    double tenfoldDecayPole (float knob, float minMs, float rangeMs, float rate) noexcept
    {
        // The time is converted to samples: 10 ms at 48000 Hz is 480 samples, giving a pole of
        // 10^(-1/480) ≈ 0.99521. After 480 multiplications by this pole, 0.1 of a gap is left.
        const float samples = (knob * rangeMs + minMs) * rate / 1000.0f;
        return 1.0f / std::pow (10.0f, 1.0f / samples);
    }
}

NoiseGate2::NoiseGate2() : FxBase ("Noise Gate 2")
{
    params = paramValues;
    clearState();
    resetCoefficients();
    resetFade();
}

void NoiseGate2::setSampleRate (float rate)
{
    // Only the rate is stored. The attack and release poles keep the old rate until they are
    // updated, for instance by parametersChanged.
    sampleRate = rate;
    fade.setSampleRate (rate);
}

void NoiseGate2::reset()
{
    clearState();
    resetCoefficients();
    resetFade();
}

void NoiseGate2::clearState()
{
    // The envelope is the gain, so the gate starts fully open and closes from there.
    envelope = 1.0;
}

void NoiseGate2::parametersChanged()
{
    // The fade goes first because a fade that starts resets the coefficients and the state. The
    // updates after it apply the current parameters whether or not a fade started.
    startOnOffFade();
    updateThreshold();
    updateAttackCoefficient();
    updateReleaseCoefficient();
}

void NoiseGate2::setParameter (int index, float value)
{
    // For other indices the value is stored but not applied until the next parametersChanged.
    // Indices below onParam, or at numGateParams and above, are ignored.
    if (index == onParam)
        setOn (value);
    else if (index > onParam && index < numGateParams)
        paramValues[(std::size_t) index] = value;
}

void NoiseGate2::setOn (float value) noexcept
{
    paramValues[onParam] = value;
    fade.request (value);
}

void NoiseGate2::startOnOffFade() noexcept
{
    if (fade.start())
    {
        resetCoefficients();
        clearState();
        updateThreshold();
        updateAttackCoefficient();
        updateReleaseCoefficient();
    }
}

void NoiseGate2::updateThreshold() noexcept
{
    const float knob = paramValues[thresholdParam];
    // Cubing spreads the knob over level: 0.5 gives 0.125 and 0.1 gives 0.001.
    threshold = knob * knob * knob;
}

void NoiseGate2::updateAttackCoefficient() noexcept
{
    attackCoefficient = tenfoldDecayPole (paramValues[attackParam], attackMinMs, attackRangeMs, sampleRate);
}

void NoiseGate2::updateReleaseCoefficient() noexcept
{
    releaseCoefficient = tenfoldDecayPole (paramValues[decayParam], releaseMinMs, releaseRangeMs, sampleRate);
}

template <typename Sample, bool stereo>
void NoiseGate2::processBlock (Sample* left, [[maybe_unused]] Sample* right, int numSamples) noexcept
{
    // While the fade reports off, the buffer is left unchanged and the envelope is not updated.
    if (! fade.isOn())
        return;

    const double attack = attackCoefficient;
    const double attackGap = 1.0 - attack;
    const double release = releaseCoefficient;
    const double thresholdLevel = threshold;

    for (int i = 0; i < numSamples; ++i)
    {
        const double dryLeft = left[i];
        double level = std::abs (left[i]);
        [[maybe_unused]] double dryRight = 0.0;
        if constexpr (stereo)
        {
            dryRight = right[i];
            level = std::max (level, static_cast<double> (std::abs (right[i])));
        }

        // Above the threshold the envelope moves toward 1 with the attack pole. At or below it,
        // the envelope decays toward 0 and reaches a tenth after the release time: 480 steps of
        // 0.99521 take 1 to about 0.1.
        envelope = level > thresholdLevel ? attackGap + attack * envelope : release * envelope;

        // One gain for both channels, in the buffer's precision.
        const auto gain = static_cast<Sample> (envelope);
        left[i] = gain * left[i];
        if constexpr (stereo)
            right[i] = gain * right[i];

        // While fading, the dry samples captured before gating are blended with the gated ones.
        // The last-sample flag tells the fade where the block ends.
        if (fade.isFading())
        {
            fade.advance (i == numSamples - 1);
            left[i] = fade.blend (dryLeft, left[i]);
            if constexpr (stereo)
                right[i] = fade.blend (dryRight, right[i]);
        }
    }
}

void NoiseGate2::processStereoDouble (double* left, double* right, int numSamples)
{
    processBlock<double, true> (left, right, numSamples);
}

void NoiseGate2::processMonoDouble (double* samples, int numSamples)
{
    processBlock<double, false> (samples, nullptr, numSamples);
}

void NoiseGate2::processStereo (float* left, float* right, int numSamples)
{
    processBlock<float, true> (left, right, numSamples);
}

void NoiseGate2::processMono (float* samples, int numSamples)
{
    processBlock<float, false> (samples, nullptr, numSamples);
}
