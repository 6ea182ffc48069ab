#pragma once

#include "dsp/filters/CommonBase.h"

#include <array>
#include <cstddef>

// Tenth-order low-pass in one direct form with a symmetric numerator
// b0 (1 + z⁻¹)¹⁰, running a coefficient set chosen by sample-rate band from a
// generated table. Subclasses name the table.
class TenPoleLowpass : public CommonBase
{
public:
    static constexpr int numBands = 8;
    static constexpr int numCoefficients = 17;
    using CoefficientTable = double[numBands][numCoefficients];

    // Bands centred on 22050, 24000, 44100, 48000, 88200, 96000, 176400, 192000 Hz.
    static constexpr int rateBand (float rate) noexcept
    {
        constexpr float upperBoundsHz[numBands - 1] { 23025.0f, 34050.0f, 46000.0f, 68000.0f,
                                                      92000.0f, 136200.0f, 184200.0f };
        int band = 0;
        while (band < numBands - 1 && ! (rate < upperBoundsHz[band]))
            ++band;
        return band;
    }

    void setSampleRate (float rate) override
    {
        CommonBase::setSampleRate (rate);
        coefficients = &table[rateBand (rate)];
    }

    void reset() override { left = {}; right = {}; }

    void process (double* sample) override { *sample = filter (*sample, left); }

    void processStereo (double* l, double* r) noexcept
    {
        *l = filter (*l, left);
        *r = filter (*r, right);
    }

    // b0..b5, a0 = 1, a1..a10 (the a are added).
    const double* getCoefficients() const noexcept { return *coefficients; }

    // One sample through coefficient set c on a history of plain doubles or of
    // vectors of independent lanes: x holds the last 11 inputs, y the last 10
    // outputs, newest first. Inlined everywhere so that vector builds keep
    // their own instruction set.
    template <typename Sample>
    [[gnu::always_inline]] static Sample step (const double* c, Sample* x, Sample* y, Sample input) noexcept
    {
        for (int k = 10; k > 0; --k)
            x[k] = x[k - 1];
        x[0] = input;

        Sample out = c[0] * (x[0] + x[10]) + c[1] * (x[1] + x[9]) + c[2] * (x[2] + x[8])
                   + c[3] * (x[3] + x[7]) + c[4] * (x[4] + x[6]) + c[5] * x[5];
        for (int k = 0; k < 10; ++k)
            out += c[7 + k] * y[k];

        // Flushes denormal tails to zero.
        out = (out + 1.0e-20) - 1.0e-20;

        for (int k = 9; k > 0; --k)
            y[k] = y[k - 1];
        y[0] = out;
        return out;
    }

protected:
    explicit TenPoleLowpass (const CoefficientTable& tableToUse) noexcept
        : table (tableToUse), coefficients (&tableToUse[rateBand (defaultSampleRateHz)]) {}

private:
    struct History
    {
        std::array<double, 11> x {};
        std::array<double, 10> y {};
    };

    double filter (double input, History& h) const noexcept
    {
        return step (*coefficients, h.x.data(), h.y.data(), input);
    }

    const CoefficientTable& table;
    const double (*coefficients)[numCoefficients];
    History left, right;
};
