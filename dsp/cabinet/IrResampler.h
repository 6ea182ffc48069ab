#pragma once

#include "dsp/filters/OversamplingFilter.h"

#include <cmath>
#include <limits>
#include <vector>

// Converts one channel of an impulse response from one sample rate to another:
// a sixth-order 20 kHz low-pass designed at the higher of the two rates, and
// four-point Lagrange interpolation. Downsampling (equal rates included) filters
// the input before interpolating; upsampling filters the interpolated output.
// Made on the stack for one channel; it allocates, so message thread only.
class IrResampler
{
public:
    // Takes `count` samples, `stride` apart (an interleaved channel). The output
    // has floor(count x outRate / inRate) samples, at most `maxOutputLength`, for a
    // caller that keeps only the first taps: the filter is causal, so they come
    // out exactly as from the full conversion, and only the inputs that they need
    // are copied and filtered. Rates that are not positive give no output.
    IrResampler (const double* samples, int count, int inRate, int outRate,
                 int maxOutputLength = std::numeric_limits<int>::max(), int stride = 1);

    // The resampled channel, getOutputLength() samples; valid while this object
    // lives. Converts on the first call only.
    const double* process() noexcept;

    int getOutputLength() const noexcept { return outputLength; }
    double getStep() const noexcept { return step; }
    bool isDownsampling() const noexcept { return downsampling; }

private:
    // Output j interpolates between inputs floor(t) and floor(t) + 1, t = j x step,
    // reading up to floor(t) + 3.
    double positionOf (int j) const noexcept { return j * step; }
    int lastInputRead (int j) const noexcept { return (int) std::floor (positionOf (j)) + 3; }

    std::vector<double> input, output;
    int inputLength = 0;
    int outputLength = 0;
    double step = 1.0;
    bool downsampling = true;
    bool processed = false;
    OversamplingFilter filter;
};
