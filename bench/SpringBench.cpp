/*
 * Times the tremolo and spring effects on 512-sample stereo blocks of two fixed sines at three
 * rates, and the spring alone across every mix of lane path, rate, channel count and block length.
 * runStereo and BM_SpringPath fill their buffers once, before timing, and hand the same buffers to
 * the effect at each iteration. Each result is given as nanoseconds per sample or per frame.
 */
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
        // The two channels get different frequencies (0.031 and 0.047 radians per sample), so left
        // and right never carry the same signal.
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
        // DoNotOptimize on both buffers and ClobberMemory keep the compiler from dropping the
        // processing, since nothing else reads its output.
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSamples);
    // kIsRate divides the sample count by the elapsed seconds, and kInvert turns that into seconds
    // per sample. For example, 1000 iterations of 512 samples in 0.01 s give 0.01 / 512000, about
    // 19.5 ns per sample.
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

// The spring alone by path (0 plain, 1 SSE2 lanes, 2 the fastest lanes), rate,
// channels and block length, in ns per frame.
static void BM_SpringPath (benchmark::State& state)
{
    const auto path = static_cast<Spring::Path> (state.range (0));
    // Argument 2 is the channel count: 2 calls processStereo, 1 calls processMono, which is given
    // only the left buffer.
    const bool stereo = state.range (2) == 2;
    const auto block = (std::size_t) state.range (3);

    auto s = std::make_unique<Spring> (path);
    s->setSampleRate ((float) state.range (1));
    s->reset();
    s->setOn (1.0f);
    s->setMix (0.4f);

    std::vector<float> left (block), right (block);
    fillSignal (left, right);
    for (auto _ : state)
    {
        if (stereo)
            s->processStereo (left.data(), right.data(), (int) block);
        else
            s->processMono (left.data(), (int) block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * (double) block,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// ArgsProduct runs every combination: 3 paths × 3 rates × 2 channel counts × 2 block lengths, 36
// cases in all.
BENCHMARK (BM_SpringPath)
    ->ArgNames ({ "path", "rate", "ch", "block" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 44100, 48000, 96000 }, { 2, 1 }, { 64, 512 } });
