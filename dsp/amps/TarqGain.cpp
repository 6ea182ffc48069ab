#include "dsp/amps/TarqGain.h"

TarqGain::Polynomials TarqGain::polynomials() const noexcept
{
    // The pot leg in single precision, as the knob arrives.
    const double r = static_cast<double> ((1.0f - gain) * 50000.0f);
    const double d = r * 1e-5 + 4.7e-6 + 0.01;
    const double c = r * 4.7e-11 + 4.7e-8;
    return { { 1.0, d, c }, { 1.0, d + 0.47, c } };
}
