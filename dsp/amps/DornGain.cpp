/*
 * Turns the gain knob into a second-order analog transfer function (ascending powers of s) for the
 * s-to-z form.
 */
#include "dsp/amps/DornGain.h"

void DornGain::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float potOhms = 10000.0f;
    // g1 + g2 is always 10 k; gain 0.3 gives 3000 and 7000 ohms.
    const auto g1 = static_cast<double> (gain * potOhms);
    const auto g2 = static_cast<double> ((1.0f - gain) * potOhms);

    // 151560 is the 150 k feedback, 1 k and 560 ohm resistors around the pot.
    const double loop = 151560.0 + g1 + g2;
    const double den[] = { loop,
                           4851.152 + 0.0342 * g1 + 0.033232 * g2 + 2.2e-6 * g1 * g2,
                           0.039424 + 7.04e-5 * g1 + 3.9424e-5 * g2 + 7.04e-8 * g1 * g2 };
    // A zero constant term blocks DC.
    const double num[] = { 0.0, 0.022 * loop, 4.84e-8 * g1 * (151000.0 + g2) };
    setAnalogCoefficients (den, num);
}
