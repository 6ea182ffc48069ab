#include "dsp/effects/Spring.h"
#include "dsp/effects/Tremolo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSamples = 512;

void fillSignal (std::vector<float>& left, std::vector<float>& right)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.3f * std::sin (0.031f * (float) i);
        right[i] = 0.3f * std::sin (0.047f * (float) i);
    }
}

template <typename Module>
void runStereo (benchmark::State& state, Module& module)
{
    std::vector<float> left (blockSamples), right (blockSamples);
    fillSignal (left, right);
    for (auto _ : state)
    {
        module.processStereo (left.data(), right.data(), blockSamples);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSamples);
    state.counters["ns/sample"] = benchmark::Counter (
        (double) state.iterations() * blockSamples,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

static void BM_TremoloStereo (benchmark::State& state)
{
    Tremolo t;
    t.setSampleRate ((float) state.range (0));
    t.reset();
    t.setOn (1.0f);
    t.setSync (0.0f);
    t.setSpeed (0.4f);
    t.setDepth (0.7f);
    runStereo (state, t);
}
BENCHMARK (BM_TremoloStereo)->Arg (44100)->Arg (96000)->Arg (192000);

static void BM_SpringStereo (benchmark::State& state)
{
    auto s = std::make_unique<Spring>();
    s->setSampleRate ((float) state.range (0));
    s->reset();
    s->setOn (1.0f);
    s->setMix (0.4f);
    runStereo (state, *s);
}
BENCHMARK (BM_SpringStereo)->Arg (44100)->Arg (96000)->Arg (192000);
