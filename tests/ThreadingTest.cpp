// Hosts call the processor from several threads at once. These tests start
// their threads together and keep each running until every other one has done
// its share, so the calls really overlap; the ThreadSanitizer build of scripts/test
// runs them to find the races that an ordinary build would only show by chance.

#include "dsp/cabinet/IRLoader2.h"
#include "processor/HousekeepingTimer.h"
#include "tests/ChainHarness.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Runs every task on its own thread. All start at once through a latch; a task
// repeats until each task has completed at least `minRounds` rounds, so none
// finishes while another is still in its first rounds.
void runTogether (const std::vector<std::function<void (int round)>>& tasks, int minRounds)
{
    const auto n = tasks.size();
    std::latch start ((std::ptrdiff_t) n);
    std::vector<std::atomic<int>> rounds (n);
    const auto allDone = [&]
    {
        for (const auto& r : rounds)
            if (r.load() < minRounds)
                return false;
        return true;
    };

    std::vector<std::thread> threads;
    for (size_t t = 0; t < n; ++t)
        threads.emplace_back ([&, t]
        {
            start.arrive_and_wait();
            for (int round = 0; round < minRounds || ! allDone(); ++round)
            {
                // A task that has done its share keeps going, but gives the
                // others room: a lock is not fair, and a task hammering it
                // could starve one still short of its rounds.
                if (round >= minRounds)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                tasks[t] (round);
                rounds[t].store (round + 1);
            }
        });
    for (auto& thread : threads)
        thread.join();
}

// A short decaying stereo response of 32-bit float samples.
WavTestFiles::Bytes decayingResponse (float scale)
{
    std::vector<float> frames (2 * 256);
    for (int i = 0; i < 256; ++i)
    {
        frames[(size_t) (2 * i)] = scale * std::exp (-0.02f * (float) i);
        frames[(size_t) (2 * i + 1)] = -0.5f * scale * std::exp (-0.03f * (float) i);
    }
    return WavTestFiles::floatWav (frames, 2, 44100);
}

std::vector<float> pluckInput (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.6f * std::exp (-0.001f * (float) i) * std::sin (0.07f * (float) i);
    return x;
}

// Runs one block of the audio thread, noting any output sample that is not finite.
void processChecked (ChainHarness& h, const std::vector<float>& input, std::atomic<bool>& finite)
{
    for (const auto& channel : h.process (input, input))
        for (float s : channel)
            if (! std::isfinite (s))
                finite = false;
}

void cabinetAndUserResponseOn (CorvantaSaffrelAudioProcessor& p, const juce::String& irPath)
{
    p.setParameter (cabOn1, 1.0f);
    p.setParameter (cabOn2, 1.0f);
    p.setParameter (cabIrType, 1.0f);
    p.setParameter (hiq, 1.0f);
    p.setIrPath (irPath);
}

// Runs the message loop on this thread, the message thread, until `done` is
// true or the deadline has passed, then a little longer for what was posted.
void dispatchMessagesUntil (const std::atomic<bool>& done, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto* messages = juce::MessageManager::getInstance();
    while (! done.load() && std::chrono::steady_clock::now() < end)
        messages->runDispatchLoopUntil (5);
    messages->runDispatchLoopUntil (20);
}

// Holds every housekeeping tick at its start for 2 ms, where a host thread
// destroying the instance finds it begun and not yet at the processor; the
// timer of the tick held is in heldTick meanwhile.
std::atomic<const HousekeepingTimer*> heldTick { nullptr };

void holdTickAtItsStart (const HousekeepingTimer* timer)
{
    heldTick = timer;
    std::this_thread::sleep_for (std::chrono::milliseconds (2));
    heldTick = nullptr;
}

struct TickStartHookScope
{
    explicit TickStartHookScope (HousekeepingTimer::TickStartHook hook) { HousekeepingTimer::setTickStartHook (hook); }
    ~TickStartHookScope() { HousekeepingTimer::setTickStartHook (nullptr); }
};

// Each instance costs the sanitizer builds about ten times what it costs a plain one.
#if defined (SAFFREL_SANITIZED_HEAP)
constexpr int instancesToDestroy = 30;
#else
constexpr int instancesToDestroy = 300;
#endif
} // namespace

// prepareToPlay on a host thread while the housekeeping tick rebuilds the cabinet
// and reloads the user response on the message thread, and a third thread
// restores state: the three must not run inside one another. Afterwards the
// processor renders exactly what a fresh one does.
TEST (Threading, PrepareStateAndTheHousekeepingTickDoNotRace)
{
    const WavTestFiles::TempWav first (decayingResponse (1.0f), "first.wav");
    const WavTestFiles::TempWav second (decayingResponse (0.5f), "second.wav");

    ChainHarness h (2, 2);
    cabinetAndUserResponseOn (h.processor, first.getPath());
    h.prepare (44100.0, 256);

    juce::MemoryBlock savedState;
    h.processor.getStateInformation (savedState);

    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    runTogether ({
        // A host thread that re-prepares at changing rates.
        [&] (int round) { h.processor.prepareToPlay (rates[round % 3], 256 + 64 * (round % 4)); },
        // The message thread: cabinet edits and a changing response file, then the tick.
        [&] (int round)
        {
            h.processor.setParameter (micDistance1, (float) (round % 10) / 10.0f);
            h.processor.setParameter (cabType2, (float) (round % 5) / 4.0f);
            h.processor.setIrPath (round % 2 == 0 ? second.getPath() : first.getPath());
            h.processor.runHousekeeping();
        },
        // A host thread that saves and restores the state.
        [&] (int)
        {
            juce::MemoryBlock state;
            h.processor.getStateInformation (state);
            h.processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        },
    }, 12);

    // The restored state names the first file. A module's design depends a little
    // on the rate it was prepared at before, so both processors take the same
    // last two rates; then they must render alike, bit for bit.
    const auto restoreAndPrepare = [&] (ChainHarness& harness)
    {
        harness.processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        harness.prepare (44100.0, 256);
        harness.prepare (48000.0, 256);
    };
    restoreAndPrepare (h);
    ChainHarness fresh (2, 2);
    restoreAndPrepare (fresh);

    const auto input = pluckInput (256);
    for (int b = 0; b < 12; ++b)
    {
        const auto got = h.process (input, input);
        const auto want = fresh.process (input, input);
        ASSERT_EQ (got, want) << "block " << b;
    }
}

// The limiter switch set from an automation thread while the audio thread runs
// blocks: each request is carried out by the audio thread, the last one wins.
TEST (Threading, LimiterRequestsWhileBlocksRun)
{
    ChainHarness h (2, 2);
    h.processor.setParameter (outputVol, 1.0f);
    h.prepare (44100.0, 128);

    std::atomic<bool> finite { true };
    const auto input = pluckInput (128);
    runTogether ({
        [&] (int) { processChecked (h, input, finite); },
        [&] (int round) { h.processor.setParameter (limiterOn, round % 2 == 0 ? 1.0f : 0.0f); },
    }, 2000);

    h.processor.setParameter (limiterOn, 1.0f);
    h.process (input, input);
    EXPECT_TRUE (h.processor.getLimiter().isOn());
    // Switching off fades out over 25 ms, about nine blocks, first.
    h.processor.setParameter (limiterOn, 0.0f);
    for (int b = 0; b < 20; ++b)
        h.process (input, input);
    EXPECT_FALSE (h.processor.getLimiter().isOn());
    EXPECT_TRUE (finite.load());
}

// One thread automates parameters while another runs blocks and a third runs the
// tick: nothing turns into NaN, and the value set last is the value read back.
TEST (Threading, ParametersSetWhileBlocksAndTheTickRun)
{
    ChainHarness h (2, 2);
    h.prepare (48000.0, 128);
    std::atomic<bool> finite { true };
    const auto input = pluckInput (128);

    std::mt19937 random (7);
    std::uniform_int_distribution<int> index (0, numParameters - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    runTogether ({
        [&] (int) { processChecked (h, input, finite); },
        [&] (int)
        {
            for (int n = 0; n < 20; ++n)
                if (const int i = index (random); i != bypass)
                    h.processor.setParameter (i, value (random));
        },
        [&] (int) { h.processor.runHousekeeping(); },
    }, 300);

    h.processor.setParameter (ampGain, 0.42f);
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (h.processor.getParameter (ampGain), 0.42f);
    EXPECT_EQ (h.processor.getLiveValue (ampGain), 0.42f);
}

// Responses loaded and dropped on the message thread while the audio thread runs
// blocks, each with an impulse on its first sample: every block plays exactly one
// of the responses, or silence, and no engine is left once the last load dropped it.
// Each response is 1000 taps long, its peak on tap 0, so the loader's Hamming
// window is w(j) = 0.54 - 0.46 cos (2 pi (j + 999) / 1998) and the output is
// 0.2 times the windowed taps; a block of 1024 holds the whole of it.
TEST (Threading, ResponsesLoadedAndDroppedWhileTheAudioThreadRuns)
{
    constexpr int frames = 1000, block = 1024;
    const auto window = [] (int j) { return 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * (j + frames - 1) / (2.0 * frames - 2.0)); };
    struct Response { float first; int tap; float value; };
    const Response responses[] { { 1.0f, 700, 0.5f }, { -0.5f, 300, 0.25f } };

    std::vector<std::unique_ptr<WavTestFiles::TempWav>> files;
    std::vector<std::vector<float>> expected { std::vector<float> (block) };   // silence first
    for (const auto& r : responses)
    {
        std::vector<float> x (frames);
        x[0] = r.first;
        x[(size_t) r.tap] = r.value;
        files.push_back (std::make_unique<WavTestFiles::TempWav> (WavTestFiles::floatWav (x, 1, 44100)));
        auto& y = expected.emplace_back (block);
        y[0] = 0.2f * r.first;
        y[(size_t) r.tap] = (float) (0.2 * r.value * window (r.tap));
    }
    const juce::String missing = files[0]->getFile().getSiblingFile ("missing.wav").getFullPathName();
    const juce::String paths[] { files[0]->getPath(), {}, missing, files[1]->getPath() };

    IRLoader2 loader;
    loader.setSampleRate (44100.0f);
    const auto load = [&] (const juce::String& path)
    {
        loader.reset();
        loader.setPath (path);
        loader.parametersChanged();
    };

    std::vector<int> seen (expected.size());
    std::atomic<int> unmatchedBlocks { 0 }, blocksRun { 0 };
    runTogether ({
        // The audio thread.
        [&] (int)
        {
            std::vector<float> left (block), right (block);
            left[0] = right[0] = 1.0f;
            loader.adoptStagedIr();
            loader.processStereo (left.data(), right.data(), block);
            const auto matches = [&] (const std::vector<float>& want)
            {
                for (int i = 0; i < block; ++i)
                    if (std::abs (left[(size_t) i] - want[(size_t) i]) > 1.0e-6f || left[(size_t) i] != right[(size_t) i])
                        return false;
                return true;
            };
            const auto match = std::find_if (expected.begin(), expected.end(), matches);
            if (match == expected.end())
                ++unmatchedBlocks;
            else
                ++seen[(size_t) (match - expected.begin())];
            ++blocksRun;
        },
        // The message thread. In every other cycle each load waits until two blocks
        // have run, so that each outcome is played; in the others loads follow one
        // another at once and race the adoption of the one before.
        [&] (int round)
        {
            load (paths[round % 4]);
            const int before = blocksRun.load();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
            while (round % 8 < 4 && blocksRun.load() < before + 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        },
    }, 40);

    EXPECT_EQ (unmatchedBlocks.load(), 0);
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_GT (seen[k], 0) << "outcome " << k;

    load ({});
    std::vector<float> left (block), right (block);
    loader.processStereo (left.data(), right.data(), block);
    loader.freeRetiredEngine();
    EXPECT_EQ (loader.getNumEngines(), 0);
}

// The same through the processor: the tick reloads a changing path and frees the
// engines put aside, and a host thread restores a state naming a response, while
// blocks run. Nothing turns into NaN; afterwards the state's response plays, with
// one engine, and once the path is empty no engine is kept.
TEST (Threading, UserResponsePathsAndStatesChangeWhileBlocksRun)
{
    const WavTestFiles::TempWav first (decayingResponse (1.0f), "first.wav");
    const WavTestFiles::TempWav second (decayingResponse (0.5f), "second.wav");
    const juce::String missing = first.getFile().getSiblingFile ("missing.wav").getFullPathName();
    const juce::String paths[] { second.getPath(), {}, missing, first.getPath() };

    ChainHarness h (2, 2);
    cabinetAndUserResponseOn (h.processor, first.getPath());
    h.prepare (44100.0, 256);
    juce::MemoryBlock savedState;
    h.processor.getStateInformation (savedState);

    std::atomic<bool> finite { true };
    const auto input = pluckInput (256);
    runTogether ({
        [&] (int) { processChecked (h, input, finite); },
        [&] (int round)
        {
            h.processor.setIrPath (paths[round % 4]);
            h.processor.runHousekeeping();
        },
        [&] (int) { h.processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); },
    }, 40);
    EXPECT_TRUE (finite.load());

    const auto& loader = h.processor.getIrLoader();
    h.processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
    h.processor.runHousekeeping();
    h.process (input, input);
    h.processor.runHousekeeping();
    EXPECT_EQ (loader.getPath(), first.getPath());
    EXPECT_TRUE (loader.tookResponseFromFile());
    EXPECT_EQ (loader.getNumEngines(), 1);

    h.processor.setIrPath ({});
    h.processor.runHousekeeping();
    h.process (input, input);
    h.processor.runHousekeeping();
    EXPECT_EQ (loader.getNumEngines(), 0);
}

// Rendering offline, the processing thread does the housekeeping before each
// block while the timer still ticks on the message thread and a host thread
// restores the state: the cabinet and response changes that the render makes
// between blocks and the tick's own work never run inside one another, and
// every block comes out finite.
TEST (Threading, OfflineBlocksAndTheTimerShareTheHousekeeping)
{
    const WavTestFiles::TempWav first (decayingResponse (1.0f), "first.wav");
    const WavTestFiles::TempWav second (decayingResponse (0.5f), "second.wav");

    ChainHarness h (2, 2);
    cabinetAndUserResponseOn (h.processor, first.getPath());
    h.processor.setNonRealtime (true);
    h.prepare (48000.0, 256);
    juce::MemoryBlock savedState;
    h.processor.getStateInformation (savedState);

    std::atomic<bool> finite { true };
    const auto input = pluckInput (256);
    runTogether ({
        // The render: automation of the cabinet and the response between blocks.
        [&] (int round)
        {
            h.processor.setParameter (cabType1, (float) (round % 5) / 4.0f);
            h.processor.setParameter (micDistance2, (float) (round % 7) / 6.0f);
            if (round % 3 == 0)
                h.processor.setIrPath (round % 2 == 0 ? second.getPath() : first.getPath());
            processChecked (h, input, finite);
        },
        [&] (int) { h.processor.runHousekeeping(); },
        [&] (int) { h.processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); },
    }, 40);

    EXPECT_TRUE (finite.load());
    h.processor.runHousekeeping();
    EXPECT_EQ (h.processor.getLoadedIrPath(), h.processor.getIrPath());
}

// A host thread stops the timer while its task runs on the message thread: the
// stop returns only after the task has finished, and no task runs afterwards,
// though the framework's timer is due again every millisecond.
TEST (Threading, HousekeepingStopWaitsForTheRunningTaskAndBlocksLaterOnes)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> inside { false };
    auto timer = std::make_unique<HousekeepingTimer> ([&]
    {
        inside = true;
        ++runs;
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        inside = false;
    });
    timer->start (1);

    std::atomic<bool> stopped { false };
    bool insideAfterStop = true;
    int runsAtStop = -1;
    std::thread host ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! inside.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        timer.reset();
        insideAfterStop = inside.load();
        runsAtStop = runs.load();
        stopped = true;
    });
    dispatchMessagesUntil (stopped, std::chrono::seconds (60));
    // More ticks would have been due by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    host.join();

    ASSERT_TRUE (stopped.load());
    EXPECT_GE (runsAtStop, 1);
    EXPECT_FALSE (insideAfterStop);
    EXPECT_EQ (runs.load(), runsAtStop);
}

// A host creates, prepares, plays, releases and destroys instances on a thread of
// its own, several alive at a time, while the message thread runs their ticks,
// each held up at its start. The host destroys the instance whose tick is held,
// most often at once, inside that tick before it reaches the processor; now and
// then a little later, as its housekeeping runs. A tick that touched an instance
// after its destructor had returned would crash, or the thread sanitizer would
// report it.
TEST (Threading, InstancesDestroyedOffTheMessageThreadWhileTheirTicksRun)
{
    const TickStartHookScope hook (holdTickAtItsStart);
    constexpr size_t alive = 6;
    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    constexpr int pausesMs[] { 0, 0, 0, 1, 3 };

    juce::MemoryBlock state;
    {
        ChainHarness h (2, 2);
        h.processor.setParameter (cabType2, 0.75f);
        h.processor.getStateInformation (state);
    }

    std::atomic<bool> hostDone { false }, finite { true };
    std::atomic<int> destroyedInsideTheirTick { 0 }, destroyed { 0 };
    std::thread host ([&]
    {
        const auto input = pluckInput (64);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        std::vector<std::unique_ptr<ChainHarness>> live;
        const auto heldOne = [&]
        {
            const auto* timer = heldTick.load();
            return std::find_if (live.begin(), live.end(),
                                 [timer] (const auto& h) { return &h->processor.getHousekeepingTimer() == timer; });
        };

        for (int i = 0; i < instancesToDestroy; ++i)
        {
            auto h = std::make_unique<ChainHarness> (2, 2);
            if (i % 4 == 1)
                h->processor.setStateInformation (state.getData(), (int) state.getSize());
            h->prepare (rates[i % 3], 64);
            processChecked (*h, input, finite);
            // Its next tick rebuilds the cabinet.
            h->processor.setParameter (micDistance1, (float) (i % 10) / 10.0f);
            if (i % 3 == 2)
                h->processor.releaseResources();
            live.push_back (std::move (h));
            if (live.size() < alive)
                continue;

            auto victim = heldOne();
            while (victim == live.end() && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::yield();
                victim = heldOne();
            }
            if (victim == live.end())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (pausesMs[i % 5]));
            if (heldOne() == victim)
                ++destroyedInsideTheirTick;
            victim->reset();
            ++destroyed;
            live.erase (victim);
        }
        live.clear();
        hostDone = true;
    });
    dispatchMessagesUntil (hostDone, std::chrono::seconds (120));
    host.join();

    ASSERT_TRUE (hostDone.load());
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (destroyed.load(), instancesToDestroy - (int) alive + 1);
    // Most destructions began inside a tick of their instance held at its start.
    EXPECT_GT (destroyedInsideTheirTick.load(), destroyed.load() / 3);
}
