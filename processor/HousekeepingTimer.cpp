#include "processor/HousekeepingTimer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
std::atomic<HousekeepingTimer::TickStartHook> tickStartHook { nullptr };
}

// The framework's timer, and the guard that keeps its task from running on a
// stopped timer. It may outlive its HousekeepingTimer for a moment (see stop()).
class HousekeepingTimer::Ticker final : public juce::Timer
{
public:
    Ticker (const HousekeepingTimer& ownerTimer, std::function<void()> taskToRun)
        : owner (&ownerTimer), task (std::move (taskToRun))
    {
    }

    // Stops the framework's calls and every later run, and waits for a running
    // task unless it runs on this thread. True when called from inside the task.
    bool halt()
    {
        stopTimer();
        std::unique_lock lock (mutex);
        stopped = true;
        const bool insideTask = runningOn == std::this_thread::get_id();
        if (! insideTask)
        {
            idle.wait (lock, [this] { return runningOn == std::thread::id(); });
            // The owner's captures go now, on the thread that owns them.
            task = nullptr;
        }
        return insideTask;
    }

private:
    void timerCallback() override
    {
        if (const auto hook = tickStartHook.load())
            hook (owner);

        std::unique_lock lock (mutex);
        if (stopped)
            return;
        runningOn = std::this_thread::get_id();
        lock.unlock();

        // Marked idle again even if the task throws, or halt() would wait for
        // ever. Told under the lock: a waiter that returns may free the ticker.
        struct Done
        {
            Ticker& ticker;
            ~Done()
            {
                const std::scoped_lock doneLock (ticker.mutex);
                ticker.runningOn = {};
                ticker.idle.notify_all();
            }
        } done { *this };
        task();
    }

    const HousekeepingTimer* const owner;
    std::function<void()> task;
    std::mutex mutex;
    std::condition_variable idle;
    bool stopped = false;
    std::thread::id runningOn;
};

//==============================================================================
HousekeepingTimer::HousekeepingTimer (std::function<void()> task)
    : ticker (new Ticker (*this, std::move (task)))
{
}

HousekeepingTimer::~HousekeepingTimer()
{
    stop();
}

void HousekeepingTimer::start (int intervalMs)
{
    if (ticker != nullptr)
        ticker->startTimer (intervalMs);
}

void HousekeepingTimer::stop()
{
    if (ticker == nullptr)
        return;

    const bool insideTask = ticker->halt();
    std::shared_ptr<Ticker> stoppedTicker (std::exchange (ticker, nullptr));

    // The framework's timer thread calls a timer only on the message thread. On
    // that thread, outside the task, no such call is under way: the ticker goes
    // now. Anywhere else a call may have begun that has not reached the guard
    // yet; a message posted now is handled after that call has returned.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || (messages->isThisTheMessageThread() && ! insideTask))
        return;

    // Freed when the message has been handled, or dropped with the queue.
    if (! juce::MessageManager::callAsync ([stoppedTicker] {}))
    {
        // The message loop is shutting down and its last call may still be
        // running: a stopped ticker is kept rather than freed under it.
        static_cast<void> (new std::shared_ptr<Ticker> (std::move (stoppedTicker)));
    }
}

void HousekeepingTimer::setTickStartHook (TickStartHook hook) noexcept
{
    tickStartHook.store (hook);
}
