#pragma once

#include "processor/ChangeFlags.h"
#include "processor/ParamIndex.h"

#include <array>
#include <atomic>

// The hand-over of parameter values between the threads that set them and the
// audio thread that applies them. The live value is the one last set; the
// previous value is the one the signal chain last applied. A value whose two
// entries differ (or that is NaN) is a change still to apply.
class ParameterState
{
public:
    // Live and previous values at their defaults, no flag raised, no request.
    ParameterState() noexcept;

    float live (int index) const noexcept { return liveValues[(size_t) index].load(); }
    float previous (int index) const noexcept { return previousValues[(size_t) index].load(); }
    void setLive (int index, float value) noexcept { liveValues[(size_t) index].store (value); }
    void setBoth (int index, float value) noexcept;

    bool isChanged (int index) const noexcept
    {
        // A comparison involving NaN is false, so NaN counts as changed.
        return ! (live (index) == previous (index));
    }

    // Marks the live value as applied.
    void applyPrevious (int index) noexcept { previousValues[(size_t) index].store (live (index)); }
    void applyPrevious (int first, int last) noexcept
    {
        for (int i = first; i <= last; ++i)
            applyPrevious (i);
    }

    // Applies a changed live value and hands it over; false when unchanged.
    bool takeChange (int index, float& value) noexcept;

    // The limiter switch requested from any thread, carried out by the audio
    // thread at the start of its next block; the last request wins.
    static constexpr int noLimiterRequest = -1;
    void requestLimiter (bool on) noexcept { limiterRequest.store (on ? 1 : 0, std::memory_order_release); }
    int takeLimiterRequest() noexcept { return limiterRequest.exchange (noLimiterRequest, std::memory_order_acquire); }
    void clearLimiterRequest() noexcept { limiterRequest.store (noLimiterRequest); }

    ChangeFlags flags;

private:
    std::array<std::atomic<float>, numParameters> liveValues {};
    std::array<std::atomic<float>, numParameters> previousValues {};
    std::atomic<int> limiterRequest { noLimiterRequest };
};
