#pragma once

#include "dsp/filters/CommonBase.h"
#include "dsp/filters/SampleRateBands.h"

#include <cstdint>

// A gain that glides linearly to its target over the rate's glide length.
// The first ramp after construction or reset jumps instead of gliding.
class SmoothVolume : public CommonBase
{
public:
    void setSampleRate (float rate) override
    {
        CommonBase::setSampleRate (rate);
        rampLength = glideLengthSamples (rate);
        rampLengthDouble = static_cast<double> (rampLength);
    }

    void reset() override
    {
        gain = 0.0;
        step = 0.0;
        counter = 0;
        firstRamp = true;
    }

    void setTarget (float value) noexcept { target = static_cast<double> (value); }

    // A ramp started mid-glide starts afresh from the gain reached so far, so
    // every glide lasts exactly rampLength samples and never overshoots.
    void startRamp() noexcept
    {
        if (firstRamp)
        {
            firstRamp = false;
            gain = target;
        }
        counter = 0;
        step = (target - gain) * (1.0 / rampLengthDouble);
    }

    void process (double* x) override
    {
        advance();
        *x = *x * gain;
    }

    void processStereo (double* left, double* right) noexcept
    {
        advance();
        *left = *left * gain;
        *right = *right * gain;
    }

    double getGain() const noexcept { return gain; }
    double getTarget() const noexcept { return target; }
    int getRampLength() const noexcept { return rampLength; }
    bool isGliding() const noexcept { return counter < rampLength; }

private:
    void advance() noexcept
    {
        if (counter < rampLength)
        {
            ++counter;
            gain += step;
        }
    }

    double gain = 0.0;
    double target = 0.0;
    double step = 0.0;
    std::int16_t counter = 0;
    bool firstRamp = true;
    int rampLength = 2048;
    double rampLengthDouble = 2048.0;
};
