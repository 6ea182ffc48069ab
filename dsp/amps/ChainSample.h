#pragma once

#include "dsp/filters/OnePole.h"

#include <array>
#include <cstddef>

// One sample of an amplifier chain for every channel it runs: one value in mono,
// two in stereo. A model writes its chain once over this type; each stage then
// takes the mono or the stereo path of its filter, so the stereo path shares one
// glide step between the channels and calls no virtual operation.
template <int numChannels>
struct ChainSample
{
    static_assert (numChannels == 1 || numChannels == 2);
    static constexpr std::size_t size = static_cast<std::size_t> (numChannels);
    static constexpr bool stereo = numChannels == 2;

    double& operator[] (std::size_t channel) noexcept { return value[channel]; }
    double operator[] (std::size_t channel) const noexcept { return value[channel]; }

    friend ChainSample operator- (ChainSample a, const ChainSample& b) noexcept
    {
        for (std::size_t c = 0; c < size; ++c)
            a.value[c] -= b.value[c];
        return a;
    }

    friend ChainSample operator* (ChainSample a, double gain) noexcept
    {
        for (std::size_t c = 0; c < size; ++c)
            a.value[c] *= gain;
        return a;
    }

    friend ChainSample operator* (double gain, ChainSample a) noexcept
    {
        for (std::size_t c = 0; c < size; ++c)
            a.value[c] = gain * a.value[c];
        return a;
    }

    void highpass (OnePole& onePole) noexcept
    {
        if constexpr (stereo)
            onePole.processStereoHighpass (&value[0], &value[1]);
        else
            onePole.processHighpass (&value[0]);
    }

    void lowpass (OnePole& onePole) noexcept
    {
        if constexpr (stereo)
            onePole.processStereoLowpass (&value[0], &value[1]);
        else
            onePole.processLowpass (&value[0]);
    }

    // An s-to-z stage: its non-virtual two-channel form in stereo, its
    // single-channel process in mono (called on the member itself, so directly).
    template <typename Stage>
    void filter (Stage& stage) noexcept
    {
        if constexpr (stereo)
            stage.processStereo (&value[0], &value[1]);
        else
            stage.Stage::process (&value[0]);
    }

    std::array<double, size> value {};
};

using MonoSample = ChainSample<1>;
using StereoSample = ChainSample<2>;
