/*
 * Tests the processor's parameter layer on a fresh processor per test. Each parameter has a
 * default, a program value that getParameter returns, a live value that drives the display text,
 * and a previous value. setParameter clamps and stores the value and raises change flags; for
 * cabinet and microphone parameters it also marks the cabinet dirty until runHousekeeping.
 * Programs hold two channels of values, an IR path and a preset name. Switching program notifies
 * listeners for every index, copyChannel copies values and path only, and host parameter objects
 * forward to the same calls.
 */
#include "processor/CorvantaSaffrelAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One display case: the parameter index, the normalized value, the fxSync value set before it, and
// the expected text.
struct TextCase
{
    int index;
    float value;
    float fxSync;
    const char* text;
};

class ParametersTest : public ::testing::Test
{
protected:
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processorOwner = std::make_unique<CorvantaSaffrelAudioProcessor>();
    CorvantaSaffrelAudioProcessor& processor = *processorOwner;
};
}

TEST_F (ParametersTest, DefaultsAndKeysOfEveryProgram)
{
    EXPECT_EQ (processor.getNumParameters(), 45);
    EXPECT_EQ (processor.getNumPrograms(), 24);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.cabSectionVisible.load());

    // The published keys and defaults, written out here rather than read from the
    // parameter table, so that a slip in the table shows.
    struct Expected { const char* key; float defaultValue; };
    constexpr Expected expected[45] {
        { "bypass", 1.0f }, { "inChannel", 0.0f }, { "inputVol", 0.5f }, { "gateOn", 0.0f }, { "gateThr", 0.0f },
        { "gateAtt", 0.0f }, { "gateDec", 0.0f }, { "hiq", 0.0f }, { "ampOn", 1.0f }, { "ampType", 1.0f },
        { "ampChannel", 0.0f }, { "ampGain", 0.185f }, { "ampLow", 0.675f }, { "ampMid", 0.405f }, { "ampHigh", 0.35f },
        { "ampPresence", 0.185f }, { "ampMaster", 0.495f }, { "fxOn", 1.0f }, { "fxSync", 0.0f }, { "fxSpeed", 0.0f },
        { "fxDepth", 0.0f }, { "fxReverb", 0.355f }, { "cabIrType", 0.0f }, { "cabOn1", 1.0f }, { "cabType1", 0.25f },
        { "micType1", 0.0f }, { "micAngle1", 0.0f }, { "mixAxis1", 0.21875f }, { "micDistance1", 0.0f }, { "micPhase1", 0.0f },
        { "micVol1", 0.5f }, { "micPan1", 0.0f }, { "cabOn2", 1.0f }, { "cabType2", 0.75f }, { "micType2", 1.0f },
        { "micAngle2", 1.0f }, { "mixAxis2", 0.79167f }, { "micDistance2", 0.0f }, { "micPhase2", 0.0f }, { "micVol2", 0.5f },
        { "micPan2", 1.0f }, { "micRatio", 0.5f }, { "outputVol", 0.5f }, { "limiterOn", 0.0f }, { "autoResample", 0.0f } };

    for (int i = 0; i < 45; ++i)
    {
        const auto& e = expected[i];
        EXPECT_EQ (processor.getParameterName (i), e.key) << i;
        EXPECT_EQ (processor.getParameterDefaultValue (i), e.defaultValue) << e.key;
        // At construction the default, host value, live value and previous value agree for all 45
        // indices.
        EXPECT_EQ (processor.getParameter (i), e.defaultValue) << e.key;
        EXPECT_EQ (processor.getLiveValue (i), e.defaultValue) << e.key;
        EXPECT_EQ (processor.getPreviousValue (i), e.defaultValue) << e.key;
    }

    // All 24 programs start on channel 0, and both channels hold the same preset name, an empty IR
    // path and the 0.185 ampGain default at index 11.
    for (int p = 0; p < 24; ++p)
    {
        auto& program = processor.getProgram (p);
        EXPECT_EQ (program.activeChannel.load(), 0);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (program.presetName[(size_t) c], "Clean Reverb.csp");
            EXPECT_TRUE (program.channel[(size_t) c].irPath.isEmpty());
            EXPECT_EQ (program.channel[(size_t) c].value[11].load(), 0.185f);
        }
    }
}

TEST_F (ParametersTest, OutOfRangeIndicesAreNeutral)
{
    // Indices on both sides of 0..44 give empty texts and zeros, and setParameter on them raises
    // no flag; the flag is cleared first so a stale true cannot hide a write.
    for (int index : { -1, 45, 1000 })
    {
        EXPECT_TRUE (processor.getParameterName (index).isEmpty());
        EXPECT_TRUE (processor.getParameterText (index).isEmpty());
        EXPECT_EQ (processor.getParameterDefaultValue (index), 0.0f);
        EXPECT_EQ (processor.getParameter (index), 0.0f);
        processor.getChangeFlags().parameterChanged = false;
        processor.setParameter (index, 0.3f);
        EXPECT_FALSE (processor.getChangeFlags().parameterChanged.load());
    }
}

TEST_F (ParametersTest, DisplayTexts)
{
    // The expected texts fit these rules. inputVol, the amp controls, unsynced fxSpeed and
    // outputVol show 10·v with two decimals. gateAtt shows 1 + 99·v and gateDec 1 + 999·v, so 0.5
    // gives 500.50. gateThr shows 20·log10(v³) dB, so 0.5 gives −18.0618, 0.01 gives −120 and 0
    // gives inf. mixAxis shows the cap share as 2·min(v, 1 − v), so 0.21875 gives 44%.
    const TextCase cases[] {
        { bypass, 1.0f, 0, "On" },            { bypass, 0.0f, 0, "Off" },
        { bypass, 0.001f, 0, "On" },
        { inChannel, 0.0f, 0, "Input L" },    { inChannel, 0.2f, 0, "Input R" },
        { inChannel, 0.6f, 0, "Sum L + R" },  { inChannel, 1.0f, 0, "Stereo" },
        { inChannel, -0.5f, 0, "Stereo" },
        { inputVol, 0.5f, 0, "5.00" },        { inputVol, 0.0f, 0, "0.00" },
        { inputVol, 1.5f, 0, "15.00" },       { inputVol, -0.05f, 0, "-0.50" },
        { gateThr, 0.0f, 0, "inf" },          { gateThr, 0.5f, 0, "-18.0618" },
        { gateThr, 0.25f, 0, "-36.1236" },    { gateThr, 1.0f, 0, "0" },
        { gateThr, 0.01f, 0, "-120" },
        { gateAtt, 0.0f, 0, "1.00" },         { gateAtt, 1.0f, 0, "100.00" },
        { gateDec, 0.5f, 0, "500.50" },       { gateDec, 1.0f, 0, "1000.00" },
        { ampType, 0.0f, 0, "A" },            { ampType, 0.5f, 0, "B" },
        { ampType, 1.0f, 0, "C" },            { ampType, 0.3f, 0, "B" },
        { ampChannel, 0.0f, 0, "Clean" },     { ampChannel, 0.3f, 0, "Drive" },
        { ampGain, 0.185f, 0, "1.85" },       { ampLow, 0.675f, 0, "6.75" },
        { fxSpeed, 0.0f, 1, "2/1" },          { fxSpeed, 0.5f, 1, "1/8D" },
        { fxSpeed, 1.0f, 1, "1/32T" },        { fxSpeed, 0.0f, 0, "0.00" },
        { fxSpeed, 0.5f, 0, "5.00" },         { fxSpeed, 1.0f, 0, "10.00" },
        { fxSpeed, 0.5f, 0.5f, "1/8D" },      { fxSpeed, 1.0f / 17.0f, 1, "1/1" },
        { cabIrType, 0.0f, 0, "Mono" },       { cabIrType, 0.2f, 0, "Stereo" },
        { cabType1, 0.0f, 0, "Black Tolex (2 x 12)" },   { cabType1, 0.25f, 0, "Red Tolex(1 x 12)" },
        { cabType1, 0.5f, 0, "Blonde Vintage (1 x 10)" }, { cabType2, 0.75f, 0, "Iron Grill (1 x 10)" },
        { cabType2, 1.0f, 0, "Cloth Grill (1 x 8)" },
        { micType1, 0.0f, 0, "Dynamic 57" },  { micType2, 0.3f, 0, "Dynamic 441" },
        { micType2, 0.6f, 0, "Condenser 1" }, { micType2, 1.0f, 0, "Ribbon 1" },
        { micAngle1, 0.0f, 0, "Straight" },   { micAngle2, 1.0f, 0, "Angled" },
        { mixAxis1, 0.21875f, 0, "Cap: 44%, Edge: 56%" }, { mixAxis2, 0.79167f, 0, "Cap: 42%, Edge: 58%" },
        { mixAxis1, 0.5f, 0, "Cap: 100%, Edge: 0%" },     { mixAxis1, 0.0f, 0, "Cap: 0%, Edge: 100%" },
        { micPan1, 0.0f, 0, "L: 100%, R: 0%" },  { micPan2, 1.0f, 0, "L: 0%, R: 100%" },
        { micPan1, 0.333f, 0, "L: 66%, R: 33%" },
        { micRatio, 0.5f, 0, "A: 50.00%, B: 50.00%" }, { micRatio, 0.25f, 0, "A: 75.00%, B: 25.00%" },
        { outputVol, 0.5f, 0, "5.00" },       { limiterOn, 0.0f, 0, "Off" },
        { autoResample, 1.0f, 0, "On" },
    };

    // Values outside 0..1, such as inChannel −0.5 or inputVol 1.5, are only tried through the host
    // text call, which does not clamp: 1.5 shows 15.00 and −0.05 shows −0.50.
    for (const auto& c : cases)
    {
        // fxSync is set first because the fxSpeed text depends on it. With fxSync at 0.5 or 1,
        // fxSpeed shows note values: 0 gives 2/1, 1/17 already gives 1/1, 0.5 gives 1/8D and 1
        // gives 1/32T.
        processor.setParameter (fxSync, c.fxSync);
        // A value outside 0..1 is never stored; the host may still ask for its text.
        if (c.value >= 0.0f && c.value <= 1.0f)
        {
            processor.setParameter (c.index, c.value);
            EXPECT_EQ (processor.getParameterText (c.index).toStdString(), std::string (c.text))
                << "parameter " << c.index << " at " << c.value;
        }
        // The host may ask for the text of any value: the same rule applies.
        EXPECT_EQ (processor.getParameters()[c.index]->getText (c.value, 1024).toStdString(), std::string (c.text));
    }
}

TEST_F (ParametersTest, TextFollowsLiveValueWhileHostReadsProgramValue)
{
    // setParameter updates both the active program's value and the live value, so the host value
    // and the text agree.
    processor.setParameter (ampGain, 0.5f);
    EXPECT_EQ (processor.getParameter (ampGain), 0.5f);
    EXPECT_EQ (processor.getParameterText (ampGain), "5.00");

    // A program written directly changes what the host reads back, not the text.
    processor.getCurrentProgramSlot().active().value[ampGain] = 0.25f;
    EXPECT_EQ (processor.getParameter (ampGain), 0.25f);
    EXPECT_EQ (processor.getParameterText (ampGain), "5.00");
}

TEST_F (ParametersTest, SetParameterFlagsAndCabinetMarks)
{
    // cab1Changed serves both cabOn1 and cabType1, mic1Changed serves micType1 and micAngle1, and
    // the second set pairs the same way.
    struct FlagCase { int index; std::atomic<bool>* flag; };
    const FlagCase cases[] {
        { cabIrType, &processor.getChangeFlags().cabIrTypeChanged },
        { cabOn1, &processor.getChangeFlags().cab1Changed },   { cabType1, &processor.getChangeFlags().cab1Changed },
        { micType1, &processor.getChangeFlags().mic1Changed }, { micAngle1, &processor.getChangeFlags().mic1Changed },
        { cabOn2, &processor.getChangeFlags().cab2Changed },   { cabType2, &processor.getChangeFlags().cab2Changed },
        { micType2, &processor.getChangeFlags().mic2Changed }, { micAngle2, &processor.getChangeFlags().mic2Changed },
    };

    for (const auto& c : cases)
    {
        processor.runHousekeeping();   // clears the cabinet mark
        c.flag->store (false);

        // The same value: the flag is raised, the cabinet is not marked.
        processor.setParameter (c.index, processor.getLiveValue (c.index));
        EXPECT_TRUE (c.flag->load()) << c.index;
        EXPECT_FALSE (processor.isCabinetDirty()) << c.index;

        c.flag->store (false);
        // Picks the opposite end of 0..1 from the live value so the write surely changes it; for
        // example, a live 0.25 gives 1.
        const float changed = processor.getLiveValue (c.index) > 0.5f ? 0.0f : 1.0f;
        processor.setParameter (c.index, changed);
        EXPECT_TRUE (c.flag->load());
        EXPECT_TRUE (processor.isCabinetDirty()) << c.index;
        // After a real change, these parameters take the new value as their previous value at
        // once.
        EXPECT_EQ (processor.getPreviousValue (c.index), changed);
    }

    // Positions, levels and the blend mark the cabinet without a flag of their own.
    for (int index : { mixAxis1, micDistance1, micPhase1, micVol1, micPan1, mixAxis2, micRatio })
    {
        processor.runHousekeeping();
        processor.setParameter (index, 0.123f);
        EXPECT_TRUE (processor.isCabinetDirty()) << index;
        EXPECT_EQ (processor.getPreviousValue (index), 0.123f);
    }

    // Parameters the next block applies leave the previous value alone.
    processor.setParameter (ampGain, 0.9f);
    EXPECT_EQ (processor.getPreviousValue (ampGain), 0.185f);
    EXPECT_TRUE (processor.getChangeFlags().parameterChanged.load());
}

TEST_F (ParametersTest, NonFiniteValuesAreRefused)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        // The flag is lowered first so the check shows that the refused write raised nothing;
        // ampType stays at its 1.0 default for NaN and both infinities.
        processor.getChangeFlags().parameterChanged = false;
        processor.setParameter (ampType, bad);
        EXPECT_EQ (processor.getParameter (ampType), 1.0f);
        EXPECT_EQ (processor.getLiveValue (ampType), 1.0f);
        EXPECT_FALSE (processor.getChangeFlags().parameterChanged.load());
    }
}

TEST_F (ParametersTest, ValuesOutsideTheRangeAreHeldAtTheNearerEnd)
{
    struct Case { float set, stored; const char* text; };
    // 3 and 1.0000001 are stored as 1, −0.25 and −1e30 as 0, while the subnormal 1e-45 is kept as
    // it is and shows 0.00.
    const Case cases[] { { 3.0f, 1.0f, "10.00" }, { 1.0000001f, 1.0f, "10.00" }, { -0.25f, 0.0f, "0.00" },
                         { -1e30f, 0.0f, "0.00" }, { 0.3f, 0.3f, "3.00" }, { 1e-45f, 1e-45f, "0.00" } };
    for (const auto& c : cases)
    {
        processor.setParameter (inputVol, c.set);
        EXPECT_EQ (processor.getParameter (inputVol), c.stored) << c.set;
        EXPECT_EQ (processor.getLiveValue (inputVol), c.stored) << c.set;
        EXPECT_EQ (processor.getParameterText (inputVol), c.text) << c.set;
    }

    // Values in range keep every bit, the sign of a zero included.
    processor.setParameter (inputVol, -0.0f);
    EXPECT_TRUE (std::signbit (processor.getParameter (inputVol)));
}

namespace
{
// Records each parameter notification as an index and value pair in arrival order; whole-processor
// change notices are ignored.
struct RecordingListener : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
}

TEST_F (ParametersTest, ProgramSwitchSendsEveryValueAndRaisesFourFlags)
{
    auto& program = processor.getProgram (5);
    // Program 5's channel 1 is made active and filled with 0.01·i, so each index carries a
    // distinct value (index 11 gets 0.11), plus an IR path.
    program.activeChannel = 1;
    for (int i = 0; i < 45; ++i)
        program.channel[1].value[(size_t) i] = 0.01f * (float) i;
    program.channel[1].irPath = "/tmp/room.wav";

    RecordingListener listener;
    processor.addListener (&listener);
    processor.setCurrentProgram (5);
    processor.removeListener (&listener);

    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // There is exactly one notification per parameter, in index order, each carrying the new
    // program value.
    ASSERT_EQ (listener.changes.size(), 45u);
    for (int i = 0; i < 45; ++i)
    {
        EXPECT_EQ (listener.changes[(size_t) i].first, i);
        EXPECT_FLOAT_EQ (listener.changes[(size_t) i].second, 0.01f * (float) i);
        EXPECT_FLOAT_EQ (processor.getLiveValue (i), 0.01f * (float) i);
        EXPECT_FLOAT_EQ (processor.getParameter (i), 0.01f * (float) i);
    }
    EXPECT_EQ (processor.getIrPath(), "/tmp/room.wav");
    // The switch raises four flags: IR path, parameters, active channel and program loaded.
    for (auto* flag : { &processor.getChangeFlags().irPathChanged, &processor.getChangeFlags().parameterChanged,
                        &processor.getChangeFlags().abChannelChanged, &processor.getChangeFlags().programLoaded })
        EXPECT_TRUE (flag->load());
}

TEST_F (ParametersTest, ProgramIndexOutsideTheRangeIsIgnored)
{
    processor.setCurrentProgram (3);
    // programLoaded is lowered after the valid switch, so any raise by the out-of-range calls
    // would show.
    processor.getChangeFlags().programLoaded = false;
    for (int index : { 24, -1 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_FALSE (processor.getChangeFlags().programLoaded.load());
    }
}

TEST_F (ParametersTest, CopyChannelCopiesValuesAndPathOnly)
{
    processor.setParameter (ampGain, 0.8f);
    processor.setIrPath ("/tmp/a.wav");
    processor.setPresetName ("Lead.csp");
    for (auto* flag : { &processor.getChangeFlags().parameterChanged, &processor.getChangeFlags().programLoaded, &processor.getChangeFlags().irPathChanged })
        flag->store (false);

    // copyChannel(0, 1) copies from channel 0 into channel 1 without raising parameterChanged or
    // irPathChanged, and leaves the live value at 0.8.
    processor.copyChannel (0, 1);
    EXPECT_FALSE (processor.getChangeFlags().parameterChanged.load());
    EXPECT_FALSE (processor.getChangeFlags().irPathChanged.load());
    EXPECT_EQ (processor.getLiveValue (ampGain), 0.8f);

    auto& program = processor.getCurrentProgramSlot();
    EXPECT_EQ (program.channel[1].value[ampGain].load(), 0.8f);
    EXPECT_EQ (program.channel[1].irPath, "/tmp/a.wav");
    // The preset name is not copied: channel 1 keeps the program default while channel 0 holds
    // Lead.csp.
    EXPECT_EQ (processor.getChannelPresetName (1), "Clean Reverb.csp");

    // Once channel 1 is made active by writing the program directly, getParameter, getIrPath and
    // getPresetName read channel 1.
    program.activeChannel = 1;
    EXPECT_EQ (processor.getParameter (ampGain), 0.8f);
    EXPECT_EQ (processor.getIrPath(), "/tmp/a.wav");
    EXPECT_EQ (processor.getPresetName(), "Clean Reverb.csp");
    EXPECT_EQ (processor.getChannelPresetName (0), "Lead.csp");
}

TEST_F (ParametersTest, HostParameterObjectsForwardToTheProcessor)
{
    // The host object for ampMaster forwards name, default, value and text to the processor.
    // getValueForText inverts the display text, so Iron Grill (1 x 10) maps to 0.75 and On maps to
    // 1.
    auto* parameter = processor.getParameters()[ampMaster];
    EXPECT_EQ (parameter->getName (100), "ampMaster");
    EXPECT_EQ (parameter->getDefaultValue(), 0.495f);
    parameter->setValueNotifyingHost (0.7f);
    EXPECT_EQ (processor.getParameter (ampMaster), 0.7f);
    EXPECT_EQ (parameter->getValue(), 0.7f);
    EXPECT_EQ (parameter->getText (0.3f, 100), "3.00");
    EXPECT_EQ (processor.getParameters()[cabType1]->getValueForText ("Iron Grill (1 x 10)"), 0.75f);
    EXPECT_EQ (processor.getParameters()[gateOn]->getValueForText ("On"), 1.0f);
    EXPECT_EQ (processor.getParameters()[bypass], processor.getParameters()[0]);
    // Index 0 is keyed bypass, yet the processor reports no dedicated bypass parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}
