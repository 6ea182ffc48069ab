#pragma once

#include "dsp/filters/OversamplingFilter.h"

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
    // `maxOutputLength` bounds the output for a caller that keeps only the first
    // taps: the filter is causal, so those taps come out exactly as they would
    // from the full conversion. Rates that are not positive give no output.
    IrResampler (const double* samples, int count, int inRate, int outRate,
                 int maxOutputLength = std::numeric_limits<int>::max());

    // The resampled channel, getOutputLength() samples; valid while this object
    // lives. Converts on the first call only.
    const double* process() noexcept;

    int getOutputLength() const noexcept { return outputLength; }
    double getStep() const noexcept { return step; }
    bool isDownsampling() const noexcept { return downsampling; }

private:
    std::vector<double> input, output;
    int inputLength = 0;
    int outputLength = 0;
    double step = 1.0;
    bool downsampling = true;
    bool processed = false;
    OversamplingFilter filter;
};
