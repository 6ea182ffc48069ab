// The first processor of a process, created and prepared as a host's first
// instance is (48 kHz, blocks of 512): each iteration starts this program again
// as a child, which times its own create + prepare and prints it, so nothing an
// earlier instance left behind (FFTW's plans, the framework's singletons, warm
// caches) can hide in the figure. The child also counts the lines of FFTW
// wisdom that its plans added to the kept wisdom: any would be a plan that the
// kept wisdom does not cover.
#include "bench/ChildCommands.h"
#include "dsp/convolution/RealFft.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "resources/FftWisdom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace
{
    constexpr const char* childCommand = "first-instance";
    constexpr double rateHz = 48000.0;
    constexpr int blockSamples = 512;
    constexpr int childTimeoutMs = 120000;

    std::set<std::string> linesOf (const std::string& text)
    {
        std::set<std::string> lines;
        std::istringstream stream (text);
        for (std::string line; std::getline (stream, line);)
            lines.insert (line);
        return lines;
    }

    // In the child: prints the seconds of create + prepare and the wisdom lines added.
    int createAndPrepareFirstInstance()
    {
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
        processor->setRateAndBufferSizeDetails (rateHz, blockSamples);
        processor->prepareToPlay (rateHz, blockSamples);
        const auto end = std::chrono::steady_clock::now();

        const auto kept = linesOf (FftWisdom::keptText);
        const auto now = linesOf (RealFft::exportWisdom());
        const auto added = std::count_if (now.begin(), now.end(), [&] (const auto& line) { return kept.count (line) == 0; });

        std::printf ("%.9f %ld\n", std::chrono::duration<double> (end - start).count(), (long) added);
        processor->releaseResources();
        return 0;
    }

    const bool registered = ChildCommands::add (childCommand, createAndPrepareFirstInstance);
}

static void BM_FirstInstanceInProcess (benchmark::State& state)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    double childWallSeconds = 0.0;
    long maxAddedWisdomLines = 0;

    for (auto _ : state)
    {
        juce::ChildProcess child;
        const auto started = std::chrono::steady_clock::now();
        if (! child.start (juce::StringArray { program, ChildCommands::flag, childCommand }, juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the child process did not start");
            return;
        }

        // The child prints one line: waiting before reading cannot fill its pipe.
        if (! child.waitForProcessToFinish (childTimeoutMs) || child.getExitCode() != 0)
        {
            child.kill();
            state.SkipWithError ("the child process failed");
            return;
        }
        childWallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        const auto output = child.readAllProcessOutput();

        // Debug builds of the framework announce themselves first: the figures are the last line.
        const auto fields = juce::StringArray::fromTokens (juce::StringArray::fromLines (output.trim()).strings.getLast(), false);
        if (fields.size() != 2)
        {
            state.SkipWithError ("the child process printed no figures");
            return;
        }

        state.SetIterationTime (fields[0].getDoubleValue());
        maxAddedWisdomLines = std::max (maxAddedWisdomLines, (long) fields[1].getLargeIntValue());
    }

    state.SetLabel ("cold: a fresh process each time");
    state.counters["child_wall_ms"] = benchmark::Counter (1000.0 * childWallSeconds / (double) state.iterations());
    state.counters["added_wisdom_lines"] = benchmark::Counter ((double) maxAddedWisdomLines);
}
BENCHMARK (BM_FirstInstanceInProcess)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (0.25);
