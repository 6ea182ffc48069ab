/*
 * Builds the presence boost's first-order analog transfer polynomials, constant term first, from
 * the presence knob.
 */
#include "dsp/amps/DornPresence.h"

void DornPresence::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float presenceTravel = 0.9f; // the knob reaches 90 % of the pot
    constexpr float potOhms = 5000.0f;
    constexpr double feedbackOhms = 100000.0;
    constexpr double farads = 22e-9;

    const float position = presence * presenceTravel;
    const auto p1 = static_cast<double> (position * potOhms);
    const auto p2 = static_cast<double> ((1.0f - position) * potOhms);

    const double den[] = { p1 + p2, farads * p1 * p2 };
    // DC gain is (100000 + 5000) / 5000 = 21 at any knob setting; at presence 0.5, p2 = 2750 Ω, so
    // the high-frequency gain is 102750 / 2750 ≈ 37.
    const double num[] = { feedbackOhms + p1 + p2, farads * p1 * (feedbackOhms + p2) };
    setAnalogCoefficients (den, num);
}
