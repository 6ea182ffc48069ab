// Wide vectors pass by value only into functions that are always inlined, so
// the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/spring/SpringLanes.h"

#include "dsp/convolution/SimdSupport.h"
#include "dsp/effects/spring/TenPoleLowpass.h"
#include "dsp/effects/spring/TrellHP.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The kernels are inlined into one generic and one AVX2 entry point each; the
// AVX2 target leaves out FMA, so no multiply-add is ever contracted.
struct SpringLanesKernels
{
    using Double2 = SimdSupport::Double2;
    using Double4 = SimdSupport::Double4;
    using Mask2 = std::int64_t __attribute__ ((vector_size (2 * sizeof (std::int64_t))));
    using Mask4 = std::int64_t __attribute__ ((vector_size (4 * sizeof (std::int64_t))));

    // The number of doubles in the vector: 4 for Double4, 2 for Double2.
    template <typename Vector>
    static constexpr int width = SimdSupport::width<Vector>;

    // Lanes set to -1 are selected by the vector ?: in cascadeTile and lanes set to 0 are not.
    template <typename Vector>
    using MaskFor = std::conditional_t<width<Vector> == 4, Mask4, Mask2>;

    // A row of lane storage into a vector: the mono path's two lanes are the
    // first channel of each stage, lanes 0 and 2. Rows of other sizes are copied.
    template <typename Vector, std::size_t size>
    [[gnu::always_inline]] static void load (Vector& v, const std::array<double, size>& row) noexcept
    {
        if constexpr (size == SpringLanes::numLanes && width<Vector> == 2)
            v = Vector { row[0], row[2] };
        else
            std::memcpy (&v, row.data(), sizeof (v));
    }

    template <typename Vector, std::size_t size>
    [[gnu::always_inline]] static void store (std::array<double, size>& row, const Vector& v) noexcept
    {
        // In the mono case lanes 1 and 3 of the row are left as they were.
        if constexpr (size == SpringLanes::numLanes && width<Vector> == 2)
        {
            row[0] = v[0];
            row[2] = v[1];
        }
        else
        {
            // Copies the vector's size, so the row must hold at least as many doubles as the
            // vector has lanes.
            std::memcpy (row.data(), &v, sizeof (v));
        }
    }

    template <typename Vector, std::size_t size>
    [[gnu::always_inline]] static void loadAll (Vector (&v)[size], const auto& rows) noexcept
    {
        for (std::size_t k = 0; k < size; ++k)
            load (v[k], rows[k]);
    }

    template <typename Vector, std::size_t size>
    [[gnu::always_inline]] static void storeAll (auto& rows, const Vector (&v)[size]) noexcept
    {
        for (std::size_t k = 0; k < size; ++k)
            store (rows[k], v[k]);
    }

    // Sections k..k+K-1 of the cascade over the m decimated samples of a chunk,
    // their states held in registers. Masked, only the lanes of the stage with
    // more sections change.
    template <int K, bool masked, typename Vector>
    [[gnu::always_inline]] static void cascadeTile (SpringLanes::Lanes* states, SpringLanes::Lanes* work,
                                                    const int* decimated, int m, double a, MaskFor<Vector> mask) noexcept
    {
        // K is fixed at compile time, so these section states can stay in registers for the whole
        // chunk.
        Vector w1[(std::size_t) K];
        for (int k = 0; k < K; ++k)
            load (w1[k], states[k]);

        for (int j = 0; j < m; ++j)
        {
            // Only the kept samples go through the cascade; the zeroed ones between them are
            // skipped.
            auto& sample = work[decimated[j]];
            Vector v;
            load (v, sample);
#pragma GCC unroll 16
            for (int k = 0; k < K; ++k)
            {
                if constexpr (masked)
                {
                    Vector out = v, state = w1[k];
                    TrellLowDS::allpassSection (out, state, a);
                    // Lanes whose mask is 0 keep both their input and their section state, so the
                    // stage with fewer sections passes the sample through unchanged.
                    v = mask ? out : v;
                    w1[k] = mask ? state : w1[k];
                }
                else
                {
                    TrellLowDS::allpassSection (v, w1[k], a);
                }
            }
            store (sample, v);
        }

        for (int k = 0; k < K; ++k)
            store (states[k], w1[k]);
    }

    template <bool masked, typename Vector>
    [[gnu::always_inline]] static void cascade (SpringLanes::Lanes* states, int sections, SpringLanes::Lanes* work,
                                                const int* decimated, int m, double a, MaskFor<Vector> mask) noexcept
    {
        constexpr int tile = 10;
        int k = 0;
        // Each tile runs over all m samples before the next tile starts. This matches the
        // per-sample order because a section depends only on its own state and on the outputs of
        // the sections before it. Example: 24 sections run as two tiles of 10, then four single
        // sections.
        for (; k + tile <= sections; k += tile)
            cascadeTile<tile, masked, Vector> (states + k, work, decimated, m, a, mask);
        for (; k < sections; ++k)
            cascadeTile<1, masked, Vector> (states + k, work, decimated, m, a, mask);
    }

    // Vector holds the stage lanes (four in stereo, two in mono), Pair the
    // channels after the stages, which is also what one stage holds.
    template <typename Vector, typename Pair>
    [[gnu::always_inline]] static void run (SpringLanes& s, int n, TrellEq& equaliser, double* wet) noexcept
    {
        constexpr int lanes = width<Vector>;
        constexpr int lineMask = SpringLanes::lineMask;
        // With four lanes, lane 3 is stage 1 (the second stage) and channel 1; with two lanes,
        // lane l is stage l and channel 0.
        constexpr auto stageOf = [] (int lane) { return lanes == 4 ? lane >> 1 : lane; };
        constexpr auto channelOf = [] (int lane) { return lanes == 4 ? lane & 1 : 0; };

        // High-pass, anti-alias filter and the loop, sample by sample; only the
        // loop's read feeds the next sample.
        Vector delayed, highPassInput, highPassOutput, v, out;
        load (delayed, s.delayed);
        load (highPassInput, s.highPassInput);
        load (highPassOutput, s.highPassOutput);
        Vector x[11], y[10];
        loadAll (x, s.antiAliasX);
        loadAll (y, s.antiAliasY);
        int phase = s.phaseCounter;
        int m = 0;

        // Local copies, which the stores into the lines cannot alias.
        const std::array<TrellLowDS::LoopTaps, 2> taps = s.loopTaps;
        std::array<TrellLowDS::RandomSource, 2> random = s.random;
        Pair noise[2];
        // s.noise holds stage 1 in lanes 0 and 1 and stage 2 in lanes 2 and 3. In mono a Pair is
        // one double, so only lanes 0 and 2 are copied.
        std::memcpy (&noise[0], &s.noise[0], sizeof (Pair));
        std::memcpy (&noise[1], &s.noise[2], sizeof (Pair));

        for (int i = 0; i < n; ++i)
        {
            load (v, s.input[(std::size_t) i]);
            // delayed holds the loop reads of the previous sample, which is the only link from one
            // sample to the next here.
            v = TrellLowDS::preDecimate (v, delayed, s.feedback, s.decimation);
            v = TrellHP::step (s.highPassGain, s.highPassPole, highPassInput, highPassOutput, v);
            v = TenPoleLowpass::step (s.downSampleSet, x, y, v);
            // Keeps one sample in each decimation and zeroes the rest. Example: with decimation 4
            // and a phase of 0 at the start, samples 0, 4 and 8 are kept and m ends at 3 for a
            // 12-sample chunk.
            if (phase == 0)
                s.decimatedSamples[(std::size_t) m++] = i;
            else
                v = Vector {};
            store (s.work[(std::size_t) i], v);
            // The phase is saved in s.phaseCounter, so the decimation grid carries on across
            // chunks.
            phase = (phase + 1) % s.decimation;

            // The reads at this position reach back at least innerDelay0 samples. Because a chunk
            // is no longer than that, they touch only values written by earlier chunks, even
            // though this chunk's outputs are written only in the second pass.
            const int w = (s.loopWriteIndex + i) & lineMask;
            const Pair read1 = TrellLowDS::runLoop (s.loopLines[0].data(), 2, w, taps[0], random[0], noise[0]);
            const Pair read2 = TrellLowDS::runLoop (s.loopLines[1].data(), 2, w, taps[1], random[1], noise[1]);
            if constexpr (lanes == 4)
                delayed = __builtin_shufflevector (read1, read2, 0, 1, 2, 3);
            else
                delayed = Vector { read1, read2 };
        }

        // Writes the running state back so the next chunk continues from it.
        s.random = random;
        std::memcpy (&s.noise[0], &noise[0], sizeof (Pair));
        std::memcpy (&s.noise[2], &noise[1], sizeof (Pair));
        store (s.delayed, delayed);
        store (s.highPassInput, highPassInput);
        store (s.highPassOutput, highPassOutput);
        storeAll (s.antiAliasX, x);
        storeAll (s.antiAliasY, y);
        s.phaseCounter = phase;

        // The cascade on the decimated samples.
        MaskFor<Vector> mask {};
        for (int l = 0; l < lanes; ++l)
            mask[l] = (stageOf (l) == 1) == s.extraOnStage2 ? -1 : 0;
        SpringLanes::Lanes* states = s.allpassStates.data();
        // The common sections run unmasked on every lane. The extra sections use the states that
        // follow them and change only the lanes of the longer stage.
        cascade<false, Vector> (states, s.commonSections, s.work.data(), s.decimatedSamples.data(), m,
                                s.allpassCoefficient, mask);
        cascade<true, Vector> (states + s.commonSections, s.extraSections, s.work.data(), s.decimatedSamples.data(), m,
                               s.allpassCoefficient, mask);

        // Anti-image filter into the loop lines, then the wet path.
        loadAll (x, s.antiImageX);
        // The anti-alias histories are already saved, so x and y are reused here for the
        // anti-image filter, which uses the same coefficient set.
        loadAll (y, s.antiImageY);
        Pair lowX[11], lowY[10];
        loadAll (lowX, s.lowpassX);
        loadAll (lowY, s.lowpassY);

        for (int i = 0; i < n; ++i)
        {
            load (v, s.work[(std::size_t) i]);
            out = TenPoleLowpass::step (s.downSampleSet, x, y, v);
            const auto w = (std::size_t) ((s.loopWriteIndex + i) & lineMask);
            // Scatters each lane to position 2w + channel of its stage's line.
            for (int l = 0; l < lanes; ++l)
                s.loopLines[(std::size_t) stageOf (l)][2 * w + (std::size_t) channelOf (l)] = out[l];

            if constexpr (lanes == 4)
            {
                // Each channel is the mean of its two stages, for example left = (stage 1 left +
                // stage 2 left) / 2.
                const Pair equalised = equaliser.processLanes (Pair { (out[0] + out[2]) * 0.5, (out[1] + out[3]) * 0.5 });
                const Pair filtered = TenPoleLowpass::step (s.lowpassSet, lowX, lowY, equalised);
                wet[2 * i] = filtered[0];
                wet[2 * i + 1] = filtered[1];
            }
            else
            {
                // In mono the two lanes are the left channels of stage 1 and stage 2.
                const double mono = equaliser.processLanes ((out[0] + out[1]) * 0.5);
                wet[i] = TenPoleLowpass::step (s.lowpassSet, lowX, lowY, mono);
            }
        }

        storeAll (s.antiImageX, x);
        storeAll (s.antiImageY, y);
        storeAll (s.lowpassX, lowX);
        storeAll (s.lowpassY, lowY);
        // The write position moves once per chunk, by the n samples just written.
        s.loopWriteIndex = (s.loopWriteIndex + n) & lineMask;
    }

   #if JUCE_INTEL
    // The target attribute lets the always-inlined kernel compile with AVX2 instructions inside
    // this function only.
    [[gnu::target ("avx2")]] static void stereoAvx2 (SpringLanes& s, int n, TrellEq& e, double* wet) noexcept
    {
        run<Double4, Double2> (s, n, e, wet);
    }

    [[gnu::target ("avx2")]] static void monoAvx2 (SpringLanes& s, int n, TrellEq& e, double* wet) noexcept
    {
        run<Double2, double> (s, n, e, wet);
    }
   #else
    // Without Intel targets the same names call the plain kernels, so the dispatch below needs no
    // conditional.
    static void stereoAvx2 (SpringLanes& s, int n, TrellEq& e, double* wet) noexcept { run<Double4, Double2> (s, n, e, wet); }
    static void monoAvx2 (SpringLanes& s, int n, TrellEq& e, double* wet) noexcept { run<Double2, double> (s, n, e, wet); }
   #endif
};

SpringLanes::SpringLanes (bool allowAvx2) noexcept
    : avx2 (allowAvx2 && SimdSupport::hasAvx2())
{
}

void SpringLanes::configure (const TrellLowDS& stage1, const TrellLowDS& stage2,
                             const SpringLowpassFilter& lowpass) noexcept
{
    // Both stages share their rate, cascade coefficient, feedback and filters.
    decimation = stage1.getDecimation();
    allpassCoefficient = stage1.getAllpassCoefficient();
    feedback = stage1.getFeedback();
    highPassGain = stage1.getHighPass().getGain();
    highPassPole = stage1.getHighPass().getPole();
    downSampleSet = stage1.getDownSampleCoefficients();
    lowpassSet = lowpass.getCoefficients();

    loopTaps = { stage1.getLoopTaps(), stage2.getLoopTaps() };
    const int stages1 = stage1.getNumStages(), stages2 = stage2.getNumStages();
    // Each stage contributes twice its stage count in sections. Example: 5 and 8 stages give 10
    // common and 6 extra sections, with extraOnStage2 set.
    commonSections = 2 * std::min (stages1, stages2);
    extraSections = 2 * std::abs (stages2 - stages1);
    extraOnStage2 = stages2 >= stages1;
    // Example: inner delays of 40 and 90 give chunks of 40; the bounds keep the chunk length
    // between 1 and maxChunkSamples.
    chunkLength = std::clamp (std::min (loopTaps[0].innerDelay0, loopTaps[1].innerDelay0), 1, maxChunkSamples);

    for (auto& line : loopLines)
        line.fill (0.0);
    phaseCounter = 0;
}

void SpringLanes::reset() noexcept
{
    // Clears the filter, noise, allpass and loop state and the positions; the settings from
    // configure stay.
    delayed = noise = highPassInput = highPassOutput = {};
    antiAliasX = antiImageX = {};
    antiAliasY = antiImageY = {};
    allpassStates = {};
    lowpassX = {};
    lowpassY = {};
    for (auto& line : loopLines)
        line.fill (0.0);
    phaseCounter = 0;
    loopWriteIndex = 0;
}

void SpringLanes::processStereo (int n, TrellEq& equaliser, double* wet) noexcept
{
    // The choice made at construction picks the AVX2 entry point or the plain four-lane kernel.
    if (avx2)
        SpringLanesKernels::stereoAvx2 (*this, n, equaliser, wet);
    else
        SpringLanesKernels::run<SpringLanesKernels::Double4, SpringLanesKernels::Double2> (*this, n, equaliser, wet);
}

void SpringLanes::processMono (int n, TrellEq& equaliser, double* wet) noexcept
{
    if (avx2)
        SpringLanesKernels::monoAvx2 (*this, n, equaliser, wet);
    else
        SpringLanesKernels::run<SpringLanesKernels::Double2, double> (*this, n, equaliser, wet);
}
