#include "dsp/cabinet/IrResampler.h"

#include <algorithm>
#include <cmath>

IrResampler::IrResampler (const double* samples, int count, int inRate, int outRate, int maxOutputLength)
{
    if (samples != nullptr && count > 0)
        input.assign (samples, samples + count);

    inputLength = (int) input.size();

    if (inRate > 0 && outRate > 0)
    {
        const double exactLength = std::floor ((double) inputLength * (double) outRate / (double) inRate);
        outputLength = (int) std::clamp (exactLength, 0.0, (double) std::max (0, maxOutputLength));
        step = (double) inRate / (double) outRate;
        downsampling = inRate >= outRate;
    }

    output.assign ((std::size_t) outputLength, 0.0);

    filter.clearState();
    filter.setSampleRate ((float) std::max (inRate, outRate));
    filter.setMode (1.0f);
    filter.updateCoefficients();
}

const double* IrResampler::process() noexcept
{
    if (processed || outputLength == 0)
        return output.data();

    processed = true;

    const auto at = [this] (int index) { return index < inputLength ? input[(std::size_t) index] : 0.0; };

    if (downsampling)
    {
        // The last input that the interpolation reads; the filter is causal, so
        // what lies beyond it cannot change the output.
        const int lastNeeded = std::min (inputLength - 1, (int) std::floor ((outputLength - 1) * step) + 3);

        for (int i = 0; i <= lastNeeded; ++i)
            filter.processInPlace (&input[(std::size_t) i]);
    }

    for (int j = 0; j < outputLength; ++j)
    {
        const double t = j * step;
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
