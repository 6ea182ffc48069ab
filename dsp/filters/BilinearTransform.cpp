/*
 * Turns an analog polynomial in s into digital coefficients by expanding each power term's
 * bilinear form, using exact factorials and repeated squaring for powers.
 */
#include "dsp/filters/BilinearTransform.h"

#include <algorithm>

double factorial (int m) noexcept
{
    if (m <= 0)
        return 1.0;
    return factorial (m - 1) * static_cast<double> (m);
}

namespace
{
double integerPower (double base, int exponent) noexcept
{
    double result = 1.0;
    while (exponent > 0)
    {
        if ((exponent & 1) != 0)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}
} // namespace

double bilinearCoefficient (const double* poly, int order, int k, double sampleRate) noexcept
{
    const double twiceRate = 2.0 * sampleRate;
    double sum = 0.0;

    for (int i = 0; i <= order; ++i)
    {
        // Coefficient of z^-k in (1 − z^-1)^i · (1 + z^-1)^(order − i).
        double expansion = 0.0;
        // The sum is Σ(−1)^j·C(i,j)·C(order−i,k−j), with j bounded so both binomials stay in
        // range. Example: order 1, i = 1, k = 1 gives only j = 1 and −1.
        for (int j = std::max (0, i + k - order); j <= std::min (i, k); ++j)
        {
            const double term = factorial (i) * factorial (order - i)
                                / (factorial (i - j) * factorial (j) * factorial (k - j) * factorial (order - i - k + j));
            expansion += (j % 2 == 0) ? term : -term;
        }
        sum += poly[i] * integerPower (twiceRate, i) * expansion;
    }
    return sum;
}
