/*
 * Declares the lead channel's tone stack. The setters only store their value, with no clamping,
 * and the filter follows a new value only when computeAnalogCoefficients runs again.
 */
#pragma once

#include "dsp/filters/SZBaseForm.h"

// Treble, bass and middle network of the lead channel.
class YselLeadTS : public SZBase3x
{
public:
    void setLow (float value) noexcept { low = value; }
    void setMid (float value) noexcept { mid = value; }
    void setHigh (float value) noexcept { high = value; }
    float getLow() const noexcept { return low; }
    float getMid() const noexcept { return mid; }
    float getHigh() const noexcept { return high; }

    void computeAnalogCoefficients() override;

private:
    // At the defaults of 0.5, every pot sits at mid-travel.
    float low = 0.5f;
    float mid = 0.5f;
    float high = 0.5f;
};
