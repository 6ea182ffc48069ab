#include "dsp/amps/TarqTSPresenceMaster.h"

TarqTSPresenceMaster::Polynomials TarqTSPresenceMaster::polynomials() const noexcept
{
    const double c1 = trebleCapacitanceFarads;
    const double c2 = bassCapacitanceFarads;
    const double c3 = midCapacitanceFarads;
    const double c4 = presenceCapacitanceFarads;
    const double r1 = slopeResistanceOhms;

    // Pot legs in single precision from the float knobs, then widened.
    const double rt1 = static_cast<double> ((1.0f - high) * tonePotOhms);
    const double rt2 = static_cast<double> (high * tonePotOhms);
    const double rb = static_cast<double> (low * tonePotOhms) + bassSeriesResistanceOhms;
    const double rm = static_cast<double> (mid * midPotOhms);
    const double ra = static_cast<double> ((1.0f - master) * masterPotOhms + masterSeriesResistanceOhms);
    const double rv = static_cast<double> (master * masterPotOhms);
    const double rp = static_cast<double> ((1.0f - presence) * presencePotOhms);

    const double s = rt1 + rt2;
    const double lower = rt2 + rb + rm; // treble pot's lower leg down to ground
    const double c12 = c1 * c2;
    const double c13 = c1 * c3;
    const double c23 = c2 * c3;
    const double c123 = c1 * c2 * c3;

    // Unloaded tone stack: D(s) = 1 + d1·s + d2·s² + d3·s³ and its numerator N(s).
    const double d[4] = {
        1.0,
        c1 * (s + rb + rm) + c2 * (r1 + rb + rm) + c3 * (r1 + rm),
        c12 * (r1 * (s + rb + rm) + s * (rb + rm)) + c13 * (r1 * (s + rb + rm) + rm * (s + rb)) + c23 * rb * (r1 + rm),
        c123 * rb * (r1 * rm + (r1 + rm) * s)
    };
    const double n[4] = {
        0.0,
        c1 * lower + c2 * (rb + rm) + c3 * rm,
        c12 * (r1 * lower + s * (rb + rm)) + c13 * (r1 * lower + rm * (s + rb)) + c23 * rb * rm,
        c123 * rb * (r1 * (rm + rt2) + rm * s)
    };

    // Its output impedance with the source grounded is Z(s)/D(s).
    const double z[4] = {
        lower,
        c1 * rt1 * lower + c2 * (r1 * lower + rt2 * (rb + rm)) + c3 * (r1 * lower + rm * (rt2 + rb)),
        c12 * rt1 * (r1 * lower + rt2 * (rb + rm)) + c13 * rt1 * (r1 * lower + rm * (rt2 + rb))
            + c23 * rb * (r1 * (rm + rt2) + rm * rt2),
        c123 * rb * rt1 * (r1 * (rm + rt2) + rm * rt2)
    };

    // Master load: P(s) = 1 + C4·(Ra + Rp)·s, and the load term
    // L(s) = Ra·(1 + C4·Rp·s) + Rv·P(s).
    const double p[2] = { 1.0, c4 * (ra + rp) };
    const double load[2] = { ra + rv, ra * (c4 * rp) + rv * p[1] };

    // denominator = Z·P + L·D, numerator = Rv·P·N.
    Polynomials result;
    for (int k = 0; k <= 4; ++k)
    {
        double den = 0.0;
        double num = 0.0;
        for (int i = 0; i <= 3; ++i)
        {
            const int j = k - i;
            if (j < 0 || j > 1)
                continue;
            den += z[i] * p[j] + load[j] * d[i];
            num += rv * p[j] * n[i];
        }
        result.denominator[static_cast<std::size_t> (k)] = den;
        result.numerator[static_cast<std::size_t> (k)] = num;
    }
    return result;
}
