#pragma once

#include "dsp/filters/SZBaseForm.h"

// Non-inverting presence boost whose ground leg is the presence pot with a
// capacitor across one leg.
class DornPresence : public SZBase1x
{
public:
    void setPresence (float value) noexcept { presence = value; }
    float getPresence() const noexcept { return presence; }

    void computeAnalogCoefficients() override;

private:
    float presence = 0.5f;
};
