/*
 * Convolves one or two channels with a response at no added latency: each output is a direct dot
 * product of the newest samples with the response's first taps, plus two PartitionedConvolver
 * segments for the later taps, the pair chosen by lowRateMode. A new response passes from the
 * message thread to the audio thread through stagedState. The builder calls beginStaging, then
 * stageSegments on the stagedIr each channel holds, then endStaging. processStereo or processMono
 * adopts it at its next call through swapStagedIr.
 */
#include "dsp/cabinet/ZeroLatencyConvolver.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
    // The direct head as four partial sums over consecutive quarters of its taps,
    // so the additions form four independent chains.
    template <int headTaps>
    inline double directHead (const double* taps, const double* newestFirst) noexcept
    {
        // headTaps must be a multiple of four, since only 4 × quarter taps are summed: 64 taps
        // give four sums of 16 products.
        constexpr int quarter = headTaps / 4;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;

        for (int k = 0; k < quarter; ++k)
        {
            s0 += taps[k] * newestFirst[k];
            s1 += taps[quarter + k] * newestFirst[quarter + k];
            s2 += taps[2 * quarter + k] * newestFirst[2 * quarter + k];
            s3 += taps[3 * quarter + k] * newestFirst[3 * quarter + k];
        }

        return s0 + s1 + s2 + s3;
    }
}

ZeroLatencyConvolver::Channel::Channel()
    : stagedIr ((std::size_t) maxIrLengthTaps), activeIr ((std::size_t) maxIrLengthTaps)
{
}

ZeroLatencyConvolver::ZeroLatencyConvolver()
{
    // The segments need a reset before first use; clearIr then leaves stagedState empty, so
    // nothing is adopted until a response is staged.
    resetSegments();
    clearIr();
    clearState();
}

void ZeroLatencyConvolver::clearState() noexcept
{
    for (auto& channel : channels)
    {
        channel.historyLow.fill (0.0);
        channel.historyHigh.fill (0.0);
    }

    historyIndex = 0;
}

void ZeroLatencyConvolver::clearIr() noexcept
{
    for (auto& channel : channels)
    {
        std::fill (channel.stagedIr.begin(), channel.stagedIr.end(), 0.0);
        std::fill (channel.activeIr.begin(), channel.activeIr.end(), 0.0);
    }

    // Any response staged but not yet adopted is dropped; the segments' spectra are left as they
    // are.
    stagedState.store (StagedState::empty, std::memory_order_release);
}

void ZeroLatencyConvolver::resetSegments() noexcept
{
    for (auto& channel : channels)
    {
        channel.segment64.reset();
        channel.segment512.reset();
        channel.segment128.reset();
        channel.segment1024.reset();
    }
}

//==============================================================================
void ZeroLatencyConvolver::beginStaging() noexcept
{
    // Returns only with stagedState empty, so the caller may then write the staged arrays without
    // the audio thread reading them. A ready response is withdrawn, and an adoption in progress is
    // waited out, yielding for 100 attempts and then sleeping 50 microseconds at a time.
    for (int attempt = 0;; ++attempt)
    {
        auto state = stagedState.load (std::memory_order_acquire);

        if (state == StagedState::empty)
            return;

        if (state == StagedState::ready)
        {
            // Withdraw it, unless the audio thread has just begun adopting it.
            if (stagedState.compare_exchange_strong (state, StagedState::empty,
                                                     std::memory_order_acq_rel, std::memory_order_acquire))
                return;

            continue;
        }

        // Adopting: the audio thread is copying, which takes a few microseconds.
        if (attempt < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}

void ZeroLatencyConvolver::stageSegments() noexcept
{
    for (auto& channel : channels)
    {
        const auto* ir = channel.stagedIr.data();

        if (lowRateMode)
        {
            // clearStaging comes first because setImpulseResponse copies only the first B
            // positions of each partition and relies on the rest being zero.
            channel.segment64.clearStaging();
            channel.segment64.setImpulseResponse (ir);
            channel.segment512.clearStaging();
            channel.segment512.setImpulseResponse (ir);
        }
        else
        {
            channel.segment128.clearStaging();
            channel.segment128.setImpulseResponse (ir);
            channel.segment1024.clearStaging();
            channel.segment1024.setImpulseResponse (ir);
        }
    }
}

void ZeroLatencyConvolver::endStaging (bool clear) noexcept
{
    // Read by the audio thread only after it has seen ready.
    clearOnAdopt = clear;
    stagedState.store (StagedState::ready, std::memory_order_release);
}

//==============================================================================
void ZeroLatencyConvolver::swapStagedIr() noexcept
{
    // Never waits: unless ready was published and not withdrawn, nothing changes, and the adopting
    // state keeps beginStaging off the staged arrays during the copy.
    auto expected = StagedState::ready;

    if (! stagedState.compare_exchange_strong (expected, StagedState::adopting,
                                               std::memory_order_acq_rel, std::memory_order_acquire))
        return;

    for (auto& channel : channels)
    {
        std::copy (channel.stagedIr.begin(), channel.stagedIr.end(), channel.activeIr.begin());

        if (lowRateMode)
        {
            channel.segment64.adoptStaged();
            channel.segment512.adoptStaged();
        }
        else
        {
            channel.segment128.adoptStaged();
            channel.segment1024.adoptStaged();
        }
    }

    // The old history and segment tails are dropped so they do not ring through the new response;
    // all four segments are cleared whatever the mode.
    if (clearOnAdopt)
    {
        clearState();

        for (auto& channel : channels)
        {
            channel.segment64.clearSignal();
            channel.segment512.clearSignal();
            channel.segment128.clearSignal();
            channel.segment1024.clearSignal();
        }
    }

    stagedState.store (StagedState::empty, std::memory_order_release);
}

template <bool lowRate>
double ZeroLatencyConvolver::processChannelSample (Channel& channel, double x) noexcept
{
    constexpr int headTaps = lowRate ? lowRateHeadTaps : highRateHeadTaps;
    auto& history = [&]() -> auto& {
        if constexpr (lowRate)
            return channel.historyLow;
        else
            return channel.historyHigh;
    }();

    // Newest first: the ring position runs backwards as historyIndex advances.
    const auto position = (std::size_t) (headTaps - 1 - historyIndex);
    history[position] = x;
    history[position + (std::size_t) headTaps] = x;

    double segments;

    if constexpr (lowRate)
        segments = channel.segment64.processSample (x) + channel.segment512.processSample (x);
    else
        segments = channel.segment128.processSample (x) + channel.segment1024.processSample (x);

    const auto head = directHead<headTaps> (channel.activeIr.data(), history.data() + position);

    return outputGain * (head + segments);
}

template <bool lowRate>
void ZeroLatencyConvolver::processSamples (float* left, float* right, int count) noexcept
{
    constexpr int headTaps = lowRate ? lowRateHeadTaps : highRateHeadTaps;

    for (int i = 0; i < count; ++i)
    {
        // Wrapping here, not after the increment, brings back into range the value headTaps left
        // by the last call or any value left by the other mode.
        historyIndex %= headTaps;

        left[i] = static_cast<float> (processChannelSample<lowRate> (channels[0], static_cast<double> (left[i])));

        // Both channels share historyIndex, which advances once per frame.
        if (right != nullptr)
            right[i] = static_cast<float> (processChannelSample<lowRate> (channels[1], static_cast<double> (right[i])));

        ++historyIndex;
    }
}

void ZeroLatencyConvolver::processStereo (float* left, float* right, int count) noexcept
{
    // Adoption comes before the argument check, so a staged response takes effect even on an empty
    // callback.
    swapStagedIr();

    if (count <= 0 || left == nullptr || right == nullptr)
        return;

    if (lowRateMode)
        processSamples<true> (left, right, count);
    else
        processSamples<false> (left, right, count);
}

void ZeroLatencyConvolver::processMono (float* samples, int count) noexcept
{
    swapStagedIr();

    if (count <= 0 || samples == nullptr)
        return;

    if (lowRateMode)
        processSamples<true> (samples, nullptr, count);
    else
        processSamples<false> (samples, nullptr, count);
}
