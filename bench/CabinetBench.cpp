// The cabinet's two costs: one rebuild of its response (message thread) at a
// rate of each conversion, and convolving with it while running (audio thread).
#include "dsp/cabinet/SaffrelCabinet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
    // Both slots on with blends off the grid, so every step of the rebuild does its work.
    std::unique_ptr<SaffrelCabinet> makeCabinet (float rate, bool stereo)
    {
        // The rate is set and the state reset before any parameter, so the rebuild at the end uses
        // the benchmark's rate.
        auto cabinet = std::make_unique<SaffrelCabinet>();
        cabinet->setSampleRate (rate);
        cabinet->reset();

        // cabIrType follows the stereo argument: 1 for stereo, 0 for mono.
        const std::pair<int, float> entries[] {
            { SaffrelCabinet::cabIrType, stereo ? 1.0f : 0.0f },
            { SaffrelCabinet::cabOn1, 1.0f }, { SaffrelCabinet::cabType1, 0.25f }, { SaffrelCabinet::micType1, 0.5f },
            { SaffrelCabinet::mixAxis1, 0.3f }, { SaffrelCabinet::micDistance1, 0.4f }, { SaffrelCabinet::micPan1, 0.3f },
            { SaffrelCabinet::micVol1, 0.8f },
            { SaffrelCabinet::cabOn2, 1.0f }, { SaffrelCabinet::cabType2, 0.75f }, { SaffrelCabinet::micType2, 0.0f },
            { SaffrelCabinet::micAngle2, 1.0f }, { SaffrelCabinet::mixAxis2, 0.8f }, { SaffrelCabinet::micDistance2, 0.7f },
            { SaffrelCabinet::micPan2, 0.7f }, { SaffrelCabinet::micVol2, 0.6f }, { SaffrelCabinet::micRatio, 0.4f },
        };
        for (const auto& [k, value] : entries)
            cabinet->setCabinetParam (k, value);

        // Builds the staged response from every entry above, then adoptStagedIr installs it, so
        // processing starts with a response already in place.
        cabinet->parametersChanged();
        cabinet->adoptStagedIr();
        return cabinet;
    }

    // range(0) is the sample rate and range(1) is nonzero for stereo.
    void BM_CabinetRebuild (benchmark::State& state)
    {
        auto cabinet = makeCabinet ((float) state.range (0), state.range (1) != 0);

        for (auto _ : state)
        {
            // Nothing changes between iterations, so each one times parametersChanged on the same
            // settings plus adopting its result.
            cabinet->parametersChanged();
            // Adopted as the audio thread would, so the next rebuild need not withdraw it.
            cabinet->adoptStagedIr();
        }
    }

    void BM_CabinetProcess (benchmark::State& state)
    {
        const auto rate = (float) state.range (0);
        const bool stereo = state.range (1) != 0;
        const auto blockSize = (int) state.range (2);
        auto cabinet = makeCabinet (rate, stereo);

        // The fixed seed means every run processes the same 32768 samples of noise per channel,
        // within ±0.5.
        std::mt19937 rng (7u);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> sourceLeft (1 << 15), sourceRight (1 << 15);
        for (size_t i = 0; i < sourceLeft.size(); ++i)
        {
            sourceLeft[i] = dist (rng);
            sourceRight[i] = dist (rng);
        }

        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        size_t offset = 0;

        for (auto _ : state)
        {
            std::copy_n (sourceLeft.begin() + (std::ptrdiff_t) offset, blockSize, left.begin());
            std::copy_n (sourceRight.begin() + (std::ptrdiff_t) offset, blockSize, right.begin());

            if (stereo)
                cabinet->processStereo (left.data(), right.data(), blockSize);
            else
                cabinet->processMono (left.data(), blockSize);

            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            // Wraps modulo size minus block, so a copy never runs past the end. With 512, offsets
            // step 0, 512 … 31744, and 32256 wraps to 0.
            offset = (offset + (size_t) blockSize) % (sourceLeft.size() - (size_t) blockSize);
        }

        // kIsIterationInvariantRate multiplies blockSize by the iteration count before dividing by
        // time, and kInvert turns the result into time per sample.
        state.SetItemsProcessed (state.iterations() * blockSize);
        // Seconds per sample (per stereo pair in stereo).
        state.counters["per_sample"] = benchmark::Counter ((double) blockSize,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
    }
}

// 6 cases: 44.1, 96 and 192 kHz, each mono and stereo.
BENCHMARK (BM_CabinetRebuild)
    ->ArgNames ({ "rate", "stereo" })
    ->ArgsProduct ({ { 44100, 96000, 192000 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

// 8 cases: two rates, mono and stereo, and blocks of 256 and 512.
BENCHMARK (BM_CabinetProcess)
    ->ArgNames ({ "rate", "stereo", "block" })
    ->ArgsProduct ({ { 44100, 96000 }, { 0, 1 }, { 256, 512 } })
    ->Unit (benchmark::kMicrosecond);
