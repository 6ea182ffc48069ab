/*
 * Resamples one channel in two steps. The constructor sizes the output, copies only the strided
 * inputs that the interpolation reads and designs the low-pass at the higher rate. process then
 * runs the filter over the input before four-point Lagrange interpolation when downsampling, or
 * over the output after it when upsampling, and it does this only once.
 */
#include "dsp/cabinet/IrResampler.h"

#include <algorithm>
#include <cmath>

IrResampler::IrResampler (const double* samples, int count, int inRate, int outRate, int maxOutputLength, int stride)
    : inputLength (samples != nullptr && count > 0 ? count : 0)
{
    if (inRate > 0 && outRate > 0)
    {
        // For example, 1000 inputs from 48000 Hz to 44100 Hz give floor(918.75) = 918 outputs,
        // before the cap of maxOutputLength; rates that are not positive leave outputLength at 0.
        const double exactLength = std::floor ((double) inputLength * (double) outRate / (double) inRate);
        outputLength = (int) std::clamp (exactLength, 0.0, (double) std::max (0, maxOutputLength));
        step = (double) inRate / (double) outRate;
        downsampling = inRate >= outRate;
    }

    // Only the inputs up to the last one that the interpolation reads.
    const int copied = outputLength == 0 ? 0 : std::min (inputLength, lastInputRead (outputLength - 1) + 1);
    const auto spacing = (std::size_t) std::max (1, stride);
    input.resize ((std::size_t) copied);

    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = samples[i * spacing];

    output.assign ((std::size_t) outputLength, 0.0);

    filter.clearState();
    filter.setSampleRate ((float) std::max (inRate, outRate));
    filter.setMode (1.0f);
    filter.updateCoefficients();
}

const double* IrResampler::process() noexcept
{
    // Later calls return the finished buffer, so the filter never runs twice over the same data.
    if (processed || outputLength == 0)
        return output.data();

    processed = true;

    // Inputs past the end of the channel read as 0; the copy holds every other
    // input that is read.
    const auto at = [this] (int index) { return (std::size_t) index < input.size() ? input[(std::size_t) index] : 0.0; };

    // The filter carries its state from one input to the next, so it must finish before the
    // interpolation reads the input. With equal rates, step is 1 and b is 0, so each output is the
    // filtered input itself.
    if (downsampling)
        for (auto& x : input)
            filter.processInPlace (&x);

    for (int j = 0; j < outputLength; ++j)
    {
        const double t = positionOf (j);
        // At b 0.5 the weights on x0..x3 are 0.3125, 0.9375, -0.3125 and 0.0625, which sum to 1.
        const int i = (int) std::floor (t);
        const double b = t - i;
        const double x0 = at (i), x1 = at (i + 1), x2 = at (i + 2), x3 = at (i + 3);

        // The Lagrange polynomial through x0..x3 at positions 0..3, evaluated at b.
        output[(std::size_t) j] = ((b - 2) * b * (b - 3) * x1 * 0.5) - ((b - 1) * (b - 2) * (b - 3) * x0 * (1.0 / 6.0))
                                  - ((b - 1) * b * (b - 3) * x2 * 0.5) + ((b - 1) * b * (b - 2) * x3 * (1.0 / 6.0));
    }

    if (! downsampling)
        for (auto& y : output)
            filter.processInPlace (&y);

    return output.data();
}
