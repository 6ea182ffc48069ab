/*
 * Designs the sixth-order Butterworth low-pass. The stored rate maps to its band's design rate,
 * the cut-off follows from that rate and the mode and is prewarped, and six analog poles are
 * bilinear-mapped and multiplied into a denominator. The numerator is g·(1+z^-1)^6, scaled for
 * unity DC gain.
 */
#include "dsp/filters/OversamplingFilter.h"

#include "dsp/common/IntegerConversion.h"

#include <cmath>
#include <complex>
#include <numbers>

void OversamplingFilter::setMode (float value) noexcept
{
    // The truncating conversion turns NaN and huge values into a 20 kHz mode.
    mode = truncateToInt32 (std::ceil (value * 2.0f + 1.0f));
}

double OversamplingFilter::designRateHz (float rate) noexcept
{
    struct Band
    {
        double upperHz; // rates below this and from the previous limit up
        double designHz;
    };
    static constexpr Band bands[] = { { 23025.0, 22050.0 }, { 34050.0, 24000.0 }, { 46000.0, 44100.0 },
                                      { 68000.0, 48000.0 }, { 92000.0, 88200.0 }, { 136000.0, 96000.0 },
                                      { 184200.0, 176400.0 }, { 272400.0, 192000.0 } };

    const double r = static_cast<double> (rate);
    for (const auto& band : bands)
        if (r < band.upperHz)
            return band.designHz;
    return 384000.0;
}

double OversamplingFilter::cutoffHz (double designRate, int mode) noexcept
{
    if (designRate < 44100.0)
        return 10000.0;
    if (mode == 1)
        return 10000.0;
    if (mode == 2)
        return 15000.0;
    return 20000.0;
}

void OversamplingFilter::updateCoefficients() noexcept
{
    using Complex = std::complex<double>;
    constexpr double pi = std::numbers::pi;

    const double fd = designRateHz (sampleRate);
    const double fc = cutoffHz (fd, mode);
    const double twiceRate = 2.0 * fd;
    const double prewarpedCutoff = twiceRate * std::tan (pi * fc / fd);

    // Denominator Π (1 − z_k·z^-1), expanded one pole at a time.
    std::array<Complex, filterOrder + 1> denominator {};
    denominator[0] = 1.0;
    for (std::size_t k = 1; k <= filterOrder; ++k)
    {
        // Angles (2k+5)π/12 for k = 1..6 run from 7π/12 to 17π/12. These are the six
        // left-half-plane Butterworth poles, spaced π/6 apart.
        const Complex analogPole = prewarpedCutoff * std::exp (Complex (0.0, pi * static_cast<double> (2 * k + 5) / 12.0));
        const Complex digitalPole = (twiceRate + analogPole) / (twiceRate - analogPole);
        // Going from the top index down lets each entry use the lower entry from before this pole,
        // ahead of its overwrite.
        for (std::size_t i = k; i >= 1; --i)
            denominator[i] -= digitalPole * denominator[i - 1];
    }

    double denominatorSum = 0.0;
    // The poles come in conjugate pairs, so the expanded coefficients are real up to rounding and
    // only real parts are kept. Their sum is the denominator at z = 1.
    for (const auto& coefficient : denominator)
        denominatorSum += coefficient.real();

    // Unit gain at DC: the numerator g·(1 + z^-1)^6 sums to 64·g.
    const double gain = denominatorSum / 64.0;
    constexpr double binomial[filterOrder + 1] = { 1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0 };
    for (std::size_t k = 0; k <= filterOrder; ++k)
        b[k] = gain * binomial[k];
    for (std::size_t k = 1; k <= filterOrder; ++k)
        c[k - 1] = -denominator[k].real();
}

void OversamplingFilter::clearState() noexcept
{
    left = {};
    right = {};
}
