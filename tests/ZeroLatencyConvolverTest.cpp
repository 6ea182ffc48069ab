#include "dsp/convolution/ZeroLatencyConvolver.h"
#include "tests/UniformNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    constexpr int maxTaps = ZeroLatencyConvolver::maxIrLengthTaps;

    std::vector<double> randomResponse (unsigned seed, size_t length = (size_t) maxTaps)
    {
        return uniformNoise<double> (length, seed);
    }

    std::vector<float> randomInput (unsigned seed, size_t length) { return uniformNoise<float> (length, seed); }

    std::vector<float> impulse (size_t length)
    {
        std::vector<float> x (length, 0.0f);
        x[0] = 1.0f;
        return x;
    }

    // 0.2 times the direct-form convolution with the first `taps` taps of h.
    std::vector<double> directForm (const std::vector<double>& h, int taps, const std::vector<float>& x)
    {
        std::vector<double> y (x.size());

        for (size_t n = 0; n < x.size(); ++n)
        {
            double acc = 0.0;

            for (size_t k = 0; k < (size_t) taps && k <= n; ++k)
                acc += h[k] * (double) x[n - k];

            y[n] = 0.2 * acc;
        }

        return y;
    }

    void writeStaged (ZeroLatencyConvolver& engine, const std::vector<double>& left, const std::vector<double>& right)
    {
        std::copy (left.begin(), left.end(), engine.getStagedIr (0));
        std::copy (right.begin(), right.end(), engine.getStagedIr (1));
    }

    void stage (ZeroLatencyConvolver& engine, const std::vector<double>& left, const std::vector<double>& right, bool clear)
    {
        engine.beginStaging();
        writeStaged (engine, left, right);
        engine.stageSegments();
        engine.endStaging (clear);
    }

    // The owner's construction and prepare path: mode, reset, first response.
    std::unique_ptr<ZeroLatencyConvolver> makeEngine (bool lowRate, const std::vector<double>& left, const std::vector<double>& right)
    {
        auto engine = std::make_unique<ZeroLatencyConvolver>();
        engine->setLowRateMode (lowRate);
        engine->clearState();
        engine->clearIr();
        engine->resetSegments();
        stage (*engine, left, right, false);
        return engine;
    }

    // Runs the buffers through the engine in calls of the given sizes, cycling.
    void processInCalls (ZeroLatencyConvolver& engine, std::vector<float>& left, std::vector<float>& right,
                         const std::vector<int>& callSizes, size_t done = 0)
    {
        for (size_t call = 0; done < left.size(); ++call)
        {
            const auto count = std::min ((size_t) callSizes[call % callSizes.size()], left.size() - done);
            engine.processStereo (left.data() + done, right.data() + done, (int) count);
            done += count;
        }
    }

    void expectMatches (const std::vector<float>& actual, const std::vector<double>& expected, double tolerance, const char* channel)
    {
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t n = 0; n < actual.size(); ++n)
            ASSERT_NEAR (actual[n], expected[n], tolerance) << channel << " sample " << n;
    }

    // Stops and joins a helper thread however the test leaves.
    struct ThreadGuard
    {
        std::thread& thread;
        std::function<void()> release;

        ~ThreadGuard()
        {
            release();
            thread.join();
        }
    };

    struct Mode
    {
        bool lowRate;
        int length;
    };

    constexpr Mode modes[] { { true, 4096 }, { false, 8192 } };
}

TEST (ZeroLatencyConvolver, UnitImpulseGivesTheScaledResponseAndThenSilence)
{
    // Taps beyond the mode's length are nonzero: in low-rate mode they must have no effect.
    const auto hLeft = randomResponse (1u);
    const auto hRight = randomResponse (2u);

    for (const auto mode : modes)
    {
        SCOPED_TRACE (mode.length);
        auto engine = makeEngine (mode.lowRate, hLeft, hRight);
        EXPECT_EQ (engine->getIrLength(), mode.length);

        // An impulse in each channel shows each channel's own response, no crosstalk.
        const auto total = (size_t) (mode.length + 3000);
        auto left = impulse (total);
        auto right = impulse (total);
        processInCalls (*engine, left, right, { 256 });

        for (size_t n = 0; n < total; ++n)
        {
            const auto expectedLeft = n < (size_t) mode.length ? 0.2 * hLeft[n] : 0.0;
            const auto expectedRight = n < (size_t) mode.length ? 0.2 * hRight[n] : 0.0;
            ASSERT_NEAR (left[n], expectedLeft, 1e-6) << "left " << n;
            ASSERT_NEAR (right[n], expectedRight, 1e-6) << "right " << n;
        }
    }
}

TEST (ZeroLatencyConvolver, MatchesDirectFormConvolutionAtAnyHostBlockSize)
{
    const auto hLeft = randomResponse (3u);
    const auto hRight = randomResponse (4u);

    const std::vector<std::vector<int>> callPatterns { { 1 }, { 7 }, { 64 }, { 100 }, { 512 }, { 4096 },
                                                       { 13, 0, 1, 250, 64, 999, 0, 2 } };

    for (const auto mode : modes)
    {
        SCOPED_TRACE (mode.length);
        const auto total = (size_t) (mode.length + 3001);
        const auto xLeft = randomInput (5u, total);
        const auto xRight = randomInput (6u, total);
        const auto yLeft = directForm (hLeft, mode.length, xLeft);
        const auto yRight = directForm (hRight, mode.length, xRight);

        double peak = 0.0;
        for (const auto v : yLeft)
            peak = std::max (peak, std::abs (v));

        // Both builds of the kernels: AVX2 with FMA where the processor has them, and SSE2.
        for (const bool wide : { true, false })
        {
            for (const auto& pattern : callPatterns)
            {
                SCOPED_TRACE (::testing::Message() << (wide ? "wide" : "baseline") << " kernels, first call size "
                                                   << pattern.front() << " of " << pattern.size());
                auto engine = makeEngine (mode.lowRate, hLeft, hRight);
                engine->useWideVectors (wide);
                auto left = xLeft;
                auto right = xRight;
                processInCalls (*engine, left, right, pattern);

                // Float output: a few ulps of the largest value.
                expectMatches (left, yLeft, 1e-6 * peak, "left");
                expectMatches (right, yRight, 1e-6 * peak, "right");
            }
        }
    }
}

// A mode's segments are allocated when the mode is first used, and kept: an engine
// switched between the modes, restaged after each switch, convolves correctly in each.
TEST (ZeroLatencyConvolver, ModesAllocatedOnFirstUseConvolveAfterEachSwitch)
{
    const auto hLeft = randomResponse (31u);
    const auto hRight = randomResponse (32u);
    ZeroLatencyConvolver engine;

    int pass = 0;
    for (const auto mode : { modes[0], modes[1], modes[0], modes[1] })
    {
        SCOPED_TRACE (::testing::Message() << "pass " << pass << ", " << mode.length << " taps");
        engine.setLowRateMode (mode.lowRate);
        stage (engine, hLeft, hRight, true);

        const auto total = (size_t) (mode.length + 1500);
        auto left = randomInput (33u + (unsigned) pass, total), right = randomInput (40u + (unsigned) pass, total);
        const auto yLeft = directForm (hLeft, mode.length, left), yRight = directForm (hRight, mode.length, right);
        processInCalls (engine, left, right, { 100 });
        expectMatches (left, yLeft, 1e-5, "left");
        expectMatches (right, yRight, 1e-5, "right");
        ++pass;
    }
}

TEST (ZeroLatencyConvolver, ResponseStagedTwiceIsAdoptedOnceInItsSecondVersion)
{
    const auto first = randomResponse (7u);
    const auto second = randomResponse (8u);
    auto engine = makeEngine (true, first, first);

    // Restaging before the audio thread has run withdraws the first version.
    stage (*engine, second, second, true);
    EXPECT_EQ (engine->getStagedState(), ZeroLatencyConvolver::StagedState::ready);

    auto left = impulse (5000);
    auto right = impulse (5000);
    engine->processStereo (left.data(), right.data(), 100);
    EXPECT_EQ (engine->getStagedState(), ZeroLatencyConvolver::StagedState::empty);
    processInCalls (*engine, left, right, { 100 }, 100);

    const auto expected = directForm (second, 4096, impulse (5000));
    expectMatches (left, expected, 1e-6, "left");
    expectMatches (right, expected, 1e-6, "right");
}

TEST (ZeroLatencyConvolver, ZeroLengthCallAdoptsTheStagedResponse)
{
    const auto h = randomResponse (9u);

    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "processMono" : "processStereo");
        auto engine = makeEngine (true, h, h);
        float unused = 0.5f;

        if (mono)
            engine->processMono (&unused, 0);
        else
            engine->processStereo (&unused, &unused, 0);

        EXPECT_EQ (engine->getStagedState(), ZeroLatencyConvolver::StagedState::empty);
        EXPECT_EQ (unused, 0.5f);

        // Had it not been adopted, this would withdraw it; the new taps are never handed over.
        engine->beginStaging();
        writeStaged (*engine, randomResponse (10u), randomResponse (11u));
        engine->stageSegments();

        auto left = impulse (4200);
        auto right = impulse (4200);
        processInCalls (*engine, left, right, { 64 });
        expectMatches (left, directForm (h, 4096, impulse (4200)), 1e-6, "left");
    }
}

TEST (ZeroLatencyConvolver, ProcessMonoRunsTheLeftChannelAndLeavesTheRightAlone)
{
    const auto hLeft = randomResponse (12u);
    const auto hRight = randomResponse (13u);

    for (const auto mode : modes)
    {
        SCOPED_TRACE (mode.length);
        auto monoEngine = makeEngine (mode.lowRate, hLeft, hRight);
        auto stereoEngine = makeEngine (mode.lowRate, hLeft, hRight);   // runs the same left signal in stereo
        auto pausedEngine = makeEngine (mode.lowRate, hLeft, hRight);   // skips the mono stretch

        auto run = [] (ZeroLatencyConvolver& engine, std::vector<float> left, std::vector<float> right)
        {
            engine.processStereo (left.data(), right.data(), (int) left.size());
            return std::pair { left, right };
        };

        const auto leadLeft = randomInput (14u, 1000), leadRight = randomInput (15u, 1000);
        run (*monoEngine, leadLeft, leadRight);
        run (*stereoEngine, leadLeft, leadRight);
        run (*pausedEngine, leadLeft, leadRight);

        // A multiple of both head lengths, so the shared ring position lines up again.
        auto monoSignal = randomInput (16u, 384);
        const auto [stereoLeft, stereoRight] = run (*stereoEngine, monoSignal, randomInput (17u, 384));
        monoEngine->processMono (monoSignal.data(), (int) monoSignal.size());
        EXPECT_EQ (monoSignal, stereoLeft);

        const auto tailLeft = randomInput (18u, 9000), tailRight = randomInput (19u, 9000);
        const auto [monoLeft, monoRight] = run (*monoEngine, tailLeft, tailRight);
        const auto [pausedLeft, pausedRight] = run (*pausedEngine, tailLeft, tailRight);
        const auto [stereoTailLeft, stereoTailRight] = run (*stereoEngine, tailLeft, tailRight);

        // The right channel carries on as if the mono stretch had not happened...
        EXPECT_EQ (monoRight, pausedRight);
        // ...while the left carries on from the signal it was given.
        EXPECT_EQ (monoLeft, stereoTailLeft);
        EXPECT_NE (monoRight, stereoTailRight);
    }
}

TEST (ZeroLatencyConvolver, OneBufferForBothChannelsEndsWithTheRightOutput)
{
    const auto hLeft = randomResponse (26u);
    const auto hRight = randomResponse (27u);
    auto shared = makeEngine (true, hLeft, hRight);
    auto separate = makeEngine (true, hLeft, hRight);

    auto buffer = randomInput (28u, 1500);
    auto left = buffer, right = buffer;
    shared->processStereo (buffer.data(), buffer.data(), (int) buffer.size());
    separate->processStereo (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (buffer, right);

    // Both channels took the input: they carry on alike.
    auto nextLeft = randomInput (29u, 5000), nextRight = randomInput (30u, 5000);
    auto otherLeft = nextLeft, otherRight = nextRight;
    shared->processStereo (nextLeft.data(), nextRight.data(), (int) nextLeft.size());
    separate->processStereo (otherLeft.data(), otherRight.data(), (int) otherLeft.size());
    EXPECT_EQ (nextLeft, otherLeft);
    EXPECT_EQ (nextRight, otherRight);
}

TEST (ZeroLatencyConvolver, ClearRequestSilencesTheOldTailAtAdoption)
{
    const auto first = randomResponse (20u);
    const auto second = randomResponse (21u);

    // The cabinet adopts without the request: the old tail rings on (its products are
    // already in the rings). The loader asks for it: the new response starts from silence.
    for (const bool clear : { false, true })
    {
        SCOPED_TRACE (clear);
        auto engine = makeEngine (true, first, first);
        auto left = impulse (5096);
        auto right = impulse (5096);
        engine->processStereo (left.data(), right.data(), 1000);

        stage (*engine, second, second, clear);
        engine->processStereo (left.data() + 1000, right.data() + 1000, 4096);

        for (size_t n = 1000; n < 4096; ++n)
            ASSERT_NEAR (left[n], clear ? 0.0 : 0.2 * first[n], 1e-6) << n;

        // Either way a new input sees the new response.
        auto next = impulse (4200);
        auto nextRight = impulse (4200);
        processInCalls (*engine, next, nextRight, { 128 });
        expectMatches (next, directForm (second, 4096, impulse (4200)), 1e-6, "left");
    }
}

TEST (ZeroLatencyConvolver, RecoversFromNonFiniteInput)
{
    const auto h = randomResponse (22u);

    for (const auto mode : modes)
    {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (::testing::Message() << mode.length << " " << bad);
            auto engine = makeEngine (mode.lowRate, h, h);
            std::vector<float> left (3 * (size_t) mode.length, 0.0f), right (left.size(), 0.0f);
            left[10] = bad;
            processInCalls (*engine, left, right, { 256 });

            EXPECT_FALSE (std::isfinite (left[10]));
            // Within two response lengths every ring has flushed it.
            for (size_t n = 2 * (size_t) mode.length; n < left.size(); ++n)
                ASSERT_EQ (left[n], 0.0f) << n;

            auto next = impulse ((size_t) mode.length);
            auto nextRight = impulse ((size_t) mode.length);
            processInCalls (*engine, next, nextRight, { 256 });
            expectMatches (next, directForm (h, mode.length, impulse ((size_t) mode.length)), 1e-6, "left");
        }
    }
}

TEST (ZeroLatencyConvolver, AudioThreadNeverWaitsForTheBuilder)
{
    const auto h = randomResponse (23u);
    auto engine = makeEngine (true, h, h);
    engine->processStereo (nullptr, nullptr, 0);   // adopts h

    // The builder is stopped halfway through staging, with other taps already written
    // and transformed. The audio side keeps playing the response it has.
    std::promise<void> resume;
    std::promise<void> paused;
    std::thread builder ([&]
    {
        engine->beginStaging();
        writeStaged (*engine, randomResponse (24u), randomResponse (25u));
        engine->stageSegments();
        paused.set_value();
        resume.get_future().wait();
        engine->endStaging (false);
    });

    bool resumed = false;
    ThreadGuard guard { builder, [&] { if (! std::exchange (resumed, true)) resume.set_value(); } };
    paused.get_future().wait();

    // Every call (not just the first) must return while the builder sits in its staging.
    for (int round = 0; round < 20; ++round)
    {
        auto left = impulse (4096);
        auto right = impulse (4096);
        processInCalls (*engine, left, right, { 512 });
        ASSERT_NEAR (left[100], 0.2 * h[100], 1e-6);
        ASSERT_NEAR (right[4000], 0.2 * h[4000], 1e-6);
    }

    EXPECT_EQ (engine->getStagedState(), ZeroLatencyConvolver::StagedState::empty);
    guard.release();

    while (engine->getStagedState() != ZeroLatencyConvolver::StagedState::ready)
        std::this_thread::yield();

    // Once handed over, the next call adopts it.
    auto left = impulse (4096);
    auto right = impulse (4096);
    processInCalls (*engine, left, right, { 512 });
    expectMatches (left, directForm (randomResponse (24u), 4096, impulse (4096)), 1e-6, "left");
    expectMatches (right, directForm (randomResponse (25u), 4096, impulse (4096)), 1e-6, "right");
}

TEST (ZeroLatencyConvolver, ContinuousStagingNeverTearsAResponse)
{
    // Version v of the response is v times a fixed shape (another shape on the right).
    // Each audio call is one response long and starts with an impulse, so with a
    // whole response its output is exactly 0.2 * v * shape for a single v.
    constexpr int length = 4096;
    std::vector<double> shapeLeft ((size_t) maxTaps), shapeRight ((size_t) maxTaps);

    for (size_t k = 0; k < (size_t) length; ++k)
    {
        shapeLeft[k] = std::exp (-(double) k / 900.0) * (k % 2 == 0 ? 1.0 : -0.5);
        shapeRight[k] = std::exp (-(double) k / 1500.0) * (k % 3 == 0 ? -1.0 : 0.25);
    }

    auto engine = makeEngine (true, shapeLeft, shapeRight);   // version 1
    std::atomic<bool> stop { false };
    std::atomic<int> staged { 1 };

    std::thread builder ([&]
    {
        std::vector<double> left ((size_t) maxTaps), right ((size_t) maxTaps);

        for (int version = 2; ! stop.load(); ++version)
        {
            engine->beginStaging();
            auto* stagedLeft = engine->getStagedIr (0);
            auto* stagedRight = engine->getStagedIr (1);

            for (size_t k = 0; k < (size_t) maxTaps; ++k)
            {
                stagedLeft[k] = version * shapeLeft[k];
                stagedRight[k] = version * shapeRight[k];
            }

            engine->stageSegments();
            staged.store (version);
            // Half of the versions ask for the signal state to be cleared.
            engine->endStaging (version % 2 == 0);

            // Restaging at once withdraws what was just staged, so most rounds leave the
            // audio side a moment to adopt; the others race it for the ready response.
            if (version % 4 != 0)
                std::this_thread::sleep_for (std::chrono::microseconds (100 + 37 * (version % 5)));
        }
    });

    ThreadGuard guard { builder, [&] { stop.store (true); } };

    int lastVersion = 1;
    int distinctVersions = 1;

    for (int call = 0; call < 400 || distinctVersions < 20; ++call)
    {
        ASSERT_LT (call, 20000) << "the builder never got a response through";
        auto left = impulse ((size_t) length);
        auto right = impulse ((size_t) length);
        engine->processStereo (left.data(), right.data(), length);

        const auto version = (int) std::lround (left[0] / (0.2 * shapeLeft[0]));
        ASSERT_GE (version, lastVersion);
        ASSERT_LE (version, staged.load());

        for (size_t n = 0; n < (size_t) length; ++n)
        {
            ASSERT_NEAR (left[n], 0.2 * version * shapeLeft[n], 1e-6 * version) << "call " << call << " left " << n;
            ASSERT_NEAR (right[n], 0.2 * version * shapeRight[n], 1e-6 * version) << "call " << call << " right " << n;
        }

        distinctVersions += version != lastVersion ? 1 : 0;
        lastVersion = version;
    }
}
