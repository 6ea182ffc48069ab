/*
 * Times the processor's state handling on a newly built processor: saving the whole state,
 * restoring it, restoring the current program chunk, building the state XML, and building further
 * processors. Each restore benchmark saves the processor's own state once before the loop and
 * feeds that same block back at every iteration.
 */
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The host's save and restore of the whole state, and the program chunk.
static void BM_StateSave (benchmark::State& state)
{
    CorvantaSaffrelAudioProcessor processor;
    for (auto _ : state)
    {
        // A new block at each iteration, so every save starts from an empty block instead of
        // reusing the memory the last save filled.
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_StateSave)->Unit (benchmark::kMillisecond);

static void BM_StateRestore (benchmark::State& state)
{
    CorvantaSaffrelAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_StateRestore)->Unit (benchmark::kMillisecond);

static void BM_ProgramChunkRestore (benchmark::State& state)
{
    CorvantaSaffrelAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getCurrentProgramStateInformation (block);
    for (auto _ : state)
        processor.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_ProgramChunkRestore)->Unit (benchmark::kMillisecond);

// A processor made where one was made before: what every instance after the
// first in a process costs. BM_FirstInstanceInProcess times the first.
static void BM_ProcessorConstruction (benchmark::State& state)
{
    // One processor is built and destroyed before timing, so whatever a first instance sets up is
    // already in place and the loop times only later instances.
    std::make_unique<CorvantaSaffrelAudioProcessor>().reset();
    state.SetLabel ("warm: not the first in the process");

    for (auto _ : state)
    {
        CorvantaSaffrelAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond);

static void BM_StateXmlBuild (benchmark::State& state)
{
    CorvantaSaffrelAudioProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.createStateXml (false));
}
BENCHMARK (BM_StateXmlBuild)->Unit (benchmark::kMillisecond);
