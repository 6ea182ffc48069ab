#pragma once

#include "dsp/amps/AnalogStage.h"
#include "dsp/filters/SZBaseForm.h"

// The fixed input network of the Tarq models: a band-pass of almost flat gain
// (about 11 dB) with a double zero at DC. It has no knob, so a new design applies
// at once instead of gliding.
class TarqInput : public AnalogStage<SZBase4s, TarqInput>
{
public:
    Polynomials polynomials() const noexcept
    {
        return { { 39000.0, 6403.281300000001, 262.84845036060005, 0.0012614698722600002, 1.2325092e-10 },
                 { 0.0, 0.0, 934.6360000000002, 0.0012325092000000002, 0.0 } };
    }
};
