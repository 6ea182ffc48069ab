/*
 * Maps the treble, middle and bass settings to pot leg resistances, and from them to a third-order
 * analog transfer function that the base class turns into the tone-stack filter.
 */
#include "dsp/amps/YselLeadTS.h"

void YselLeadTS::computeAnalogCoefficients()
{
    beginCoefficientUpdate();

    constexpr float treblePotOhms = 250000.0f;
    constexpr float midPotOhms = 25000.0f;
    constexpr float bassPotOhms = 1.0e6f;
    // The treble legs split the pot: t1 grows with high and t2 with 1 - high, and tt is the whole
    // 250 kΩ whatever the knob.
    const auto t2 = static_cast<double> ((1.0f - high) * treblePotOhms);
    const auto t1 = static_cast<double> (high * treblePotOhms);
    const auto m1 = static_cast<double> (mid * midPotOhms);
    // The bass pot (cubic taper) in series with the mid pot's upper leg.
    const auto lb = static_cast<double> (low * low * low * bassPotOhms + (1.0f - mid) * midPotOhms);
    // With every knob at 0.5, m1 is 12.5 kΩ and lb is 125 kΩ + 12.5 kΩ = 137.5 kΩ.
    const double tt = t1 + t2;

    const double den[] = {
        1.0,
        0.002016 + 5e-10 * tt + 4.05e-8 * m1 + 2.05e-8 * lb,
        1.2784e-7 + 1.008e-12 * tt + 3.728e-12 * m1 + 2.2528e-11 * lb + tt * (2e-17 * m1 + 1e-17 * lb)
            + 4.1e-16 * m1 * lb,
        6.392e-17 * (tt + m1 + lb) + tt * (1.36e-21 * m1 + 1.076e-20 * lb) + 9.4e-21 * m1 * lb
            + 2e-25 * tt * m1 * lb
    };
    // There is no constant term, so the stack blocks DC, and most terms put t1 where the
    // denominator has tt.
    const double num[] = {
        0.0,
        5e-10 * t1 + 4.05e-8 * m1 + 2.05e-8 * lb,
        1.008e-12 * t1 + 3.728e-12 * (m1 + lb) + tt * (2e-17 * m1 + 1e-17 * lb) + 4.1e-16 * m1 * lb,
        6.392e-17 * (t1 + m1 + lb) + 1.36e-21 * (t2 * m1 + t2 * lb + t1 * m1) + 1.076e-20 * t1 * lb
            + 9.4e-21 * m1 * lb + 2e-25 * tt * m1 * lb
    };
    setAnalogCoefficients (den, num);
}
