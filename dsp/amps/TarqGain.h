#pragma once

#include "dsp/amps/AnalogStage.h"
#include "dsp/filters/SZBaseForm.h"

// The Tarq gain network: (1 + τa·s)(1 + τb·s) + 0.47·s over (1 + τa·s)(1 + τb·s),
// unity at DC and at high frequencies with a peak between the two poles that the
// gain knob raises from about 1.9 to about 48.
class TarqGain : public AnalogStage<SZBase2x, TarqGain>
{
public:
    Polynomials polynomials() const noexcept;

    float gain = 0.5f;
};
