#pragma once

#include "dsp/amps/ChainSample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

// Runs an amplifier chain, given as a tuple of stage groups (callables on
// ChainSample<n>&), over the host's buffers in place. A NaN or infinite host
// sample enters the chain as 0: once in a recursion it would silence the model
// for good.
//
// The groups are skewed by one sample: while group g works on sample t − g, group
// g + 1 works on sample t − g − 1. The groups of one step then do not wait on each
// other, so the recursions of the stages (tube integrators, power-stage feedback,
// filter histories) run side by side instead of one after another; each stage
// still sees its samples in order and computes exactly what it would in a plain
// sample-by-sample loop.
template <int n, typename Groups>
class ChainPipeline
{
public:
    static constexpr int numGroups = static_cast<int> (std::tuple_size_v<Groups>);
    using Sample = ChainSample<n>;

    ChainPipeline (Groups& groupsToRun, float* const* channelsToProcess) noexcept
        : groups (groupsToRun), channels (channelsToProcess)
    {
    }

    void run (int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        const int steps = numSamples + numGroups - 1;
        const int allActiveFrom = std::min (numGroups - 1, steps);
        int t = 0;
        for (; t < allActiveFrom; ++t)
            step<true> (t, numSamples);
        for (; t < numSamples; ++t)
            step<false> (t, numSamples);
        for (; t < steps; ++t)
            step<true> (t, numSamples);
    }

private:
    // The last group first, so each group reads its input before the group in
    // front of it overwrites it with the next sample.
    template <bool someIdle>
    void step (int t, int numSamples) noexcept
    {
        [&]<std::size_t... g> (std::index_sequence<g...>)
        {
            (runGroup<static_cast<std::size_t> (numGroups) - 1 - g, someIdle> (t, numSamples), ...);
        }(std::make_index_sequence<static_cast<std::size_t> (numGroups)> {});
    }

    template <std::size_t g, bool someIdle>
    void runGroup (int t, int numSamples) noexcept
    {
        const int sampleIndex = t - static_cast<int> (g);
        if constexpr (someIdle)
            if (sampleIndex < 0 || sampleIndex >= numSamples)
                return;

        const auto i = static_cast<std::size_t> (sampleIndex);
        Sample x;
        if constexpr (g == 0)
            for (std::size_t c = 0; c < Sample::size; ++c)
            {
                const float input = channels[c][i];
                x[c] = std::isfinite (input) ? static_cast<double> (input) : 0.0;
            }
        else
            x = pending[g - 1];

        std::get<g> (groups) (x);

        if constexpr (g + 1 == static_cast<std::size_t> (numGroups))
            for (std::size_t c = 0; c < Sample::size; ++c)
                channels[c][i] = static_cast<float> (x[c]);
        else
            pending[g] = x;
    }

    Groups& groups;
    float* const* channels;
    // pending[g]: group g's output for the sample group g + 1 takes next.
    std::array<Sample, static_cast<std::size_t> (std::max (numGroups - 1, 1))> pending {};
};
