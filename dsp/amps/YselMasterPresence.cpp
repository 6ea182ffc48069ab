/*
 * Builds a second-order analog transfer function from the presence and master pot legs, the series
 * resistor and the two capacitors, and passes it to the base class to become the digital filter.
 */
#include "dsp/amps/YselMasterPresence.h"

void YselMasterPresence::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float presencePotOhms = 150000.0f;
    constexpr float masterPotOhms = 250000.0f;
    constexpr double seriesOhms = 100000.0;
    constexpr double couplingFarads = 47e-9;
    constexpr double presenceFarads = 5e-9;

    const auto p1 = static_cast<double> (presence * presencePotOhms);
    const auto p2 = static_cast<double> ((1.0f - presence) * presencePotOhms);
    const auto v1 = static_cast<double> (master * masterPotOhms);
    const auto v2 = static_cast<double> ((1.0f - master) * masterPotOhms);
    const double c1 = couplingFarads;
    const double c2 = presenceFarads;
    const double upper = v2 + seriesOhms;

    const double den[] = { p1 + p2 + v1,
                           c2 * p2 * (p1 + v1) + c1 * (upper * (p1 + p2 + v1) + v1 * (p1 + p2)),
                           c1 * c2 * p2 * (upper * (p1 + v1) + v1 * p1) };
    // With no constant term the output blocks DC, and master at 0 makes v1 zero and so every
    // numerator term; den[0] stays 150 kΩ, so the result is silence.
    const double num[] = { 0.0, c1 * v1 * (p1 + p2), c1 * c2 * v1 * p1 * p2 };
    setAnalogCoefficients (den, num);
}
