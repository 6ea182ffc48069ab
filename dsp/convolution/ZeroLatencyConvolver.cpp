/*
 * Convolves one or two channels with a response split into a direct head and two partitioned
 * segments, and hands new responses from a builder thread to the audio thread. The builder fills
 * staging storage, has the current mode's segments build their staged state, and sets an atomic
 * flag to ready. The audio thread's next process call claims the flag, copies the staged taps into
 * active storage and has the segments adopt theirs. Each process call splits the buffer into
 * chunks. For each chunk and channel, processChunk puts the ring's older inputs before the chunk,
 * runs both segments over it, and adds their outputs to the head in HeadAndOutput. Both channels
 * share historyIndex, which advances once per chunk after both have run.
 */
#include "dsp/convolution/ZeroLatencyConvolver.h"

#include "dsp/convolution/SimdSupport.h"

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <chrono>
#include <thread>

namespace
{
    // The direct head and the output: samples[i] = 0.2 * (head[i] + (first[i] + second[i])),
    // with head[i] = sum of taps[k] * timeline[i + H - 1 - k], where timeline holds the
    // H - 1 inputs before the first sample's own, oldest first, and has room for up
    // to eight samples past `count`.
    // Each head is four partial sums over consecutive quarters of the taps, each summed
    // in tap order. A pass computes two vectors of outputs side by side with the four
    // quarters interleaved: eight independent sums keep the multiply-add units busy,
    // every tap is loaded once per pass and no sum needs a horizontal reduction.
    template <int headTaps>
    struct HeadAndOutput
    {
        // Example: headTaps 64 on Double4 gives quarter 16 and eight outputs per pass, so a
        // 256-sample chunk takes 32 passes, each loading all 64 taps once. On Double2 a pass gives
        // four outputs and the chunk takes 64 passes. A short last pass reads past count, into the
        // timeline's spare room.
        template <typename Vector>
        [[gnu::always_inline]] static void apply (const double* taps, const double* timeline, const double* first,
                                                  const double* second, float* samples, int count) noexcept
        {
            constexpr int quarter = headTaps / 4;
            constexpr int width = SimdSupport::width<Vector>;
            constexpr int outputsPerPass = 2 * width;

            for (int start = 0; start < count; start += outputsPerPass)
            {
                // window points at the timeline entry for output start's own input. Tap t reads
                // window - t, so tap 0 meets the newest sample and tap headTaps - 1 the oldest.
                const auto* window = timeline + start + headTaps - 1;
                Vector sums[4][2] {};

                for (int k = 0; k < quarter; ++k)
                {
                    for (int q = 0; q < 4; ++q)
                    {
                        const auto tap = taps[q * quarter + k];
                        const auto* x = window - q * quarter - k;
                        Vector low, high;
                        SimdSupport::load (low, x);
                        SimdSupport::load (high, x + width);
                        sums[q][0] += tap * low;
                        sums[q][1] += tap * high;
                    }
                }

                double head[(std::size_t) outputsPerPass];

                for (int v = 0; v < 2; ++v)
                {
                    // The quarters are paired before the final sum, which fixes the order of the
                    // additions for each lane.
                    const Vector total = (sums[0][v] + sums[1][v]) + (sums[2][v] + sums[3][v]);
                    SimdSupport::store (head + width * v, total);
                }

                // A short last pass keeps only its real outputs: count 13 with eight per pass
                // stores 8, then 5.
                const int valid = std::min (outputsPerPass, count - start);

                for (int j = 0; j < valid; ++j)
                {
                    const auto i = start + j;
                    // The two segment outputs are added first, then the head; the sum is scaled by
                    // outputGain and narrowed to float.
                    samples[i] = static_cast<float> (ZeroLatencyConvolver::outputGain * (head[j] + (first[i] + second[i])));
                }
            }
        }
    };
}

ZeroLatencyConvolver::Channel::Channel()
    : stagedIr ((std::size_t) maxIrLengthTaps), activeIr ((std::size_t) maxIrLengthTaps)
{
}

// wideVectors is fixed here from the processor. The constructor then allocates only the starting
// mode's segments and clears the responses and the head's rings.
ZeroLatencyConvolver::ZeroLatencyConvolver (bool lowRate)
    : lowRateMode (lowRate), wideVectors (SimdSupport::hasAvx2AndFma())
{
    allocateSegments();
    clearIr();
    clearState();
}

ZeroLatencyConvolver::~ZeroLatencyConvolver() = default;

template <typename Function>
void ZeroLatencyConvolver::forEachSegment (Channel& channel, Function&& f)
{
    // Only allocated segments are visited, so this works before and after the other mode has been
    // used.
    if (channel.low != nullptr)
    {
        f (channel.low->first);
        f (channel.low->second);
    }

    if (channel.high != nullptr)
    {
        f (channel.high->first);
        f (channel.high->second);
    }
}

void ZeroLatencyConvolver::allocateSegments()
{
    const auto allocate = [this] (auto& segments)
    {
        // A mode's segments are made once and kept, so returning to that mode does not allocate
        // again.
        if (segments != nullptr)
            return;

        segments = std::make_unique<typename std::decay_t<decltype (segments)>::element_type>();
        segments->first.reset();
        segments->second.reset();

        // The last useWideVectors (false) request is also applied to segments created after it.
        if (! wideVectorsAllowed)
        {
            segments->first.useWideVectors (false);
            segments->second.useWideVectors (false);
        }
    };

    for (auto& channel : channels)
    {
        if (lowRateMode)
            allocate (channel.low);
        else
            allocate (channel.high);
    }
}

void ZeroLatencyConvolver::setLowRateMode (bool shouldUseLowRate)
{
    // Allocation happens here, off the audio thread. The new mode's segments are not restaged.
    lowRateMode = shouldUseLowRate;
    allocateSegments();
}

void ZeroLatencyConvolver::useWideVectors (bool shouldUse) noexcept
{
    // The kernel flag also requires processor support. The raw request is passed to existing
    // segments and kept in wideVectorsAllowed for segments allocated later.
    wideVectors = shouldUse && SimdSupport::hasAvx2AndFma();
    wideVectorsAllowed = shouldUse;

    for (auto& channel : channels)
        forEachSegment (channel, [shouldUse] (auto& segment) { segment.useWideVectors (shouldUse); });
}

void ZeroLatencyConvolver::clearState() noexcept
{
    for (auto& channel : channels)
    {
        channel.historyLow.fill (0.0);
        channel.historyHigh.fill (0.0);
    }

    // historyIndex indexes both channels' rings, so it is reset together with them.
    historyIndex = 0;
}

void ZeroLatencyConvolver::clearIr() noexcept
{
    for (auto& channel : channels)
    {
        channel.stagedIr.clear();
        channel.activeIr.clear();
    }

    // The release store publishes the cleared storage, and any response that was ready is dropped.
    stagedState.store (StagedState::empty, std::memory_order_release);
}

void ZeroLatencyConvolver::resetSegments() noexcept
{
    for (auto& channel : channels)
        forEachSegment (channel, [] (auto& segment) { segment.reset(); });
}

//==============================================================================
void ZeroLatencyConvolver::beginStaging() noexcept
{
    // Each pass has three outcomes. If nothing is staged, it returns. A ready response is
    // withdrawn by setting the flag to empty; if the audio thread wins that race, the loop then
    // sees adopting. While adopting, it yields for the first 100 tries, then sleeps 50 µs per try
    // until the flag becomes empty.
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

            // A failed exchange means the flag has changed, so it is read again at once without
            // waiting.
            continue;
        }

        // Adopting: the audio thread is copying, which takes a few microseconds.
        if (attempt < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}

bool ZeroLatencyConvolver::silenceStagedIrIfNotFinite() noexcept
{
    const auto finite = [] (double tap) { return std::isfinite (tap); };
    // Every staged tap of both channels is checked, including taps past the current mode's length.
    // One non-finite tap in either channel silences both.
    if (std::all_of (channels[0].stagedIr.begin(), channels[0].stagedIr.end(), finite)
        && std::all_of (channels[1].stagedIr.begin(), channels[1].stagedIr.end(), finite))
        return false;

    for (auto& channel : channels)
        std::fill (channel.stagedIr.begin(), channel.stagedIr.end(), 0.0);
    return true;
}

void ZeroLatencyConvolver::stageSegments() noexcept
{
    for (auto& channel : channels)
    {
        const auto* ir = channel.stagedIr.data();

        const auto build = [ir] (auto& segments)
        {
            segments.first.clearStaging();
            segments.first.setImpulseResponse (ir);
            segments.second.clearStaging();
            segments.second.setImpulseResponse (ir);
        };

        // Only the current mode's segments are built. They exist because the constructor and
        // setLowRateMode allocate the current mode.
        if (lowRateMode)
            build (*channel.low);
        else
            build (*channel.high);
    }
}

void ZeroLatencyConvolver::endStaging (bool clear) noexcept
{
    // Read by the audio thread only after it has seen ready.
    clearOnAdopt = clear;
    // The release store makes clearOnAdopt and all staged writes visible to the acquiring exchange
    // in swapStagedIr.
    stagedState.store (StagedState::ready, std::memory_order_release);
}

//==============================================================================
void ZeroLatencyConvolver::swapStagedIr() noexcept
{
    // Claiming ready as adopting stops beginStaging from withdrawing the response mid-copy. In any
    // other state the call returns at once, so the audio thread never waits.
    auto expected = StagedState::ready;

    if (! stagedState.compare_exchange_strong (expected, StagedState::adopting,
                                               std::memory_order_acq_rel, std::memory_order_acquire))
        return;

    for (auto& channel : channels)
    {
        // The staged taps are copied, not swapped, so staging storage still holds the last
        // response afterwards.
        std::copy (channel.stagedIr.begin(), channel.stagedIr.end(), channel.activeIr.begin());

        const auto adopt = [] (auto& segments)
        {
            segments.first.adoptStaged();
            segments.second.adoptStaged();
        };

        if (lowRateMode)
            adopt (*channel.low);
        else
            adopt (*channel.high);
    }

    if (clearOnAdopt)
    {
        // The clearing happens while the flag is still adopting, so the rings and segment signals
        // restart together with the new response.
        clearState();

        for (auto& channel : channels)
            forEachSegment (channel, [] (auto& segment) { segment.clearSignal(); });
    }

    // Releasing empty publishes the adoption and lets a waiting beginStaging go on.
    stagedState.store (StagedState::empty, std::memory_order_release);
}

template <bool lowRate>
void ZeroLatencyConvolver::processChunk (Channel& channel, const float* in, float* out, int count) noexcept
{
    constexpr int headTaps = lowRate ? lowRateHeadTaps : highRateHeadTaps;
    // The mask works because both head lengths are powers of two. With headTaps 64, historyIndex 0
    // and k 1, (0 - 1) & 63 gives 63, the slot the previous chunk wrote last.
    constexpr int ringMask = headTaps - 1;
    auto& ring = [&]() -> auto& {
        if constexpr (lowRate)
            return channel.historyLow;
        else
            return channel.historyHigh;
    }();

    // The ring's headTaps - 1 older inputs, oldest first, then the chunk itself.
    auto* timeline = headTimeline.data();
    auto* x = timeline + headTaps - 1;

    // Copying the ring out gives the head and both segments one contiguous run. It also lets out
    // alias in, because the whole input is read before anything is written.
    for (int k = 1; k < headTaps; ++k)
        x[-k] = ring[(std::size_t) ((historyIndex - k) & ringMask)];

    for (int i = 0; i < count; ++i)
        x[i] = static_cast<double> (in[i]);

    auto* first = firstSegmentOutput.data();
    auto* second = secondSegmentOutput.data();

    auto& segments = [&]() -> auto& {
        if constexpr (lowRate)
            return *channel.low;
        else
            return *channel.high;
    }();
    // Each segment reads the chunk from x and writes count samples of its own output.
    segments.first.process (x, first, count);
    segments.second.process (x, second, count);

    SimdSupport::run<HeadAndOutput<headTaps>> (wideVectors, static_cast<const double*> (channel.activeIr.data()),
                                               static_cast<const double*> (timeline), static_cast<const double*> (first),
                                               static_cast<const double*> (second), out, count);

    // The chunk goes into the ring only after the head has used the old contents. With 256 samples
    // and 64 slots, later samples overwrite earlier ones, so the ring ends up holding the chunk's
    // last 64 inputs. historyIndex is left for processSamples to advance, so the second channel
    // uses the same slots.
    for (int i = 0; i < count; ++i)
        ring[(std::size_t) ((historyIndex + i) & ringMask)] = x[i];
}

template <bool lowRate>
void ZeroLatencyConvolver::processSamples (float* left, float* right, int count) noexcept
{
    constexpr int headTaps = lowRate ? lowRateHeadTaps : highRateHeadTaps;

    for (int start = 0; start < count; start += chunkSamples)
    {
        const int chunk = std::min (chunkSamples, count - start);
        // The reduction keeps historyIndex in 0..headTaps - 1 before each chunk, so adding chunk
        // lengths cannot make it grow without bound.
        historyIndex %= headTaps;

        // The right input, kept aside when the left output is about to overwrite it.
        const float* rightInput = nullptr;

        // With stereo on a single buffer, the left pass overwrites the shared input, so the right
        // channel's input is saved first. The buffer then ends up holding the right output.
        if (right == left)
        {
            std::copy (left + start, left + start + chunk, sharedInput.begin());
            rightInput = sharedInput.data();
        }
        else if (right != nullptr)
        {
            rightInput = right + start;
        }

        processChunk<lowRate> (channels[0], left + start, left + start, chunk);

        // Mono passes null for right, so only channel 0 runs; the shared historyIndex still
        // advances.
        if (rightInput != nullptr)
            processChunk<lowRate> (channels[1], rightInput, right + start, chunk);

        historyIndex += chunk;
    }
}

void ZeroLatencyConvolver::processStereo (float* left, float* right, int count) noexcept
{
    // Adoption comes before the argument checks, so even an empty or null call takes a ready
    // response.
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
