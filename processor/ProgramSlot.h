#pragma once

#include "processor/ParamIndex.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// One A/B setting of a program. The values are read by host threads while the
// message thread writes them, so they are atomic; the path is message-thread only.
struct ProgramChannel
{
    std::array<std::atomic<float>, numParameters> value {};
    juce::String irPath;

    void copyFrom (const ProgramChannel& other)
    {
        for (int i = 0; i < numParameters; ++i)
            value[(size_t) i].store (other.value[(size_t) i].load());
        irPath = other.irPath;
    }
};

// One host program: two channels and the preset name shown for each.
struct ProgramSlot
{
    static constexpr int numChannels = 2;

    std::atomic<int> activeChannel { 0 };
    std::array<juce::String, numChannels> presetName;
    std::array<ProgramChannel, numChannels> channel;

    ProgramChannel& active() noexcept { return channel[(size_t) (activeChannel.load() == 1 ? 1 : 0)]; }
    const ProgramChannel& active() const noexcept { return channel[(size_t) (activeChannel.load() == 1 ? 1 : 0)]; }
};
