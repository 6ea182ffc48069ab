#pragma once

#include <array>
#include <cstddef>

// Sixth-order Butterworth low-pass for the rate conversions, with separate left
// and right states. The design depends on the rate's band and the cut-off mode
// and is made only by updateCoefficients, never per sample.
class OversamplingFilter
{
public:
    static constexpr float defaultSampleRateHz = 44100.0f;
    static constexpr std::size_t filterOrder = 6;

    OversamplingFilter() { clearState(); }

    void setSampleRate (float rate) noexcept { sampleRate = rate; }

    // 0 → mode 1 (10 kHz), 0.5 → mode 2 (15 kHz), anything else → 20 kHz.
    void setMode (float value) noexcept;

    void updateCoefficients() noexcept;
    void clearState() noexcept;

    double processLeft (double x) noexcept { return filterSample (x, left); }
    double processRight (double x) noexcept { return filterSample (x, right); }
    double process (double x) noexcept { return filterSample (x, left); }
    void processInPlace (double* x) noexcept { *x = filterSample (*x, left); }

    // The rate the design is made for: the nominal rate of the stored rate's band.
    static double designRateHz (float rate) noexcept;
    // The two lowest bands always use 10 kHz.
    static double cutoffHz (double designRate, int mode) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getMode() const noexcept { return mode; }
    // b0..b6, and c1..c6 = −a1..−a6 of the normalised denominator.
    const std::array<double, filterOrder + 1>& getFeedForward() const noexcept { return b; }
    const std::array<double, filterOrder>& getFeedback() const noexcept { return c; }

private:
    struct History
    {
        std::array<double, filterOrder> x {}; // x1..x6
        std::array<double, filterOrder> y {}; // y1..y6
    };

    static constexpr double antiDenormalOffset = 1e-20;

    double filterSample (double x, History& h) const noexcept
    {
        // The numerator is symmetric: pairs of inputs are summed first.
        double y = b[0] * (x + h.x[5]) + b[1] * (h.x[0] + h.x[4]) + b[2] * (h.x[1] + h.x[3]) + b[3] * h.x[2]
                   + c[0] * h.y[0] + c[1] * h.y[1] + c[2] * h.y[2] + c[3] * h.y[3] + c[4] * h.y[4] + c[5] * h.y[5];
        // Flushes values below about 1e-36 to exact zero.
        y = (y + antiDenormalOffset) - antiDenormalOffset;

        for (std::size_t k = filterOrder - 1; k > 0; --k)
        {
            h.x[k] = h.x[k - 1];
            h.y[k] = h.y[k - 1];
        }
        h.x[0] = x;
        h.y[0] = y;
        return y;
    }

    float sampleRate = defaultSampleRateHz;
    int mode = 3;
    std::array<double, filterOrder + 1> b {};
    std::array<double, filterOrder> c {};
    History left;
    History right;
};
