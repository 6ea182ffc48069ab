// Convolution engines side by side, stereo, in host blocks of 32 to 512 samples, for
// 4096 taps at 48 kHz and 8192 taps at 96 kHz: our zero-latency engine, JUCE's
// zero-latency uniform convolution (on its FFTW backend in this program) and a plain
// direct form. Besides the time per stereo sample, each reports the slowest single
// block, which is what an audio deadline sees.
#include "dsp/convolution/ZeroLatencyConvolver.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
    constexpr int noiseLengthSamples = 1 << 16;

    // {taps, sample rate}: 4096 taps run the engine's low-rate mode, 8192 its high-rate mode.
    double sampleRateFor (int taps) { return taps == 4096 ? 48000.0 : 96000.0; }

    std::vector<double> decayingResponse (int taps, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> h ((size_t) taps);

        for (size_t k = 0; k < h.size(); ++k)
            h[k] = dist (rng) * std::exp (-6.0 * (double) k / (double) taps);

        return h;
    }

    std::vector<float> noise (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> x ((size_t) noiseLengthSamples);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }

    // Times each host block on its own; `process (left, right, count)` runs one block in
    // place. Reports the mean time per stereo sample, the slowest block and, since a
    // busy machine preempts now and then, the time that 99 % of the blocks stay within
    // (an engine whose block work comes in bursts shows them there).
    template <typename Process>
    void runBlocks (benchmark::State& state, int blockSize, Process&& process)
    {
        const auto noiseLeft = noise (1u), noiseRight = noise (2u);
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        std::vector<double> blockSeconds;
        blockSeconds.reserve (1 << 20);
        size_t position = 0;
        double totalSeconds = 0.0;

        // Warm caches and branch predictors first, as a running host would have them.
        for (int n = 0; n < noiseLengthSamples; n += blockSize)
        {
            std::copy_n (noiseLeft.begin(), blockSize, left.begin());
            std::copy_n (noiseRight.begin(), blockSize, right.begin());
            process (left.data(), right.data(), blockSize);
        }

        for (auto _ : state)
        {
            if (position + (size_t) blockSize > noiseLeft.size())
                position = 0;

            std::copy_n (noiseLeft.begin() + (long) position, blockSize, left.begin());
            std::copy_n (noiseRight.begin() + (long) position, blockSize, right.begin());
            position += (size_t) blockSize;

            const auto start = std::chrono::steady_clock::now();
            process (left.data(), right.data(), blockSize);
            const auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());

            const auto seconds = std::chrono::duration<double> (end - start).count();
            state.SetIterationTime (seconds);
            totalSeconds += seconds;
            blockSeconds.push_back (seconds);
        }

        if (blockSeconds.empty())
            return;

        std::sort (blockSeconds.begin(), blockSeconds.end());
        const auto samples = (double) state.iterations() * blockSize;
        state.counters["ns_per_sample"] = benchmark::Counter (1e9 * totalSeconds / samples);
        state.counters["worst_block_us"] = benchmark::Counter (1e6 * blockSeconds.back());
        state.counters["p99_block_us"] = benchmark::Counter (1e6 * blockSeconds[blockSeconds.size() * 99 / 100]);
    }

    void BM_SaffrelConvolver (benchmark::State& state)
    {
        const auto taps = (int) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto hLeft = decayingResponse (taps, 11u), hRight = decayingResponse (taps, 12u);

        auto engine = std::make_unique<ZeroLatencyConvolver>();
        engine->setLowRateMode (sampleRateFor (taps) < ZeroLatencyConvolver::lowRateLimitHz);
        engine->clearState();
        engine->clearIr();
        engine->resetSegments();
        engine->beginStaging();
        std::copy (hLeft.begin(), hLeft.end(), engine->getStagedIr (0));
        std::copy (hRight.begin(), hRight.end(), engine->getStagedIr (1));
        engine->stageSegments();
        engine->endStaging (false);
        engine->processStereo (nullptr, nullptr, 0);

        runBlocks (state, blockSize, [&] (float* left, float* right, int count)
        {
            engine->processStereo (left, right, count);
        });
    }

    void BM_JuceConvolution (benchmark::State& state)
    {
        const auto taps = (int) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto sampleRate = sampleRateFor (taps);
        const auto hLeft = decayingResponse (taps, 11u), hRight = decayingResponse (taps, 12u);

        juce::AudioBuffer<float> response (2, taps);

        for (int k = 0; k < taps; ++k)
        {
            response.setSample (0, k, (float) hLeft[(size_t) k]);
            response.setSample (1, k, (float) hRight[(size_t) k]);
        }

        juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 0 } };
        convolution.loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

        // The response is built on JUCE's background thread; prepare installs it, and
        // a second of audio lets any late engine and its crossfade pass.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        convolution.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

        juce::AudioBuffer<float> buffer (2, blockSize);
        auto processBuffer = [&] (float* left, float* right, int count)
        {
            float* channels[] { left, right };
            juce::dsp::AudioBlock<float> block (channels, 2, (size_t) count);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
        };

        for (int n = 0; n < (int) sampleRate; n += blockSize)
            processBuffer (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);

        // The convolution must run the response given, not a pending one or JUCE's default.
        if (convolution.getCurrentIRSize() != taps)
        {
            state.SkipWithError ("JUCE's convolution did not take the response");
            return;
        }

        runBlocks (state, blockSize, processBuffer);
    }

    // y[n] = sum of h[k] x[n - k], in double, from a history that holds each input twice
    // so that the last `taps` inputs are contiguous.
    struct DirectForm
    {
        explicit DirectForm (std::vector<double> responseToUse)
            : h (std::move (responseToUse)), history (2 * h.size(), 0.0) {}

        float process (float input) noexcept
        {
            const auto taps = h.size();
            position = (position == 0 ? taps : position) - 1;
            history[position] = history[position + taps] = (double) input;

            const auto* x = history.data() + position;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;

            for (size_t k = 0; k < taps; k += 4)
            {
                s0 += h[k] * x[k];
                s1 += h[k + 1] * x[k + 1];
                s2 += h[k + 2] * x[k + 2];
                s3 += h[k + 3] * x[k + 3];
            }

            return (float) ((s0 + s1) + (s2 + s3));
        }

        std::vector<double> h;
        std::vector<double> history;
        size_t position = 0;
    };

    void BM_DirectForm (benchmark::State& state)
    {
        const auto taps = (int) state.range (0);
        const auto blockSize = (int) state.range (1);
        DirectForm leftFilter (decayingResponse (taps, 11u)), rightFilter (decayingResponse (taps, 12u));

        runBlocks (state, blockSize, [&] (float* left, float* right, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                left[i] = leftFilter.process (left[i]);
                right[i] = rightFilter.process (right[i]);
            }
        });
    }

    void convolverArguments (benchmark::internal::Benchmark* benchmark)
    {
        benchmark->ArgNames ({ "taps", "block" })->UseManualTime()->Unit (benchmark::kMicrosecond);

        for (const int taps : { 4096, 8192 })
            for (const int block : { 32, 64, 128, 256, 512 })
                benchmark->Args ({ taps, block });
    }
}

BENCHMARK (BM_SaffrelConvolver)->Apply (convolverArguments);
BENCHMARK (BM_JuceConvolution)->Apply (convolverArguments);
BENCHMARK (BM_DirectForm)->Apply (convolverArguments)->MinTime (0.2);
