#pragma once

#include "dsp/filters/CommonBase.h"

#include <array>
#include <cstddef>

// Resonant equaliser after the dispersion stages: the two-pole resonator
// y = b (x − x·z^(−2D)) − k1·y·z^(−D) − k2·y·z^(−2D), whose unit delay is stretched
// to D = half a period of the dispersion frequency by allpass fractional delays.
// At low rates D is too short for that, so it is a one-pole low-pass instead.
class TrellEq : public CommonBase
{
public:
    static constexpr float onePoleBelowHz = 34050.0f;

    TrellEq() noexcept { updateCoefficients(); }

    void setSampleRate (float rate) override;
    void reset() override;
    void process (double* sample) override;
    void processStereo (double* left, double* right) noexcept;

    void setFrequency (float hz) noexcept;
    void setResonance (float hz) noexcept { resonance = hz; }
    void setBandwidth (float hz) noexcept { bandwidth = hz; }
    void updateCoefficients() noexcept;

    bool isOnePole() const noexcept { return onePoleMode; }
    float getDelay() const noexcept { return delay; }
    int getIntegerDelay() const noexcept { return integerDelay; }
    double getInputGain() const noexcept { return inputGain; }
    double getAllpassCoefficient() const noexcept { return allpassCoefficient; }
    double getFeedback1() const noexcept { return feedback1; }
    double getFeedback2() const noexcept { return feedback2; }
    double getOnePolePole() const noexcept { return -onePolePole; }

private:
    static constexpr int lineLength = 64;
    static constexpr int lineMask = lineLength - 1;

    // First-order allpass with an extra unit delay: with the integer part of the
    // history read this delays by d + f samples.
    struct StretchedDelay
    {
        double latest = 0.0;
        double previous = 0.0;

        double run (double in, double p) noexcept
        {
            const double out = p * latest + previous;
            previous = latest;
            latest = in - p * latest;
            return out;
        }
    };

    struct Channel
    {
        std::array<double, lineLength> x {}, u {}, y {}, v {};
        std::array<StretchedDelay, 4> sections {};
        double onePoleState = 0.0;
    };

    double filter (double input, Channel& c) noexcept;

    float frequency = 5500.0f;
    float resonance = 10.0f;
    float bandwidth = 2200.0f;
    Channel left, right;
    int index = 0;
    double inputGain = 0.0;
    double allpassCoefficient = 0.0;
    double feedback1 = 0.0;
    double feedback2 = 0.0;
    float delay = 5.0f;
    int integerDelay = 4;
    bool onePoleMode = false;
    double onePoleGain = 0.0;
    double onePolePole = 0.0;
};
