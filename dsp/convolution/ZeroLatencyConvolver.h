#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

#include <array>
#include <atomic>
#include <memory>

// Two-channel convolution with a long response and no added latency. Below
// 68000 Hz the response has 4096 taps: taps 0..63 are convolved directly in the
// time domain, 64..511 by a segment of block 64 and 512..4095 by a segment of
// block 512. At higher rates it has 8192 taps, split 0..127 / 128..1023 / 1024..8191.
// The output is 0.2 times the convolution, with no dry signal.
//
// New responses cross from the message thread to the audio thread through
// staging storage and a three-state flag:
//   builder:  beginStaging(), write getStagedIr (0 and 1), stageSegments(), endStaging (clear)
//   audio:    every processStereo / processMono call first adopts a ready response.
// The builder never writes storage that the audio thread reads, the audio thread
// never waits, and the builder waits at most for one adoption copy in beginStaging.
class ZeroLatencyConvolver
{
public:
    static constexpr int maxIrLengthTaps = 8192;
    static constexpr int lowRateIrLengthTaps = 4096;
    static constexpr int lowRateHeadTaps = 64;
    static constexpr int highRateHeadTaps = 128;
    static constexpr double lowRateLimitHz = 68000.0;
    static constexpr double outputGain = 0.2;

    enum class StagedState { empty, ready, adopting };

    // Allocates the buffers of the given mode and clears them; the engine starts
    // with an all-zero response.
    explicit ZeroLatencyConvolver (bool lowRate = true);
    ~ZeroLatencyConvolver();

    ZeroLatencyConvolver (const ZeroLatencyConvolver&) = delete;
    ZeroLatencyConvolver& operator= (const ZeroLatencyConvolver&) = delete;

    // True below 68000 Hz. The first switch to a mode allocates its segments, which
    // are kept from then on. Does not restage: the owner rebuilds before audio runs.
    void setLowRateMode (bool shouldUseLowRate);
    bool isLowRateMode() const noexcept { return lowRateMode; }

    // The taps that the current mode uses.
    int getIrLength() const noexcept { return lowRateMode ? lowRateIrLengthTaps : maxIrLengthTaps; }

    // These three touch active storage: only while the audio thread is not processing.
    void clearState() noexcept;     // zeroes the direct head's input rings
    void clearIr() noexcept;        // zeroes the staged and the active response, nothing staged
    void resetSegments() noexcept;  // resets every allocated segment

    //==============================================================================
    // Builder side (message thread).

    // Withdraws a response that is staged but not yet adopted, or waits while the
    // audio thread is copying one. Staging storage is the builder's until endStaging.
    void beginStaging() noexcept;

    // The staged response of channel 0 (left) or 1 (right): maxIrLengthTaps taps.
    double* getStagedIr (int channel) noexcept { return channels[(std::size_t) (channel != 0 ? 1 : 0)].stagedIr.data(); }
    const double* getStagedIr (int channel) const noexcept { return channels[(std::size_t) (channel != 0 ? 1 : 0)].stagedIr.data(); }

    // A staged response with any tap that is not finite would play NaN for good:
    // it is replaced by silence on both channels. Returns whether that happened.
    bool silenceStagedIrIfNotFinite() noexcept;

    // Transforms the staged responses into the current mode's segments.
    void stageSegments() noexcept;

    // Hands the staged response over; `clear` asks the adoption to clear the signal state.
    void endStaging (bool clear) noexcept;

    StagedState getStagedState() const noexcept { return stagedState.load (std::memory_order_acquire); }

    // Whether the kernels may use AVX2 with FMA (when the processor has them; the
    // default). For tests and diagnostics; not while the audio thread runs.
    void useWideVectors (bool shouldUse) noexcept;

    //==============================================================================
    // Audio side.

    // Adopts a ready response, if there is one; never waits.
    void swapStagedIr() noexcept;

    // `left` and `right` may be the same buffer: each channel reads its input before
    // either is written, and the buffer ends up with the right channel's output.
    void processStereo (float* left, float* right, int count) noexcept;

    // The left channel's response and state only; the right channel's state stays as it is.
    void processMono (float* samples, int count) noexcept;

private:
    // Samples are processed in chunks of up to this many: the direct head runs over a
    // whole chunk at once, and each segment copies runs in and out.
    static constexpr int chunkSamples = 256;

    // The two segments behind a mode's direct head (taps head..8 head - 1 and
    // 8 head..64 head - 1): about 0.5 MB per channel at low rates, 1 MB at high.
    template <int headTaps>
    struct Segments
    {
        PartitionedConvolver<headTaps> first;
        PartitionedConvolver<8 * headTaps> second;
    };

    struct Channel
    {
        Channel();

        AlignedBuffer stagedIr, activeIr;

        // The direct head's input rings, indexed by historyIndex modulo their size.
        std::array<double, lowRateHeadTaps> historyLow {};
        std::array<double, highRateHeadTaps> historyHigh {};

        // Null until the mode is first used: most sessions never run the other.
        std::unique_ptr<Segments<lowRateHeadTaps>> low;
        std::unique_ptr<Segments<highRateHeadTaps>> high;
    };

    // Calls f on every allocated segment of the channel.
    template <typename Function>
    static void forEachSegment (Channel& channel, Function&& f);

    // Allocates and resets the current mode's segments where they are missing.
    void allocateSegments();

    template <bool lowRate>
    void processSamples (float* left, float* right, int count) noexcept;

    template <bool lowRate>
    void processChunk (Channel& channel, const float* in, float* out, int count) noexcept;

    std::array<Channel, 2> channels;
    int historyIndex = 0;
    bool lowRateMode = true;

    std::atomic<StagedState> stagedState { StagedState::empty };
    bool clearOnAdopt = false;

    // Whether the kernels run on AVX2 with FMA; asked at construction. Segments
    // allocated later follow the last useWideVectors request.
    bool wideVectors;
    bool wideVectorsAllowed = true;

    // Scratch of processChunk: the chunk after the ring's older inputs (with room for
    // the head's last pass of eight) and the two segments' outputs; and the right
    // channel's input when it shares the left channel's buffer.
    std::array<double, highRateHeadTaps - 1 + chunkSamples + 8> headTimeline {};
    std::array<double, chunkSamples> firstSegmentOutput {}, secondSegmentOutput {};
    std::array<float, chunkSamples> sharedInput {};
};
