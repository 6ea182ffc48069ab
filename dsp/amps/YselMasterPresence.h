#pragma once

#include "dsp/filters/SZBaseForm.h"

// Master pot with the presence network at its wiper, shared by both channels.
class YselMasterPresence : public SZBase2x
{
public:
    void setPresence (float value) noexcept { presence = value; }
    void setMaster (float value) noexcept { master = value; }
    float getPresence() const noexcept { return presence; }
    float getMaster() const noexcept { return master; }

    void computeAnalogCoefficients() override;

private:
    float presence = 0.5f;
    float master = 0.5f;
};
