#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/IrResampler.h"
#include "dsp/cabinet/WavReader.h"
#include "tests/SparseWavFiles.h"
#include "tests/TempFolder.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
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

    // A one-second 48 kHz stereo 24-bit response, alone or followed by silence up
    // to 200 MB; the silence is a hole in the file where the file system allows,
    // so that the figures measure the load and not the disk.
    const juce::File& longResponseFile (bool huge)
    {
        static const TempFolder folder;
        static const auto make = [] (const juce::String& name, std::int64_t totalFrames) {
            using namespace WavTestFiles;
            constexpr int frames = 48000;
            std::vector<int> values;
            for (const auto x : uniformNoise<float> (2 * (std::size_t) frames, 3, 0.9f))
                values.push_back ((int) std::lround (x * 8388607.0f));
            const auto file = folder.file (name);
            writeExtendedWithSilence (file, wav ({ 1, 2, 48000, 24 }, pcm24 (values)), (std::uint32_t) (totalFrames * 6));
            return file;
        };
        static const auto oneSecond = make ("one-second.wav", 48000);
        static const auto twoHundredMB = make ("200MB.wav", 200'000'000 / 6);
        return huge ? twoHundredMB : oneSecond;
    }

    std::int64_t statusKilobytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind (field, 0) == 0)
                return std::stoll (line.substr (std::strlen (field)));
        return -1;
    }

    // Peak resident memory back to the present one, so that the next peak is the load's.
    void resetPeakMemory()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

    // A load of a one-second (0) or a 200 MB (1) response at 48 kHz, resampled to
    // 44.1 kHz (1) or not (0). "peakGrowthMB" is the most that the resident memory
    // grew during one load, "fileMB" the file's size.
    void BM_IrLoadLongFile (benchmark::State& state)
    {
        const auto& file = longResponseFile (state.range (0) != 0);
        auto loader = std::make_unique<IRLoader2>();
        loader->setSampleRate (44100.0f);
        loader->setAutoResample (state.range (1) != 0);
        loader->setPath (file.getFullPathName());

        std::int64_t peakGrowthKB = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            resetPeakMemory();
            const auto before = statusKilobytes ("VmRSS:");
            state.ResumeTiming();

            loader->reset();
            loader->parametersChanged();
            benchmark::DoNotOptimize (loader->getStagedIr (0));

            state.PauseTiming();
            peakGrowthKB = std::max (peakGrowthKB, statusKilobytes ("VmHWM:") - before);
            state.ResumeTiming();
        }
        state.counters["peakGrowthMB"] = (double) peakGrowthKB / 1024.0;
        state.counters["fileMB"] = (double) file.getSize() / 1.0e6;
        state.SetLabel ((state.range (0) != 0 ? "200 MB" : "1 s") + std::string (state.range (1) != 0 ? ", resampled" : ", as is"));
    }
    BENCHMARK (BM_IrLoadLongFile)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

    // What a pick of a response costs the window: its check, then the load, at
    // 48 kHz. Argument 0: the one-second response above, 1: a RIFF/WAVE header
    // in front of 10 GB of holes, 2: a response behind two 4 GB JUNK chunks of
    // holes, 3: a header and 4 MB of the bytes the tag search stops at most
    // often. All but the first are refused; their times against the first are
    // the figure.
    void BM_IrPickFile (benchmark::State& state)
    {
        static const TempFolder folder;
        static const auto huge = sparsewav::makeHugeFiles (folder.path());
        static const auto dense = folder.file ("tttt.wav");
        static const bool made = huge.has_value()
                                 && [] {
                                        // The search's worst bytes: a 't', the third byte of both tags, at every offset.
                                        WavTestFiles::Bytes bytes;
                                        WavTestFiles::putTag (bytes, "RIFF");
                                        WavTestFiles::putU32 (bytes, 0xFFFFFFF0u);
                                        WavTestFiles::putTag (bytes, "WAVE");
                                        bytes.resize ((std::size_t) (WavReader::searchLimitBytes + 1024), 't');
                                        return dense.replaceWithData (bytes.data(), bytes.size());
                                    }();
        if (! made)
        {
            state.SkipWithError ("no sparse files on this file system");
            return;
        }
        const auto which = state.range (0);
        const auto& file = which == 0 ? longResponseFile (false) : which == 1 ? huge->headerOnly : which == 2 ? huge->behindJunk : dense;
        auto loader = std::make_unique<IRLoader2>();
        loader->setSampleRate (48000.0f);

        bool accepted = false;
        for (auto _ : state)
        {
            accepted = loader->acceptsFile (file.getFullPathName(), false);
            loader->reset();
            loader->setPath (file.getFullPathName());
            loader->parametersChanged();
            benchmark::DoNotOptimize (loader->getStagedIr (0));
        }
        state.counters["accepted"] = accepted ? 1.0 : 0.0;
        state.counters["apparentGB"] = (double) file.getSize() / (double) sparsewav::gigabyte;
        state.SetLabel (which == 0 ? "1 s response" : which == 1 ? "10 GB of holes behind a header"
                        : which == 2 ? "behind two 4 GB JUNK chunks" : "4 MB of 't' behind a header");
    }
    BENCHMARK (BM_IrPickFile)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
}

