/*
 * A first-order high-pass with separate left and right states, whose pole and gain come from the
 * stored cut-off and the inherited sample rate. setFrequency only stores the value, so a caller
 * sets rate and frequency and then calls updateCoefficients. The static step is the shared
 * recurrence y = g·(x − x[t−1]) + p·y[t−1], which has a zero at DC.
 */
#pragma once

#include "dsp/filters/CommonBase.h"

#include <cmath>
#include <numbers>

// Bilinear first-order high-pass keeping DC and rumble out of a dispersion loop.
class TrellHP : public CommonBase
{
public:
    static constexpr float defaultFrequencyHz = 40.0f;

    TrellHP() noexcept { updateCoefficients(); }

    void setFrequency (float hz) noexcept { frequency = hz; }

    void updateCoefficients() noexcept
    {
        // Example at 44100 Hz and 40 Hz: π·40/44100 ≈ 0.00285, so pole = tan(0.78254) ≈ 0.9943 and
        // gain ≈ 0.9972. The pole nears 1 as the cut-off falls.
        pole = std::tan (std::numbers::pi / 4.0
                         - std::numbers::pi * static_cast<double> (frequency) / static_cast<double> (sampleRate));
        gain = (pole + 1.0) / 2.0;
    }

    void reset() override { left = {}; right = {}; }

    void process (double* sample) override { *sample = filter (*sample, left); }

    void processStereo (double* l, double* r) noexcept
    {
        *l = filter (*l, left);
        *r = filter (*r, right);
    }

    double getPole() const noexcept { return pole; }
    double getGain() const noexcept { return gain; }

    // One sample on a state of plain doubles or of vectors of lanes.
    template <typename Sample>
    [[gnu::always_inline]] static Sample step (double g, double p, Sample& previousInput, Sample& previousOutput,
                                               Sample x) noexcept
    {
        const Sample y = g * x - g * previousInput + p * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

private:
    struct State
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    double filter (double x, State& s) const noexcept
    {
        return step (gain, pole, s.previousInput, s.previousOutput, x);
    }

    float frequency = defaultFrequencyHz;
    double gain = 1.0;
    double pole = 0.0;
    State left, right;
};
