/*
 * Splits the three tone knobs into five pot-leg resistances and hands the sixth-order analog
 * polynomials that dornTSPolynomials builds from them to setAnalogCoefficients.
 */
#include "dsp/amps/DornTS.h"

#include "dsp/amps/SixthOrderNetworks.h"

void DornTS::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float potOhms = 47000.0f;
    constexpr float midPotOhms = 46800.0f;
    // Both mid legs include this 200 Ω end part, so l2 and l4 stay at 200 Ω or more at any knob
    // setting.
    constexpr float midEndOhms = 200.0f;

    const auto l1 = static_cast<double> ((1.0f - low) * potOhms);
    // The low pot's other leg in series with the mid pot's upper leg.
    const auto l2 = static_cast<double> (((1.0f - mid) * midPotOhms + midEndOhms) + low * potOhms);
    const auto l4 = static_cast<double> (mid * midPotOhms + midEndOhms);
    const auto l3 = static_cast<double> (high * potOhms);
    const auto l5 = static_cast<double> ((1.0f - high) * potOhms);

    double den[7];
    double num[7];
    dornTSPolynomials (l1, l2, l3, l4, l5, den, num);
    setAnalogCoefficients (den, num);
}
