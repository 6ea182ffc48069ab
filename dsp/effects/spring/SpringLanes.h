#pragma once

#include "dsp/effects/spring/SpringLowpassFilter.h"
#include "dsp/effects/spring/TrellEq.h"
#include "dsp/effects/spring/TrellLowDS.h"

#include <array>

// The spring's two dispersion stages of both channels as four lanes of one
// vector: [stage 1 left, stage 1 right, stage 2 left, stage 2 right] (the mono
// path runs the left ones), followed by the equaliser and the end low-pass on
// the two channels side by side. Each stage keeps its two loop lines
// interleaved, so that its taps serve both channels at once. Every lane does the arithmetic of
// one `TrellLowDS` channel in the same order, so the output equals theirs to
// the bit; only the order in which independent work is done changes.
//
// A block runs in chunks shorter than the shortest path through a feedback
// loop (the first inner tap), so that in a chunk the loop reads only what
// earlier chunks wrote. That lets each filter run through the whole chunk on
// its own and the allpass cascade work on all decimated samples of the chunk
// at once, a few sections at a time, instead of one long dependent chain per
// sample.
//
// The kernels use AVX2 (four lanes) where the processor has it and SSE2 (two)
// otherwise, chosen at construction; neither uses fused multiply-adds.
class SpringLanes
{
public:
    static constexpr int numLanes = 4;
    static constexpr int maxChunkSamples = 64;
    static constexpr int lineLength = TrellLowDS::lineLength;

    explicit SpringLanes (bool allowAvx2 = true) noexcept;

    // Takes the delays and coefficients of the configured stages and the end
    // low-pass's set; clears the loop lines and the decimation phase, as a
    // stage's own rate change does.
    void configure (const TrellLowDS& stage1, const TrellLowDS& stage2, const SpringLowpassFilter& lowpass) noexcept;
    void reset() noexcept;

    // The longest chunk the current delays allow.
    int getChunkLength() const noexcept { return chunkLength; }
    bool usesAvx2() const noexcept { return avx2; }

    // The stage inputs of a chunk, per sample in lane order (mono: lanes 0 and 2).
    double* inputs() noexcept { return input[0].data(); }

    // Runs the stages, the equaliser and the end low-pass over the first n
    // (at most getChunkLength()) inputs; wet holds the results per sample,
    // left and right (mono: one value per sample).
    void processStereo (int n, TrellEq& equaliser, double* wet) noexcept;
    void processMono (int n, TrellEq& equaliser, double* wet) noexcept;

private:
    static constexpr int lineMask = lineLength - 1;
    static constexpr int maxSections = 2 * TrellLowDS::maxStages;
    using Lanes = std::array<double, numLanes>;

    friend struct SpringLanesKernels;

    bool avx2 = false;

    // Settings, per lane where the stages differ.
    int chunkLength = 1;
    int decimation = 4;
    int commonSections = 0, extraSections = 0;
    bool extraOnStage2 = true;
    double allpassCoefficient = 0.0, feedback = 0.0, highPassGain = 1.0, highPassPole = 0.0;
    const double* downSampleSet = nullptr;
    const double* lowpassSet = nullptr;
    std::array<TrellLowDS::LoopTaps, 2> loopTaps {};

    // Signal state.
    int phaseCounter = 0;
    int loopWriteIndex = 0;
    alignas (32) Lanes delayed {}, noise {}, highPassInput {}, highPassOutput {};
    alignas (32) std::array<Lanes, 11> antiAliasX {}, antiImageX {};
    alignas (32) std::array<Lanes, 10> antiAliasY {}, antiImageY {};
    alignas (32) std::array<Lanes, maxSections> allpassStates {};
    alignas (16) std::array<std::array<double, 2>, 11> lowpassX {};
    alignas (16) std::array<std::array<double, 2>, 10> lowpassY {};
    std::array<TrellLowDS::RandomSource, 2> random {};
    // Per stage, position p of channel c at 2p + c.
    alignas (32) std::array<std::array<double, 2 * lineLength>, 2> loopLines {};

    // Chunk scratch.
    alignas (32) std::array<Lanes, maxChunkSamples> input {}, work {};
    std::array<int, maxChunkSamples> decimatedSamples {};
};
