#pragma once

#include "dsp/amps/ChainSample.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

// A saturating one-pole stage: the integrator state follows tanh of the driven
// input through the difference with tanh of its own scaled value, so small
// signals see a low-pass at `cutoffHz` with gain 95.5·drive, while large fast
// signals are slew-limited (the state moves by less than 2·m per sample).
class TubeStage
{
public:
    static constexpr double inputScale = 100.00500000000001;
    static constexpr double stateScale = 1.00005e-4;
    static constexpr double inverseStateScale = 9999.50002499875;
    static constexpr double outputScale = 9.55e-5;

    constexpr TubeStage (double drive, double cutoffHz) noexcept : k (drive), cutoff (cutoffHz) {}

    void setSampleRate (float rate) noexcept
    {
        const double a = std::exp ((cutoff / static_cast<double> (rate)) * (-2.0 * std::numbers::pi));
        m = (1.0 - a) * inverseStateScale;
        reset();
    }

    void reset() noexcept { states = {}; }

    template <int n>
    void process (ChainSample<n>& x) noexcept
    {
        drive (x);
        integrate (x);
    }

    // The two halves of process, for chains that run them as separate groups:
    // the driven input's tanh depends on nothing but the input, the integration is
    // the stage's recursion.
    template <int n>
    void drive (ChainSample<n>& x) const noexcept
    {
        for (std::size_t c = 0; c < ChainSample<n>::size; ++c)
            x[c] = std::tanh ((x[c] * k) * inputScale);
    }

    template <int n>
    void integrate (ChainSample<n>& i) noexcept
    {
        for (std::size_t c = 0; c < ChainSample<n>::size; ++c)
        {
            auto& state = states[c];
            state.s = state.s + m * (i[c] - state.t);
            // tanh through exp: one exp is cheaper than a second tanh.
            state.t = 1.0 - 2.0 / (std::exp ((stateScale * state.s) * 2.0) + 1.0);
            i[c] = outputScale * state.s;
        }
    }

    double getDrive() const noexcept { return k; }
    double getCutoff() const noexcept { return cutoff; }
    double getM() const noexcept { return m; }

private:
    struct State
    {
        double s = 0.0; // integrator
        double t = 0.0; // tanh (stateScale · s) of the previous sample
    };

    double k;
    double cutoff;
    double m = 0.0;
    std::array<State, 2> states {}; // left (or only), right
};
