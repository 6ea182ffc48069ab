#pragma once

#include "dsp/effects/FxBase.h"
#include "dsp/effects/OnOffFade.h"

#include <array>

// A look-ahead peak limiter: delays the signal by a window of about half a
// millisecond and divides it by a smoothed, compensated peak envelope (never
// amplifying), then applies a fixed -0.1 dB ceiling. Switches on and off through
// a 25 ms crossfade with the undelayed dry signal.
class SaffrelLimiter final : public FxBase
{
public:
    enum LimiterParam : int { onParam = 0, numLimiterParams };

    static constexpr int ringSize = 128;
    static constexpr int ringMask = ringSize - 1;
    static constexpr int initialWindowSamples = 22;
    static constexpr float ceilingExponent = -0.0115129258f;   // ln of -0.1 dB
    static constexpr double envelopeSpan = 0.00990099009900991; // 1/101 left after the window
    static constexpr float releaseTimeSeconds = 0.1f;

    // Look-ahead window by sample rate; a rate on a bound takes the longer window.
    static constexpr int windowLengthSamples (double sampleRateHz) noexcept
    {
        if (sampleRateHz < 23025.0)  return 11;
        if (sampleRateHz < 34050.0)  return 12;
        if (sampleRateHz < 46000.0)  return 22;
        if (sampleRateHz < 68000.0)  return 24;
        if (sampleRateHz < 92000.0)  return 44;
        if (sampleRateHz < 136200.0) return 48;
        if (sampleRateHz < 184200.0) return 88;
        return 96;
    }

    SaffrelLimiter();

    // Also sets the window and the fade length, and recomputes the coefficients.
    void setSampleRate (float rate) override;
    void reset() override;
    void clearState() override;
    void resetCoefficients() override;
    void parametersChanged() override { startOnOffFade(); }
    void setParameter (int index, float value) override;

    void processStereoDouble (double* left, double* right, int numSamples) override;
    void processMonoDouble (double* samples, int numSamples) override;
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // A positive value switches on at once; the fade starts with parametersChanged.
    void setOn (float value) noexcept { fade.request (value); }
    // Fades toward the requested state; fading in starts from empty rings.
    void startOnOffFade() noexcept;
    void resetFade() noexcept { fade.resetFade(); }

    bool isOn() const noexcept { return fade.isOn(); }
    const OnOffFade& getFade() const noexcept { return fade; }
    int getWindowLength() const noexcept { return windowLength; }
    double getCeiling() const noexcept { return ceiling; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getCompensation() const noexcept { return compensation; }

private:
    // A window-maximum age that forces a rescan.
    static constexpr int rescanAge = 255;

    template <typename Sample, bool stereo>
    void processBlock (Sample* left, Sample* right, int numSamples) noexcept;

    // The largest of the newest `windowLength` compensated peaks, kept incrementally.
    double windowMaximum (int index) noexcept;

    std::array<float, numLimiterParams> paramValues {};
    std::array<double, ringSize> delayRingLeft {};
    std::array<double, ringSize> delayRingRight {};
    std::array<double, ringSize> envelopeRing {};
    std::array<double, ringSize> peakRing {};
    int writeIndex = 0;
    int maxAge = rescanAge;
    int windowLength = initialWindowSamples;
    double ceiling = 1.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double average = 0.0;
    double compensation = 0.0;
    OnOffFade fade;
};
