/*
 * Runs one typed Google Test suite against both TarqAmpClean and TarqAmpLead, with a fixture that
 * holds one model per test. The tests cover these behaviours: silence in gives exactly silence
 * out; after reset the model stays silent until its stages are designed again; switchIn sets knob
 * coefficients at once, while later knob changes glide linearly; each knob redesigns only its own
 * stage; and stereo channels do not share state. Other tests check that block processing matches a
 * per-sample run through stageGroups for any cut of the buffer, that non-finite input acts as
 * zero, and that loud input stays finite. Most comparisons use memcmp, so outputs must agree bit
 * for bit, not just closely.
 */
#include "dsp/amps/TarqAmpClean.h"
#include "dsp/amps/TarqAmpLead.h"
#include "tests/AmpModelTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// Each test gets a freshly constructed Model. Tests that need a second independent instance
// construct another TypeParam themselves.
template <typename Model>
class TarqAmp : public ::testing::Test
{
protected:
    Model amp;
};

using TarqModels = ::testing::Types<TarqAmpClean, TarqAmpLead>;
// Instantiates every TYPED_TEST below once for each type in TarqModels.
TYPED_TEST_SUITE (TarqAmp, TarqModels);
} // namespace

TYPED_TEST (TarqAmp, SilenceInSilenceOutAndAfterResetBeforeDesign)
{
    auto& model = this->amp;
    model.setSampleRate (44100.0f);
    switchIn (model, { 1.0f, 0.0f, 1.0f, 0.2f, 1.0f, 1.0f });

    // A silent input stays exactly silent: every shaper maps 0 to 0.
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f), mono (4096, 0.0f);
    model.processStereo (left.data(), right.data(), 4096);
    model.processMono (mono.data(), 4096);
    // Exact equality rather than a tolerance, so even a tiny offset or denormal left in the output
    // would fail.
    EXPECT_EQ (peak (left), 0.0f);
    EXPECT_EQ (peak (right), 0.0f);
    EXPECT_EQ (peak (mono), 0.0f);

    // After a signal, reset leaves the stages undesigned: silence until the next design.
    left = guitarLike (4096, 3);
    right = guitarLike (4096, 4);
    model.processStereo (left.data(), right.data(), 4096);
    // ASSERT rather than EXPECT: if this run were already silent, the silence check after reset
    // would prove nothing.
    ASSERT_GT (peak (left), 0.01f);

    // No switchIn follows reset, so the exact-zero checks below require processing to output
    // silence until the next design.
    model.reset();
    left = guitarLike (4096, 5);
    right = guitarLike (4096, 6);
    mono = guitarLike (4096, 7);
    model.processStereo (left.data(), right.data(), 4096);
    model.processMono (mono.data(), 4096);
    EXPECT_EQ (peak (left), 0.0f);
    EXPECT_EQ (peak (right), 0.0f);
    EXPECT_EQ (peak (mono), 0.0f);
}

TYPED_TEST (TarqAmp, SwitchInAppliesKnobsAtOnceThenKnobChangesGlide)
{
    // Pairs each sample rate with the glide length the model is expected to use there: 2048
    // samples at 44.1 kHz and 4096 at 96 kHz.
    struct Case { float rate; int glideLength; };
    for (const auto c : { Case { 44100.0f, 2048 }, Case { 96000.0f, 4096 } })
    {
        auto& model = this->amp;
        model.setSampleRate (c.rate);

        // A model that ran before with other knobs.
        switchIn (model, {});
        // Runs a block so that the model holds coefficients and state from the default knobs
        // before the second switchIn.
        auto left = guitarLike (1000, 8), right = guitarLike (1000, 9);
        model.processStereo (left.data(), right.data(), 1000);

        const Knobs live { 0.8f, 0.3f, 0.7f, 0.1f, 0.9f, 0.4f };
        switchIn (model, live);

        // Standalone stages designed with the same knob values give the coefficients that the
        // model's stages must hold right after switchIn.
        TarqGain gain;
        gain.gain = live.gain;
        TarqTSPresenceMaster tone;
        tone.low = live.low;
        tone.mid = live.mid;
        tone.high = live.high;
        tone.presence = live.presence;
        tone.master = live.master;
        TarqInput input;
        for (SZBase* stage : std::initializer_list<SZBase*> { &gain, &tone, &input })
        {
            stage->setSampleRate (c.rate);
            stage->computeAnalogCoefficients();
        }

        left = guitarLike (64, 10);
        right = guitarLike (64, 11);
        // Checked after 64 processed samples, so the coefficients must equal the reference and
        // stay there: switchIn must not start a glide.
        model.processStereo (left.data(), right.data(), 64);
        EXPECT_EQ (model.getGainStage().getCoefficients(), gain.getCoefficients());
        EXPECT_EQ (model.getToneStack().getCoefficients(), tone.getCoefficients());
        EXPECT_EQ (model.getInputStage().getCoefficients(), input.getCoefficients());

        // A later knob change glides over the rate's glide length.
        const auto before = model.getGainStage().getCoefficients();
        model.setGain (0.2f);
        model.updateForKnob (AmpKnob::gain);
        gain.gain = 0.2f;
        gain.computeAnalogCoefficients();
        const auto target = gain.getTargetCoefficients();
        ASSERT_EQ (model.getGainStage().getTargetCoefficients(), target);

        // Leaves exactly one glide step to go. With step (target − before) / glideLength, after
        // 2047 of 2048 samples at 44.1 kHz the coefficient should be before + 2047·step = target −
        // step.
        std::vector<float> block ((std::size_t) c.glideLength - 1, 0.1f), other = block;
        model.processStereo (block.data(), other.data(), c.glideLength - 1);
        EXPECT_TRUE (model.getGainStage().isGliding());
        const auto almost = model.getGainStage().getCoefficients();
        for (std::size_t i = 0; i < target.size(); ++i)
        {
            const double stepSize = (target[i] - before[i]) / c.glideLength;
            // Tolerance of 1% of one step, plus a tiny absolute floor, allows rounding accumulated
            // over thousands of steps.
            EXPECT_NEAR (almost[i], target[i] - stepSize, std::abs (stepSize) * 1e-2 + 1e-12) << i;
        }

        float one = 0.1f, two = 0.1f;
        // The final sample completes the glide: the gliding flag clears and the coefficients land
        // on the target.
        model.processStereo (&one, &two, 1);
        EXPECT_FALSE (model.getGainStage().isGliding());
        const auto reached = model.getGainStage().getCoefficients();
        for (std::size_t i = 0; i < target.size(); ++i)
            EXPECT_NEAR (reached[i], target[i], std::abs (target[i]) * 1e-9 + 1e-15) << i;
        // Changing the gain must leave the tone stack's coefficients untouched.
        EXPECT_EQ (model.getToneStack().getCoefficients(), tone.getCoefficients());
    }
}

TYPED_TEST (TarqAmp, EachKnobRedesignsItsOwnStage)
{
    // gainStage true means only the gain stage's target should move; false means only the tone
    // stack's target should move.
    struct Case { AmpKnob knob; bool gainStage; };
    const Case cases[] {
        { AmpKnob::gain, true },  { AmpKnob::low, false },      { AmpKnob::mid, false },
        { AmpKnob::high, false }, { AmpKnob::presence, false }, { AmpKnob::master, false },
    };

    auto& model = this->amp;
    model.setSampleRate (44100.0f);
    for (const auto& c : cases)
    {
        // Each case starts again from the default knobs, so earlier cases cannot affect the before
        // values.
        switchIn (model, {});
        const auto gainBefore = model.getGainStage().getTargetCoefficients();
        const auto toneBefore = model.getToneStack().getTargetCoefficients();

        model.setKnob (c.knob, 0.9f);
        model.updateForKnob (c.knob);
        // The != comparisons require that exactly one of the two stage targets changed.
        EXPECT_EQ (model.getGainStage().getTargetCoefficients() != gainBefore, c.gainStage);
        EXPECT_EQ (model.getToneStack().getTargetCoefficients() != toneBefore, ! c.gainStage);
    }
}

// Each stereo channel keeps its own states: a different right input leaves the
// left result alone, and each channel equals a mono run on its own input.
TYPED_TEST (TarqAmp, StereoChannelsKeepTheirOwnStates)
{
    auto& model = this->amp;
    TypeParam monoModel;
    switchInForComparison (model, monoModel);

    const int n = 8192;
    // Different seeds and third arguments give the two channels distinct inputs.
    auto left = guitarLike (n, 12, 0.8f);
    auto right = guitarLike (n, 13, 0.5f);
    auto mono = left, monoRight = right;
    model.processStereo (left.data(), right.data(), n);
    monoModel.processMono (mono.data(), n);
    // Bit-identical equality means stereo processing must perform the same float operations on
    // each channel as mono processing does.
    EXPECT_EQ (std::memcmp (left.data(), mono.data(), sizeof (float) * (std::size_t) n), 0);
    // Switching the mono model in again restarts its state, so the right channel is compared
    // against a fresh mono run, not one continuing from the left input.
    switchIn (monoModel, comparisonKnobs);
    monoModel.processMono (monoRight.data(), n);
    EXPECT_EQ (std::memcmp (right.data(), monoRight.data(), sizeof (float) * (std::size_t) n), 0);
}

// The skewed pipeline computes what a plain loop running the whole chain on one
// sample after another computes, for any cut of the buffer into calls.
TYPED_TEST (TarqAmp, PipelineMatchesThePlainSampleLoop)
{
    auto& model = this->amp;
    // Second instance, driven by hand one sample at a time through its stage groups.
    TypeParam plain;
    const Knobs knobs { 0.7f, 0.2f, 0.9f, 0.6f, 0.3f, 0.8f };
    for (AmpModelBase* m : std::initializer_list<AmpModelBase*> { &model, &plain })
    {
        m->setSampleRate (48000.0f);
        switchIn (*m, knobs);
    }

    const int n = 3000;
    auto left = guitarLike (n, 20, 0.7f), right = guitarLike (n, 21, 0.4f), mono = guitarLike (n, 22, 0.6f);
    auto plainLeft = left, plainRight = right, plainMono = mono;

    // Cycled block sizes, including zero-length calls and sizes just around 12 and 64.
    const int cuts[] { 0, 1, 2, 3, 5, 11, 12, 13, 64, 0, 500, 1 };
    int start = 0;
    bool changed = false;
    for (int i = 0; start < n; ++i)
    {
        // A knob change between calls, at sample 1000.
        const int end = start < 1000 ? 1000 : n;
        const int count = std::min (cuts[(std::size_t) i % std::size (cuts)], end - start);
        // The flag makes the knob update happen once, even when several calls, such as zero-length
        // ones, begin at sample 1000.
        if (start == 1000 && ! changed)
        {
            changed = true;
            model.setMaster (0.1f);
            model.updateForKnob (AmpKnob::master);
        }
        model.processStereo (left.data() + start, right.data() + start, count);
        start += count;
    }

    // The tuple of group callables is applied in order to each sample in place, which runs the
    // whole chain on one sample before the next.
    auto groups = plain.template stageGroups<2>();
    for (int i = 0; i < n; ++i)
    {
        if (i == 1000)
        {
            plain.setMaster (0.1f);
            plain.updateForKnob (AmpKnob::master);
        }
        StereoSample x;
        x[0] = plainLeft[(std::size_t) i];
        x[1] = plainRight[(std::size_t) i];
        std::apply ([&] (auto&... group) { (group (x), ...); }, groups);
        // Converted to float, as the model's output buffer holds it, before the comparison.
        plainLeft[(std::size_t) i] = (float) x[0];
        plainRight[(std::size_t) i] = (float) x[1];
    }
    EXPECT_EQ (std::memcmp (left.data(), plainLeft.data(), sizeof (float) * (std::size_t) n), 0);
    EXPECT_EQ (std::memcmp (right.data(), plainRight.data(), sizeof (float) * (std::size_t) n), 0);

    // Both models are switched in again so the mono run starts from matching states. The cut cycle
    // is offset by 5 so that the mono calls use a different sequence of sizes.
    switchIn (model, knobs);
    switchIn (plain, knobs);
    start = 0;
    for (int i = 0; start < n; ++i)
    {
        const int count = std::min (cuts[(std::size_t) (i + 5) % std::size (cuts)], n - start);
        model.processMono (mono.data() + start, count);
        start += count;
    }
    auto monoGroups = plain.template stageGroups<1>();
    for (auto& value : plainMono)
    {
        MonoSample x;
        x[0] = value;
        std::apply ([&] (auto&... group) { (group (x), ...); }, monoGroups);
        value = (float) x[0];
    }
    EXPECT_EQ (std::memcmp (mono.data(), plainMono.data(), sizeof (float) * (std::size_t) n), 0);
}

// A NaN or infinity from the host must not lock the model's recursions up: such a
// sample counts as silence.
TYPED_TEST (TarqAmp, NonFiniteInputCountsAsSilence)
{
    auto& model = this->amp;
    TypeParam reference;
    for (AmpModelBase* m : std::initializer_list<AmpModelBase*> { &model, &reference })
    {
        m->setSampleRate (48000.0f);
        switchIn (*m, {});
    }

    auto left = guitarLike (4000, 23), right = guitarLike (4000, 24);
    auto zeroedLeft = left, zeroedRight = right;
    // Samples 100 and 101 get NaN on the left and +∞ on the right; sample 2000 gets NaN on the
    // left and −∞ on the right. The reference input holds exact zeros at the same places.
    for (std::size_t i : { 100u, 101u, 2000u })
    {
        left[i] = std::numeric_limits<float>::quiet_NaN();
        right[i] = i == 2000u ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        zeroedLeft[i] = zeroedRight[i] = 0.0f;
    }
    auto mono = left, zeroedMono = zeroedLeft;

    model.processStereo (left.data(), right.data(), 4000);
    reference.processStereo (zeroedLeft.data(), zeroedRight.data(), 4000);
    // Bit-identical output means each non-finite sample must behave exactly like 0.0 throughout
    // the chain.
    EXPECT_EQ (std::memcmp (left.data(), zeroedLeft.data(), sizeof (float) * left.size()), 0);
    EXPECT_EQ (std::memcmp (right.data(), zeroedRight.data(), sizeof (float) * right.size()), 0);
    // The output still carries signal, so the equality above is not just two silent buffers
    // matching.
    EXPECT_GT (peak (left, 3000), 0.01f);

    // Both models are switched in again so the mono comparison starts from matching states.
    switchIn (model, {});
    switchIn (reference, {});
    model.processMono (mono.data(), 4000);
    reference.processMono (zeroedMono.data(), 4000);
    EXPECT_EQ (std::memcmp (mono.data(), zeroedMono.data(), sizeof (float) * mono.size()), 0);
}

TYPED_TEST (TarqAmp, LoudInputStaysFiniteAndBounded)
{
    auto& model = this->amp;
    model.setSampleRate (48000.0f);
    // Every knob at 1.0, the hardest drive these tests use.
    switchIn (model, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f });

    // A third argument of ±30 drives the model far beyond the values up to 0.8 used elsewhere.
    auto left = guitarLike (48000, 18, 30.0f), right = guitarLike (48000, 19, -30.0f);
    model.processStereo (left.data(), right.data(), 48000);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
        // The bound is checked only on the left channel; the right channel is checked only for
        // finiteness.
        ASSERT_LT (std::abs (left[i]), 10.0f) << i;
    }
}
