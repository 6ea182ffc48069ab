/*
 * Runs one typed suite over four amp models (YselAmpClean, YselAmpLead, DornAmpClean, DornAmpLead)
 * and then plain tests on specific models. Every test sets the sample rate first, then calls
 * switchIn with a Knobs value, and only then processes audio. Later knob moves go through setKnob
 * followed by updateForKnob. The tests check that silence stays exactly silent and loud input
 * stays finite, and that each knob redesigns only its own filter stage. They also check that the
 * Dorn master jumps or glides as intended and that gain zero silences the Ysel models.
 */
#include "dsp/amps/DornAmpClean.h"
#include "dsp/amps/DornAmpLead.h"
#include "dsp/amps/YselAmpClean.h"
#include "dsp/amps/YselAmpLead.h"
#include "tests/AmpModelTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Gives each typed test a fresh, default-constructed model of the type under test.
template <typename Model>
class YselDornAmp : public ::testing::Test
{
protected:
    Model amp;
};

using Models = ::testing::Types<YselAmpClean, YselAmpLead, DornAmpClean, DornAmpLead>;
// Instantiates every TYPED_TEST below once for each type in Models.
TYPED_TEST_SUITE (YselDornAmp, Models);

TYPED_TEST (YselDornAmp, SilenceStaysSilentAndSignalStaysFinite)
{
    auto& model = this->amp;
    model.setSampleRate (44100.0f);
    // Covers the default knobs and two settings made mostly of knob ends.
    for (const Knobs& k : { Knobs {}, Knobs { 1, 0, 1, 0, 1, 1 }, Knobs { 0.01f, 1, 0, 1, 0, 1 } })
    {
        switchIn (model, k);
        // Exactly zero in must give exactly zero out on both the stereo and the mono path, so no
        // bias or offset may leak into the output.
        std::vector<float> left (4096, 0.0f), right (4096, 0.0f), mono (4096, 0.0f);
        model.processStereo (left.data(), right.data(), 4096);
        model.processMono (mono.data(), 4096);
        EXPECT_EQ (peak (left), 0.0f);
        EXPECT_EQ (peak (mono), 0.0f);

        // A loud input comes out finite and bounded.
        left = guitarLike (44100, 3, 1.0f);
        right = guitarLike (44100, 4, 1.0f);
        model.processStereo (left.data(), right.data(), 44100);
        // ASSERT stops at the first non-finite sample instead of reporting thousands of them.
        for (float v : left)
            ASSERT_TRUE (std::isfinite (v));
        // The bound is loose on purpose: it only catches a stage that has blown up.
        EXPECT_LT (peak (left), 100.0f);
    }
}

// Which stage a knob change redesigns, per model (the Dorn master is no stage).
TEST (YselDornAmp, EachKnobRedesignsItsOwnStage)
{
    // For each knob, three models are built fresh so that earlier knob moves cannot leak into the
    // comparison.
    for (AmpKnob knob : { AmpKnob::gain, AmpKnob::low, AmpKnob::mid, AmpKnob::high, AmpKnob::presence, AmpKnob::master })
    {
        const bool tone = knob == AmpKnob::low || knob == AmpKnob::mid || knob == AmpKnob::high;
        const bool presenceOrMaster = knob == AmpKnob::presence || knob == AmpKnob::master;
        {
            YselAmpLead m;
            m.setSampleRate (44100.0f);
            // switchIn with default knobs sets the baseline designs that the snapshots below
            // record.
            switchIn (m, {});
            const auto g = m.getGainStage().getTargetCoefficients();
            const auto t = m.getToneStack().getTargetCoefficients();
            const auto p = m.getPresenceMaster().getTargetCoefficients();
            // The knob moves to 0.9, and only that knob's redesign is requested.
            m.setKnob (knob, 0.9f);
            m.updateForKnob (knob);
            // Comparing the change flag with the expected flag checks both directions: the stage
            // changes for its own knob and stays identical for every other knob.
            EXPECT_EQ (m.getGainStage().getTargetCoefficients() != g, knob == AmpKnob::gain);
            EXPECT_EQ (m.getToneStack().getTargetCoefficients() != t, tone);
            EXPECT_EQ (m.getPresenceMaster().getTargetCoefficients() != p, presenceOrMaster);
        }
        {
            YselAmpClean m;
            m.setSampleRate (44100.0f);
            switchIn (m, {});
            const auto g = m.getGainToneStack().getTargetCoefficients();
            const auto p = m.getPresenceMaster().getTargetCoefficients();
            m.setKnob (knob, 0.9f);
            m.updateForKnob (knob);
            // The clean model folds gain and tone into one stage, so every knob except presence
            // and master changes that stage.
            EXPECT_EQ (m.getGainToneStack().getTargetCoefficients() != g, ! presenceOrMaster);
            EXPECT_EQ (m.getPresenceMaster().getTargetCoefficients() != p, presenceOrMaster);
        }
        {
            DornAmpLead m;
            m.setSampleRate (44100.0f);
            switchIn (m, {});
            const auto g = m.getGainStage().getTargetCoefficients();
            const auto t = m.getToneStack().getTargetCoefficients();
            const auto p = m.getPresenceStage().getTargetCoefficients();
            m.setKnob (knob, 0.9f);
            m.updateForKnob (knob);
            EXPECT_EQ (m.getGainStage().getTargetCoefficients() != g, knob == AmpKnob::gain);
            EXPECT_EQ (m.getToneStack().getTargetCoefficients() != t, tone);
            EXPECT_EQ (m.getPresenceStage().getTargetCoefficients() != p, knob == AmpKnob::presence);
            EXPECT_EQ (m.getMaster().isGliding(), true); // from the switch-in or the knob
            // The master target is 0.9 after a master move; otherwise it stays at the default of
            // 0.5 set by switchIn.
            EXPECT_EQ (m.getMaster().getTarget(), knob == AmpKnob::master ? 0.9f : 0.5);
        }
    }
}

// Runs n stereo samples of silence (the master advances all the same).
template <typename Model>
void advance (Model& m, int n)
{
    // Silent input still advances the master's ramp one step per sample.
    std::vector<float> l ((std::size_t) n, 0.0f), r ((std::size_t) n, 0.0f);
    m.processStereo (l.data(), r.data(), n);
}

TEST (DornAmp, CleanMasterJumpsOnSwitchInLeadGlides)
{
    DornAmpClean clean;
    DornAmpLead lead;
    for (AmpModelBase* m : std::initializer_list<AmpModelBase*> { &clean, &lead })
        m->setSampleRate (44100.0f);

    // The lead's first switch-in fades in from 0 over one ramp length.
    switchIn (clean, { .master = 0.8f });
    switchIn (lead, { .master = 0.8f });
    // The clean master is already at its target right after switch-in.
    EXPECT_DOUBLE_EQ (clean.getMaster().getGain(), 0.8f);
    EXPECT_EQ (lead.getMaster().getGain(), 0.0);
    advance (lead, 1024);
    // Halfway through the ramp, 0.8 / 2 = 0.4. This fixes the ramp at 2048 samples.
    EXPECT_NEAR (lead.getMaster().getGain(), 0.4f, 1e-9);
    advance (lead, 1024);
    EXPECT_NEAR (lead.getMaster().getGain(), 0.8f, 1e-9);
    // Keeps the clean model in step with the lead model; its gain is already at the target.
    advance (clean, 2048);

    // Next switch-in: the clean master jumps, the lead one glides from 0.8.
    switchIn (clean, { .master = 0.2f });
    switchIn (lead, { .master = 0.2f });
    EXPECT_DOUBLE_EQ (clean.getMaster().getGain(), 0.2f);
    EXPECT_NEAR (lead.getMaster().getGain(), 0.8f, 1e-9);
    advance (lead, 512);
    // 512 samples is a quarter of the 2048-sample ramp: 0.8 - (0.8 - 0.2) * 0.25 = 0.65.
    EXPECT_NEAR (lead.getMaster().getGain(), 0.8 - 0.6 * 0.25, 1e-6);

    // A master knob change glides linearly over one ramp length, in both.
    for (AmpModelBase* m : std::initializer_list<AmpModelBase*> { &clean, &lead })
    {
        m->setKnob (AmpKnob::master, 1.0f);
        m->updateForKnob (AmpKnob::master);
    }
    // The lead is still mid-glide here, so only the clean model is traced from its current gain.
    const double cleanFrom = clean.getMaster().getGain();
    advance (clean, 1024);
    // For example, from 0.2 after 1024 of 2048 samples: 0.2 + 0.8 * 0.5 = 0.6.
    EXPECT_NEAR (clean.getMaster().getGain(), cleanFrom + (1.0 - cleanFrom) * 0.5, 1e-9);
    advance (clean, 1024);
    EXPECT_NEAR (clean.getMaster().getGain(), 1.0, 1e-9);
    EXPECT_FALSE (clean.getMaster().isGliding());
}

TEST (YselAmpLead, GainZeroSilencesAfterTheHistoriesDecay)
{
    YselAmpLead m;
    m.setSampleRate (44100.0f);
    switchIn (m, { .gain = 0.0f });
    auto left = guitarLike (44100, 9, 0.8f);
    auto right = left;
    m.processStereo (left.data(), right.data(), 44100);
    // Per the test name, the gain stage's own output is zero at gain 0 and later stages' histories
    // must ring out. The 4410 passed to peak is a tenth of a second at this rate.
    EXPECT_LT (peak (left, 4410), 1e-6f);
}

TEST (YselAmpClean, GainZeroSilences)
{
    YselAmpClean m;
    m.setSampleRate (44100.0f);
    switchIn (m, { .gain = 0.0f });
    auto left = guitarLike (44100, 10, 0.8f);
    auto right = left;
    m.processStereo (left.data(), right.data(), 44100);
    EXPECT_LT (peak (left, 4410), 1e-6f);
}
} // namespace
