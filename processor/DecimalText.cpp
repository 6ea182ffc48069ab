/*
 * Formats a double as fixed-point text by rounding |x| to a whole count of 10^-decimals units,
 * then splitting that count with integer division and remainder.
 */
#include "processor/DecimalText.h"

#include <cmath>
#include <cstdio>

juce::String DecimalText::fixed (double x, int decimals)
{
    if (! std::isfinite (x))
        return juce::String (x);

    long long divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;

    // Rounds half away from zero on the magnitude. For example, -1.25 with one decimal gives 12.5
    // + 0.5 = 13 units, which is written as "-1.3".
    const double scaled = std::floor (std::abs (x) * static_cast<double> (divisor) + 0.5);

    // Beyond this the digits no longer fit a 64-bit integer.
    if (scaled >= 1.0e17)
        return juce::String (x, decimals);

    const auto units = static_cast<long long> (scaled);

    char text[48];
    // The "%0*lld" field pads the remainder to `decimals` digits, so 5 units with two decimals
    // becomes "0.05".
    std::snprintf (text, sizeof (text), "%s%lld.%0*lld", x < 0.0 ? "-" : "", units / divisor, decimals, units % divisor);
    return text;
}
