/*
 * Turns the treble, mid and gain pots and a cubed bass taper into resistances, then hands the
 * sixth-order polynomials that yselCleanGainTSPolynomials builds from them to
 * setAnalogCoefficients.
 */
#include "dsp/amps/YselCleanGainTS.h"

#include "dsp/amps/SixthOrderNetworks.h"

void YselCleanGainTS::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float treblePotOhms = 250000.0f;
    constexpr float bassPotOhms = 250000.0f;
    constexpr float midPotOhms = 25000.0f;
    constexpr float gainPotOhms = 1.0e6f;

    const auto t1 = static_cast<double> (high * treblePotOhms);
    const auto t2 = static_cast<double> ((1.0f - high) * treblePotOhms);
    // The bass leg follows the cube of the knob: at low = 0.5 it is 0.125 × 250 kΩ = 31.25 kΩ, not
    // half the pot.
    const auto lb = static_cast<double> (low * low * low * bassPotOhms);
    const auto m1 = static_cast<double> (mid * midPotOhms);
    const auto g1 = static_cast<double> (gain * gainPotOhms);
    const auto g2 = static_cast<double> ((1.0f - gain) * gainPotOhms);

    double den[7];
    double num[7];
    yselCleanGainTSPolynomials (t1, t2, lb, m1, g1, g2, den, num);
    setAnalogCoefficients (den, num);
}
