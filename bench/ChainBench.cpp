/*
 * Times the processor's whole processBlock on a stereo 48 kHz stream, for blocks of 64 and 512
 * with hiq off and on, reporting time per sample and the real-time factor.
 */
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The whole chain with the default program, stereo at 48 kHz. The real-time
// factor is audio time processed per second of CPU time.
static void BM_ChainDefaultProgram (benchmark::State& state)
{
    constexpr double rateHz = 48000.0;
    const int block = (int) state.range (0);
    const bool twiceRate = state.range (1) != 0;

    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    // Both parameters are set before prepareToPlay, so they are in place when it runs.
    processor->setParameter (inChannel, 1.0f);
    processor->setParameter (hiq, twiceRate ? 1.0f : 0.0f);
    processor->prepareToPlay (rateHz, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float phase = 0.0f;
    for (auto _ : state)
    {
        // Filling the buffer is kept out of the timing. At 48 kHz, 0.0571 rad per sample is about
        // 436 Hz on the left, and the 1.01 factor puts the right near 441 Hz.
        state.PauseTiming();
        for (int i = 0; i < block; ++i, phase += 0.0571f)
        {
            buffer.setSample (0, i, 0.3f * std::sin (phase));
            buffer.setSample (1, i, 0.3f * std::sin (phase * 1.01f));
        }
        state.ResumeTiming();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double samples = (double) state.iterations() * block;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Audio seconds processed divided by measured time: 2.0 means a second of audio took half a
    // second.
    state.counters["realtime_factor"] = benchmark::Counter (samples / rateHz, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ChainDefaultProgram)->ArgsProduct ({ { 64, 512 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
