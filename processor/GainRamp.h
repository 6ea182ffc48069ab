#pragma once

#include <atomic>
#include <cstdint>

// A linear gain glide that reaches its target after `length` samples.
struct GainRamp
{
    std::int16_t counter = 0;
    std::int16_t length = 2048;
    float step = 0.0f;
    float gain = 0.0f;
    std::atomic<bool> restartPending { false };

    void setLength (int samples) noexcept
    {
        length = static_cast<std::int16_t> (samples);
        counter = length;
    }

    // Jumps to the gain without gliding.
    void jumpTo (float target) noexcept
    {
        gain = target;
        counter = length;
        step = 0.0f;
        restartPending.store (false);
    }

    // Starts a glide toward the target when one was requested since the last block.
    void restartIfPending (float target) noexcept
    {
        if (restartPending.exchange (false))
        {
            counter = 0;
            step = (target - gain) / static_cast<float> (length);
        }
    }

    float next() noexcept
    {
        if (counter < length)
        {
            ++counter;
            gain += step;
        }
        return gain;
    }
};
