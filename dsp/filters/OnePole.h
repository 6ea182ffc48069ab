/*
 * A one-pole low-pass whose pole is exp(−2π·cutoff/rate), with unity DC gain because b0 = 1 −
 * pole. The high-pass calls subtract that low-pass output from the input and share the same state.
 * Mono calls use the left state and stereo calls use both.
 */
#pragma once

#include "dsp/filters/CommonBase.h"

#include <cmath>
#include <numbers>

// First-order low-pass y = b0·x − a1·y[t−1]; the high-pass is the input minus
// that low-pass. Until the first setCutoff it passes the signal through.
class OnePole : public CommonBase
{
public:
    void setCutoff (float hz) noexcept
    {
        // Uses the rate stored when called. At 44100 Hz and 1000 Hz, a ≈ exp(−0.1425) ≈ 0.867, so
        // a1 ≈ −0.867 and b0 ≈ 0.133.
        const double a = std::exp (static_cast<double> (hz) * (-2.0 * std::numbers::pi)
                                   / static_cast<double> (sampleRate));
        a1 = -a;
        b0 = 1.0 + a1;
    }

    void reset() override
    {
        stateLeft = 0.0;
        stateRight = 0.0;
    }

    void process (double* x) override { processLowpass (x); }

    void processLowpass (double* x) noexcept { *x = lowpass (*x, stateLeft); }

    // Calling processLowpass and processHighpass on one instance runs both off stateLeft.
    void processHighpass (double* x) noexcept { *x -= lowpass (*x, stateLeft); }

    void processStereoLowpass (double* left, double* right) noexcept
    {
        *left = lowpass (*left, stateLeft);
        *right = lowpass (*right, stateRight);
    }

    void processStereoHighpass (double* left, double* right) noexcept
    {
        *left -= lowpass (*left, stateLeft);
        *right -= lowpass (*right, stateRight);
    }

    double getB0() const noexcept { return b0; }
    double getA1() const noexcept { return a1; }

private:
    double lowpass (double x, double& state) const noexcept
    {
        const double y = b0 * x - a1 * state;
        state = y;
        return y;
    }

    double b0 = 1.0;
    double a1 = 0.0;
    double stateLeft = 0.0;
    double stateRight = 0.0;
};
