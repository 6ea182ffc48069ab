/*
 * Times a noise gate and a limiter on stereo 512-sample blocks at 48 and 192 kHz. Each benchmark
 * configures its module and hands it to runStereo. runStereo feeds consecutive blocks of a
 * precomputed pluck signal and reports seconds per stereo sample.
 */
#include "dsp/effects/NoiseGate2.h"
#include "dsp/effects/SaffrelLimiter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
    constexpr int blockSamples = 512;

    // A guitar-like test signal: decaying plucks over a little noise, loud enough
    // to open the gate and to make the limiter work.
    std::vector<float> testSignal (double rate, unsigned seed)
    {
        // 64 blocks, 32768 samples, with a pluck restarting every 8192 samples. At 48 kHz that
        // span is about 0.17 s, and the envelope falls from 1.5 to about 0.05. At 192 kHz it is
        // about 0.043 s, ending near 0.64.
        std::vector<float> v ((size_t) blockSamples * 64);
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
        for (size_t i = 0; i < v.size(); ++i)
        {
            const double t = (double) (i % 8192) / rate;
            v[i] = (float) (1.5 * std::exp (-20.0 * t) * std::sin (2.0 * std::numbers::pi * 196.0 * t)) + noise (random);
        }
        return v;
    }

    // Copies a fresh block in before each call so that the module sees a steady signal.
    template <typename Module>
    void runStereo (benchmark::State& state, Module& module, double rate)
    {
        const auto sourceLeft = testSignal (rate, 1), sourceRight = testSignal (rate, 2);
        std::vector<float> left (blockSamples), right (blockSamples);
        size_t offset = 0;
        for (auto _ : state)
        {
            // Copies in fresh input each block, because the module processes in place.
            std::copy_n (sourceLeft.begin() + (std::ptrdiff_t) offset, blockSamples, left.begin());
            std::copy_n (sourceRight.begin() + (std::ptrdiff_t) offset, blockSamples, right.begin());
            module.processStereo (left.data(), right.data(), blockSamples);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            // 32768 is a multiple of 512, so the offset returns exactly to 0 and every copy stays
            // in range.
            offset = (offset + blockSamples) % sourceLeft.size();
        }
        state.SetItemsProcessed (state.iterations() * blockSamples);
        // Seconds per stereo sample.
        state.counters["per_sample"] = benchmark::Counter ((double) blockSamples,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
    }

    void BM_NoiseGateStereo (benchmark::State& state)
    {
        // The rate is set before reset, and parametersChanged follows all setters.
        const auto rate = (float) state.range (0);
        NoiseGate2 gate;
        gate.setSampleRate (rate);
        gate.reset();
        gate.setOn (1.0f);
        gate.setThreshold (0.3f);
        gate.setAttack (0.1f);
        gate.setDecay (0.2f);
        gate.parametersChanged();
        runStereo (state, gate, rate);
    }

    void BM_LimiterStereo (benchmark::State& state)
    {
        const auto rate = (float) state.range (0);
        SaffrelLimiter limiter;
        limiter.setSampleRate (rate);
        limiter.reset();
        // Only the on switch is set, so the limiter runs with its other settings as reset leaves
        // them.
        limiter.setOn (1.0f);
        limiter.parametersChanged();
        runStereo (state, limiter, rate);
    }
}

// Both modules run at the same two rates.
BENCHMARK (BM_NoiseGateStereo)->Arg (48000)->Arg (192000);
BENCHMARK (BM_LimiterStereo)->Arg (48000)->Arg (192000);
