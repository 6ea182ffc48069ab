#pragma once

#include "dsp/filters/SZBaseForm.h"

// Gain network of the lead channel: a fixed RC network loaded by the gain pot,
// whose wiper is the output, so only the numerator follows the knob.
class YselLeadGain : public SZBase3x
{
public:
    void setGain (float value) noexcept { gain = value; }
    float getGain() const noexcept { return gain; }

    void computeAnalogCoefficients() override;

private:
    float gain = 0.5f;
};
