// The periodic housekeeping on the message thread, on one thread; the stops
// from other threads are in ThreadingTest.cpp.

#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/HousekeepingTimer.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Runs the message loop until the condition holds, for at most ten seconds.
bool dispatchUntil (const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}
} // namespace

// The task runs again and again, each time on the message thread.
TEST (HousekeepingTimer, RunsItsTaskOnTheMessageThread)
{
    std::vector<bool> onMessageThread;
    HousekeepingTimer timer ([&] { onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); });
    timer.start (5);
    ASSERT_TRUE (dispatchUntil ([&] { return onMessageThread.size() >= 3; }));
    timer.stop();
    for (bool b : onMessageThread)
        EXPECT_TRUE (b);
}

// A task that stops its own timer cannot wait for itself: the stop returns at
// once, the task finishes, and it never runs again, though the framework's timer
// would have been due many times.
TEST (HousekeepingTimer, StoppedFromInsideItsTask)
{
    int runs = 0;
    bool stopReturned = false;
    std::unique_ptr<HousekeepingTimer> timer;
    timer = std::make_unique<HousekeepingTimer> ([&]
    {
        ++runs;
        timer->stop();
        stopReturned = true;
    });
    timer->start (1);
    ASSERT_TRUE (dispatchUntil ([&] { return stopReturned; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (runs, 1);
    timer.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Through the message loop alone, as a host without calls of its own leaves it:
// a cabinet change and a new response path are taken up by the timer.
TEST (HousekeepingTimer, TheProcessorsTimerRebuildsAndReloads)
{
    const WavTestFiles::TempWav response (WavTestFiles::floatWav ({ 1.0f, 0.5f, 0.25f }, 1, 44100));
    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    processor->prepareToPlay (44100.0, 256);

    processor->setParameter (ParamIndex::cabOn1, 1.0f);
    processor->setParameter (ParamIndex::micDistance1, 0.3f);
    processor->setIrPath (response.getPath());
    ASSERT_TRUE (processor->isCabinetDirty());
    EXPECT_TRUE (dispatchUntil ([&] { return ! processor->isCabinetDirty() && processor->getLoadedIrPath() == response.getPath(); }));
    EXPECT_TRUE (processor->isUserIrActive());
}
