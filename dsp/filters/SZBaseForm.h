#pragma once

#include "dsp/filters/BilinearTransform.h"
#include "dsp/filters/SZBase.h"
#include "dsp/filters/SampleRateBands.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

enum class SZStructure
{
    directForm,       // direct form I, gliding by accumulated steps
    directFormStatic, // direct form I, a new design applies at once
    transposed        // transposed direct form II, gliding as start + count · step
};

// The s-to-z filter of one order and structure. A design is the bilinear
// transform of the stage's polynomials; after the first design (which applies at
// once) every new design glides in linearly over the rate's glide length.
//
// processStereo is non-virtual so that the models' per-sample loops inline it.
template <int filterOrder, SZStructure structure>
class SZBaseForm : public SZBase
{
public:
    static constexpr int order = filterOrder;
    static constexpr std::size_t orderSize = static_cast<std::size_t> (filterOrder);
    static constexpr std::size_t numCoefficients = 2 * orderSize + 1;
    static constexpr bool glides = structure != SZStructure::directFormStatic;
    static constexpr bool transposed = structure == SZStructure::transposed;
    static constexpr double antiDenormalOffset = 1e-20;

    // b0..bn, then a1..an (a0 is 1 after normalisation).
    using Coefficients = std::array<double, numCoefficients>;

    SZBaseForm() { reset(); }

    void setSampleRate (float rate) override
    {
        CommonBase::setSampleRate (rate);
        if constexpr (glides)
        {
            glideLength = glideLengthSamples (rate);
            glideLengthDouble = static_cast<double> (glideLength);
        }
    }

    // Clears coefficients and histories: silent until the next design, which
    // then applies at once.
    void reset() override
    {
        current = {};
        target = {};
        step = {};
        start = {};
        left = {};
        right = {};
        counter = 0;
        firstDesign = true;
    }

    void process (double* sample) override
    {
        glideStep();
        *sample = filterSample (*sample, left);
    }

    void processStereo (double* leftSample, double* rightSample) noexcept
    {
        glideStep();
        *leftSample = filterSample (*leftSample, left);
        *rightSample = filterSample (*rightSample, right);
    }

    void setAnalogCoefficients (const double* denominator, const double* numerator) override
    {
        const double rate = static_cast<double> (sampleRate);
        const double a0 = bilinearCoefficient (denominator, order, 0, rate);

        Coefficients design;
        for (int k = 0; k <= order; ++k)
            design[index (k)] = bilinearCoefficient (numerator, order, k, rate) / a0;
        for (int k = 1; k <= order; ++k)
            design[index (order + k)] = bilinearCoefficient (denominator, order, k, rate) / a0;

        // A design that is not finite (a zero or NaN polynomial) would poison the
        // glide for good; the filter keeps what it has instead.
        for (double c : design)
            if (! std::isfinite (c))
                return;

        if constexpr (! glides)
        {
            current = design;
        }
        else
        {
            target = design;
            if (firstDesign)
            {
                firstDesign = false;
                current = target;
            }

            counter = 0;
            const double inverseLength = 1.0 / glideLengthDouble;
            for (std::size_t i = 0; i < numCoefficients; ++i)
                step[i] = (target[i] - current[i]) * inverseLength;

            if constexpr (transposed)
                start = current;
        }
    }

    // The coefficients in use.
    double getB (int k) const noexcept { return current[index (k)]; }
    double getA (int k) const noexcept { return k == 0 ? 1.0 : current[index (order + k)]; }
    const Coefficients& getCoefficients() const noexcept { return current; }
    // The latest design.
    const Coefficients& getTargetCoefficients() const noexcept { return glides ? target : current; }

    int getGlideLength() const noexcept { return glideLength; }
    bool isGliding() const noexcept { return glides && counter < glideLength; }

private:
    struct History
    {
        // Direct form: x[t−1..t−n] and y[t−1..t−n]; transposed: s1..sn in x.
        std::array<double, orderSize> x {};
        std::array<double, orderSize> y {};
    };

    static constexpr std::size_t index (int k) noexcept { return static_cast<std::size_t> (k); }
    double b (std::size_t k) const noexcept { return current[k]; }
    double a (std::size_t k) const noexcept { return current[orderSize + k]; }

    void glideStep() noexcept
    {
        if constexpr (glides)
        {
            if (counter < glideLength)
            {
                ++counter;
                if constexpr (transposed)
                {
                    const double c = static_cast<double> (counter);
                    for (std::size_t i = 0; i < numCoefficients; ++i)
                        current[i] = start[i] + c * step[i];
                }
                else
                {
                    for (std::size_t i = 0; i < numCoefficients; ++i)
                        current[i] += step[i];
                }
            }
        }
    }

    double filterSample (double x, History& h) const noexcept
    {
        if constexpr (transposed)
        {
            auto& s = h.x;
            const double y = b (0) * x + s[0];
            for (std::size_t k = 1; k < orderSize; ++k)
                s[k - 1] = b (k) * x + s[k] - a (k) * y;
            s[orderSize - 1] = b (orderSize) * x - a (orderSize) * y;
            return y;
        }
        else
        {
            double feedForward = b (0) * x;
            for (std::size_t k = 1; k <= orderSize; ++k)
                feedForward += b (k) * h.x[k - 1];

            // a1·y[t−1] is added last: it is the only term waiting on the previous output.
            double feedback = a (orderSize) * h.y[orderSize - 1];
            for (std::size_t k = orderSize - 1; k >= 1; --k)
                feedback += a (k) * h.y[k - 1];

            double y = feedForward - feedback;
            // Flushes values below about 1e-36 to exact zero so that a decay ends
            // in zeros, not denormals.
            y = (y - antiDenormalOffset) + antiDenormalOffset;

            for (std::size_t k = orderSize - 1; k >= 1; --k)
            {
                h.x[k] = h.x[k - 1];
                h.y[k] = h.y[k - 1];
            }
            h.x[0] = x;
            h.y[0] = y;
            return y;
        }
    }

    Coefficients current {};
    Coefficients target {};
    Coefficients step {};
    Coefficients start {}; // transposed form: where the running glide started
    History left;
    History right;
    std::int16_t counter = 0;
    bool firstDesign = true;
    int glideLength = 2048;
    double glideLengthDouble = 2048.0;
};

using SZBase1x = SZBaseForm<1, SZStructure::directForm>;
using SZBase2x = SZBaseForm<2, SZStructure::directForm>;
using SZBase3x = SZBaseForm<3, SZStructure::directForm>;
using SZBase4x = SZBaseForm<4, SZStructure::directForm>;
using SZBase4s = SZBaseForm<4, SZStructure::directFormStatic>;
using SZBase6yTII = SZBaseForm<6, SZStructure::transposed>;
