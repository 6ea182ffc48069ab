/*
 * Turns the gain setting into a third-order analog transfer function of the lead gain network,
 * which the base class then turns into the digital filter.
 */
#include "dsp/amps/YselLeadGain.h"

void YselLeadGain::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float potOhms = 1.0e6f;
    const float groundLeg = gain * potOhms;
    const float upperLeg = (1.0f - gain) * potOhms;
    const auto ga = static_cast<double> (groundLeg);
    const auto gt = static_cast<double> (groundLeg + upperLeg);

    // 177000 is the 100 k + 15 k + 62 k path from the pot's top to ground.
    const double den[] = { 177000.0 + gt,
                           2836.524 + 0.0204845 * gt,
                           2.4195207 + 1.9069137e-5 * gt,
                           1.1390685e-4 + 1.9709685e-9 * gt };
    // The constant term is 0, so the network passes no DC, and every term scales with the lower
    // leg, so gain 0 silences the output.
    const double num[] = { 0.0, ga * 0.0107025, ga * 1.0686537e-5, ga * 1.5761685e-9 };
    setAnalogCoefficients (den, num);
}
