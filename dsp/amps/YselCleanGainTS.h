#pragma once

#include "dsp/filters/SZBaseForm.h"

// Tone network of the clean channel together with the gain pot after it, its
// bright capacitor and the capacitance at its wiper.
class YselCleanGainTS : public SZBase6yTII
{
public:
    void setGain (float value) noexcept { gain = value; }
    void setLow (float value) noexcept { low = value; }
    void setMid (float value) noexcept { mid = value; }
    void setHigh (float value) noexcept { high = value; }
    float getGain() const noexcept { return gain; }
    float getLow() const noexcept { return low; }
    float getMid() const noexcept { return mid; }
    float getHigh() const noexcept { return high; }

    void computeAnalogCoefficients() override;

private:
    float gain = 0.5f;
    float low = 0.5f;
    float mid = 0.5f;
    float high = 0.5f;
};
