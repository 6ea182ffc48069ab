#pragma once

#include <functional>

// Runs a task periodically on the message thread, for an owner that a host may
// destroy on any thread.
//
// juce::Timer alone cannot be stopped safely off the message thread: its timer
// thread lets go of its lock before it calls a timer back, so a stopTimer() on
// another thread may return while a callback is running or about to begin, and
// the owner is then freed under it. Here stop() waits for a task that is running
// and no task starts after it; the framework's timer object itself is freed on
// the message thread, after any call of it that had already begun.
class HousekeepingTimer
{
public:
    explicit HousekeepingTimer (std::function<void()> task);
    // Stops, as stop() does.
    ~HousekeepingTimer();

    HousekeepingTimer (const HousekeepingTimer&) = delete;
    HousekeepingTimer& operator= (const HousekeepingTimer&) = delete;

    void start (int intervalMs);

    // From any thread: once it returns the task is not running and never runs
    // again. Called from inside the task it cannot wait for it: it returns at
    // once, and only the later runs are prevented. Stopping twice does nothing.
    void stop();

    // For tests: a function that every tick calls first, before it looks at
    // whether its timer was stopped, to widen the window in which a host could
    // destroy the owner. It is given the timer the tick belongs to, which may be
    // gone by then: to compare, never to use. Null, the default, does nothing.
    using TickStartHook = void (*)(const HousekeepingTimer* timer);
    static void setTickStartHook (TickStartHook hook) noexcept;

private:
    class Ticker;
    Ticker* ticker;
};
