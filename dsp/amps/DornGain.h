#pragma once

#include "dsp/filters/SZBaseForm.h"

// Non-inverting gain stage: the input high-pass, then a shelf that rises with
// the gain knob.
class DornGain : public SZBase2x
{
public:
    void setGain (float value) noexcept { gain = value; }
    float getGain() const noexcept { return gain; }

    void computeAnalogCoefficients() override;

private:
    float gain = 0.5f;
};
