#include "tests/ChainHarness.h"
#include "tests/Lv2ScalePoints.h"

#include "resources/CabinetIrTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// An LV2 host offers the bundle's scale points as the values of the stepped
// ports: the six-digit value written beside a label selects that label's item
// in the texts, the chain and the cabinet.
namespace
{
int indexOfKey (const std::string& key)
{
    for (const auto& info : parameterInfos)
        if (info.key == key)
            return info.index;
    return -1;
}


std::vector<float> tone (int n, float step)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.25f * std::sin (step * (float) i);
    return x;
}

// One block through a chain with amplifier, effects and cabinets off, so that
// the input mode alone shapes it.
std::vector<std::vector<float>> renderInputMode (float inChannel)
{
    ChainHarness h (2, 2);
    for (int i : { (int) ParamIndex::ampOn, (int) ParamIndex::fxOn, (int) ParamIndex::cabOn1, (int) ParamIndex::cabOn2 })
        h.processor.setParameter (i, 0.0f);
    h.prepare (44100.0, 256);
    h.processor.setParameter (ParamIndex::inChannel, inChannel);
    return h.process (tone (256, 0.05f), tone (256, 0.13f));
}

// Reads the built bundle's points; without a bundle the tests skip. Every
// stepped parameter lists one point per item, so that nothing passes on an empty parse.
class Lv2ScalePoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto ttl = lv2test::dspTtl();
        if (! ttl.existsAsFile())
            GTEST_SKIP() << "no LV2 bundle at " << ttl.getFullPathName();
        points = lv2test::readScalePoints (ttl);
        for (const auto& [key, items] : lv2test::steppedItems())
        {
            ASSERT_TRUE (points.count (key)) << key;
            ASSERT_EQ (points.at (key).size(), items.size()) << key;
            for (const auto& p : points.at (key))
                ASSERT_GE (lv2test::positionOf (key, p.label), 0) << key << " " << p.label;
        }
    }

    std::map<std::string, std::vector<lv2test::ScalePoint>> points;
};

// Position of microphone 1..4 in a set of the cabinet table, straight.
int straightPosition (int microphone)
{
    constexpr int positions[] { 4, 2, 0, 6 };   // Dynamic 57, Dynamic 441, Condenser 1, Ribbon 1
    return positions[microphone - 1];
}
}

TEST_F (Lv2ScalePoints, EachLabelIsTheTextOfItsValue)
{
    // The file carries rounded values: the test is about them.
    bool rounded = false;
    for (const auto& [key, list] : lv2test::steppedItems())
        for (const auto& p : points.at (key))
            rounded = rounded || p.value != (float) lv2test::positionOf (key, p.label) / (float) (list.size() - 1);
    EXPECT_TRUE (rounded);

    // Every port with scale points, switches included.
    for (const auto& [key, list] : points)
    {
        const int index = indexOfKey (key);
        ASSERT_GE (index, 0) << key;
        for (const auto& p : list)
        {
            CorvantaSaffrelAudioProcessor processor;
            processor.setParameter (index, p.value);
            EXPECT_EQ (processor.getParameterText (index), juce::String (p.label)) << key << " = " << p.written;
        }
    }
}

TEST_F (Lv2ScalePoints, EachLabelSelectsItsInputModeAndAmplifier)
{
    // The four modes at their exact values render four different blocks.
    std::vector<std::vector<std::vector<float>>> modes;
    for (int k = 0; k < 4; ++k)
        modes.push_back (renderInputMode ((float) k / 3.0f));
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            ASSERT_NE (modes[(size_t) a], modes[(size_t) b]) << a << " " << b;

    for (const auto& p : points.at ("inChannel"))
        EXPECT_EQ (renderInputMode (p.value), modes[(size_t) lv2test::positionOf ("inChannel", p.label)])
            << p.label << " = " << p.written;

    // The amplifier family, chosen while preparing and while playing.
    for (const auto& p : points.at ("ampType"))
    {
        SCOPED_TRACE (p.label + " = " + p.written);
        const AmpModelId expected { (std::int16_t) lv2test::positionOf ("ampType", p.label), 0 };

        ChainHarness prepared (2, 2);
        prepared.processor.setParameter (ParamIndex::ampType, p.value);
        prepared.prepare (44100.0, 512);
        prepared.process (tone (512, 0.05f));
        EXPECT_EQ (prepared.processor.getCurrentAmp(), expected);

        ChainHarness playing (2, 2);
        playing.processor.setParameter (ParamIndex::ampType, p.value > 0.75f ? 0.0f : 1.0f);
        playing.prepare (44100.0, 512);
        playing.process (tone (512, 0.05f));
        playing.processor.setParameter (ParamIndex::ampType, p.value);
        for (int b = 0; b < 8 && (playing.processor.isAmpFading() || playing.processor.getCurrentAmp() != expected); ++b)
            playing.process (tone (512, 0.05f));
        EXPECT_EQ (playing.processor.getCurrentAmp(), expected);
    }
}

// With the microphone at the cap (mixAxis 0.5) and at distance 0, a slot's
// response is the first response of its set in the table, tap for tap.
TEST_F (Lv2ScalePoints, EachLabelSelectsItsCabinetAndMicrophone)
{
    struct Port { const char* key; int slot; bool cabinet; int otherNumber; };
    // Slot 1 defaults to cabinet 2 with microphone 1, slot 2 to cabinet 4 with microphone 4.
    const Port ports[] { { "cabType1", 0, true, 1 }, { "micType1", 0, false, 2 },
                         { "cabType2", 1, true, 4 }, { "micType2", 1, false, 4 } };
    for (const auto& port : ports)
        for (const auto& p : points.at (port.key))
        {
            SCOPED_TRACE (std::string (port.key) + ": " + p.label + " = " + p.written);
            const int number = lv2test::positionOf (port.key, p.label) + 1;
            const int cabinet = port.cabinet ? number : port.otherNumber;
            const int microphone = port.cabinet ? port.otherNumber : number;
            const int set = (cabinet - 1) * 16 + straightPosition (microphone);   // 44.1 kHz family

            ChainHarness h (2, 2);
            for (int i : { (int) ParamIndex::mixAxis1, (int) ParamIndex::mixAxis2 })
                h.processor.setParameter (i, 0.5f);
            for (int i : { (int) ParamIndex::micAngle1, (int) ParamIndex::micAngle2 })
                h.processor.setParameter (i, 0.0f);
            h.processor.setParameter (indexOfKey (port.key), p.value);
            h.prepare (44100.0, 512);

            const auto slot = h.processor.getCabinet().getSlotIr (port.slot);
            const auto* expected = CabinetIrTable::response (set, 0);
            EXPECT_TRUE (std::equal (slot.begin(), slot.end(), expected));
        }
}
