#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/IrResampler.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr std::uint32_t fileRateHz = 96000;
    constexpr int fileFrames = 96000; // one second

    // A decaying stereo noise response, interleaved.
    std::vector<float> stereoResponse()
    {
        auto v = uniformNoise<float> (2 * (std::size_t) fileFrames, 1, 0.9f);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] *= std::exp (-5.0f * (float) (i / 2) / (float) fileRateHz);
        return v;
    }

    const WavTestFiles::TempWav& responseFile (bool float32)
    {
        using namespace WavTestFiles;
        static const TempWav floatFile (floatWav (stereoResponse(), 2, fileRateHz));
        static const TempWav int24File = [] {
            std::vector<int> values;
            for (const auto x : stereoResponse())
                values.push_back ((int) std::lround (x * 8388607.0f));
            return TempWav (wav ({ 1, 2, fileRateHz, 24 }, pcm24 (values)));
        }();
        return float32 ? floatFile : int24File;
    }

    // One load as the processor makes it: reset, switch, path, load and stage.
    // Arguments: 32-bit float file (1) or 24-bit (0), resampling on (1) or off (0).
    void BM_IrLoad96kStereoAt44k (benchmark::State& state)
    {
        const auto& file = responseFile (state.range (0) != 0);
        auto loader = std::make_unique<IRLoader2>();
        loader->setSampleRate (44100.0f);
        loader->setAutoResample (state.range (1) != 0);
        loader->setPath (file.getPath());

        for (auto _ : state)
        {
            loader->reset();
            loader->parametersChanged();
            benchmark::DoNotOptimize (loader->getStagedIr (0));
        }
        state.SetLabel ((state.range (0) != 0 ? "float32" : "int24") + std::string (state.range (1) != 0 ? ", resampled" : ", as is"));
    }
    BENCHMARK (BM_IrLoad96kStereoAt44k)->ArgsProduct ({ { 1, 0 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

    // For comparison: one channel of the whole file resampled, as the load would
    // do without bounding the output to the taps it keeps.
    void BM_IrResampleWholeChannel96kTo44k (benchmark::State& state)
    {
        const auto x = uniformNoise<double> ((std::size_t) fileFrames, 2, 0.9);
        for (auto _ : state)
        {
            IrResampler resampler (x.data(), fileFrames, (int) fileRateHz, 44100);
            benchmark::DoNotOptimize (resampler.process());
        }
    }
    BENCHMARK (BM_IrResampleWholeChannel96kTo44k)->Unit (benchmark::kMillisecond);
}
