// The pieces the processor is made of, each on its own: the parameter hand-over,
// the program bank, the amplifier switcher and the signal chain.

#include "dsp/amps/AmpSwitcher.h"
#include "processor/ParameterState.h"
#include "processor/ProgramBank.h"
#include "processor/SignalChain.h"
#include "tests/ChainHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// takeChange hands over a pending value once and records it as previous. With nothing pending it
// returns false and leaves its out argument as it was, which the -1 checks show.
TEST (ParameterState, ChangesAreHandedOverOnceAndNaNCountsAsChanged)
{
    ParameterState state;
    float value = -1.0f;
    EXPECT_FALSE (state.takeChange (ParamIndex::ampGain, value));
    EXPECT_EQ (value, -1.0f);

    state.setLive (ParamIndex::ampGain, 0.7f);
    EXPECT_TRUE (state.isChanged (ParamIndex::ampGain));
    EXPECT_TRUE (state.takeChange (ParamIndex::ampGain, value));
    EXPECT_EQ (value, 0.7f);
    EXPECT_EQ (state.previous (ParamIndex::ampGain), 0.7f);
    EXPECT_FALSE (state.takeChange (ParamIndex::ampGain, value));

    // NaN never equals itself: it stays a pending change.
    state.setLive (ParamIndex::fxDepth, std::numeric_limits<float>::quiet_NaN());
    state.applyPrevious (ParamIndex::fxDepth);
    EXPECT_TRUE (state.isChanged (ParamIndex::fxDepth));

    state.setLive (ParamIndex::gateOn, 1.0f);
    state.setLive (ParamIndex::gateDec, 0.3f);
    // The two-index form covers the whole inclusive range, so gateThr and gateAtt, never set, end
    // up not changed along with gateOn and gateDec.
    state.applyPrevious (ParamIndex::gateOn, ParamIndex::gateDec);
    for (int i = ParamIndex::gateOn; i <= ParamIndex::gateDec; ++i)
        EXPECT_FALSE (state.isChanged (i)) << i;
}

// Each request overwrites the pending one, so only the last true survives and is taken as 1. A
// take empties the slot, and clearLimiterRequest drops a pending false before it is taken.
TEST (ParameterState, LastLimiterRequestWinsAndIsTakenOnce)
{
    ParameterState state;
    EXPECT_EQ (state.takeLimiterRequest(), ParameterState::noLimiterRequest);
    state.requestLimiter (true);
    state.requestLimiter (false);
    state.requestLimiter (true);
    EXPECT_EQ (state.takeLimiterRequest(), 1);
    EXPECT_EQ (state.takeLimiterRequest(), ParameterState::noLimiterRequest);
    state.requestLimiter (false);
    state.clearLimiterRequest();
    EXPECT_EQ (state.takeLimiterRequest(), ParameterState::noLimiterRequest);
}

// ampGain raises only parameterChanged, while micAngle2 also raises mic2Changed and not
// mic1Changed; clear lowers them all.
TEST (ChangeFlags, EachCabinetControlRaisesItsOwnFlag)
{
    ChangeFlags flags;
    flags.raiseForParameter (ParamIndex::ampGain);
    EXPECT_TRUE (flags.parameterChanged.load());
    EXPECT_FALSE (flags.cab1Changed.load() || flags.cab2Changed.load() || flags.mic1Changed.load()
                  || flags.mic2Changed.load() || flags.cabIrTypeChanged.load());

    flags.raiseForParameter (ParamIndex::micAngle2);
    EXPECT_TRUE (flags.mic2Changed.load());
    EXPECT_FALSE (flags.mic1Changed.load());
    flags.clear();
    EXPECT_FALSE (flags.parameterChanged.load() || flags.mic2Changed.load());
}

// getProgram clamps its index to 0 to 23, while getProgramName returns an empty name outside that
// range. The setters below land in channel 0 of program 3.
TEST (ProgramBank, ClampsIndicesNamesProgramsAndCopiesChannels)
{
    auto bank = std::make_unique<ProgramBank>();
    EXPECT_EQ (&bank->getProgram (-1), &bank->getProgram (0));
    EXPECT_EQ (&bank->getProgram (99), &bank->getProgram (23));
    EXPECT_EQ (bank->getProgramName (5), "Clean Reverb");
    EXPECT_EQ (bank->getProgramName (24), "");

    bank->setCurrentProgramIndex (3);
    bank->setPresetName ("Warm Lead.csp");
    bank->setIrPath ("/rooms/hall.wav");
    bank->current().channel[0].value[ParamIndex::ampGain].store (0.9f);
    EXPECT_EQ (bank->getProgramName (3), "Warm Lead");

    bank->copyChannel (0, 0);
    // Copying a channel onto itself, and copying from channel 2, past the two channels, both leave
    // channel 1's IR path empty.
    bank->copyChannel (2, 1);
    EXPECT_TRUE (bank->getChannelIrPath (1).isEmpty());

    // The copy carries values and the IR path from channel 0 to channel 1, and only within the
    // current program, as program 4's empty path shows.
    bank->copyChannel (0, 1);
    EXPECT_EQ (bank->getChannelIrPath (1), "/rooms/hall.wav");
    EXPECT_EQ (bank->current().channel[1].value[ParamIndex::ampGain].load(), 0.9f);
    // The preset names stay with their channels.
    EXPECT_EQ (bank->getChannelPresetName (1), "Clean Reverb.csp");
    EXPECT_TRUE (bank->getProgram (4).channel[0].irPath.isEmpty());
}

// A model switch crossfades for 25 ms: 1200 samples at 48 kHz, so with blocks
// of 256 the incoming model takes over at the end of the fifth block.
TEST (AmpSwitcher, SwitchCrossfadesFor25MillisecondsThenTakesOver)
{
    auto amps = std::make_unique<AmpSwitcher>();
    amps->allocate (256);
    amps->setSampleRate (48000.0);
    EXPECT_EQ (amps->getCrossfadeLength(), 1200.0f);

    AmpSwitcher::Settings settings;
    settings.knobs.fill (0.5f);
    settings.on = 1.0f;
    const AmpModelId yselClean { 0, 0 }, tarqClean { 2, 0 }, tarqLead { 2, 1 };
    amps->startWith (yselClean, settings);

    // A selector beyond its range keeps the last value of that selector.
    amps->followSwitches (true, 2, 7);
    std::vector<float> left (256, 0.1f), right (256, 0.1f);
    int switchedIn = 0;
    for (int block = 1; block <= 6; ++block)
    {
        // process returns true only on the block where the incoming model takes over, so the count
        // ends at exactly one.
        switchedIn += amps->process (left.data(), right.data(), 256, true, true, settings) ? 1 : 0;
        // Selector 2 with the out-of-range 7 gives {2, 0}, the second value kept from the starting
        // model.
        EXPECT_EQ (amps->getIncomingAmp(), tarqClean) << block;
        EXPECT_EQ (amps->isFading(), block < 5) << block;
        EXPECT_EQ (amps->getCurrentAmp(), block < 5 ? yselClean : tarqClean) << block;
    }
    EXPECT_EQ (switchedIn, 1);

    // Now the first selector is out of range and keeps 2, while the second picks 1, giving
    // tarqLead.
    amps->followSwitches (true, 7, 1);
    amps->process (left.data(), right.data(), 256, true, true, settings);
    EXPECT_EQ (amps->getIncomingAmp(), tarqLead);

    // With following switched off, the incoming model reads as none.
    amps->followSwitches (false, 0, 0);
    amps->process (left.data(), right.data(), 256, true, true, settings);
    EXPECT_EQ (amps->getIncomingAmp(), AmpModelId::none());
}

// The chain needs no processor: driven from a parameter state of its own, it
// renders what the processor renders with the same settings.
TEST (SignalChain, RendersWhatTheProcessorRenders)
{
    const std::pair<ParamIndex, float> settings[] { { ampGain, 0.8f }, { hiq, 1.0f }, { cabIrType, 1.0f },
                                                    { fxDepth, 0.5f }, { outputVol, 0.9f } };
    auto state = std::make_unique<ParameterState>();
    // Each setting is made live and then marked applied, so the chain starts over a state with no
    // pending changes. The harness processor receives the same values through setParameter.
    for (auto [index, value] : settings)
    {
        state->setLive (index, value);
        state->applyPrevious (index);
    }
    auto chain = std::make_unique<SignalChain> (*state);
    chain->prepare (44100.0, 512, 0.0f, {});

    ChainHarness h (2, 2);
    for (auto [index, value] : settings)
        h.processor.setParameter (index, value);
    h.prepare (44100.0, 512);

    std::vector<float> input (512);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
            input[(size_t) i] = 0.5f * std::sin (0.05f * (float) (block * 512 + i));
        // process works in place, so the chain gets copies and the untouched input goes to the
        // harness.
        auto left = input, right = input;
        chain->beginBlock();
        ASSERT_TRUE (chain->isPoweredOn());
        chain->process (left.data(), right.data(), 512, true, true);
        const auto expected = h.process (input, input);
        // Vectors compare exactly, so the outputs must match bit for bit, not within a tolerance.
        ASSERT_EQ (left, expected[0]) << block;
        ASSERT_EQ (right, expected[1]) << block;
    }
}
