/*
 * Exercises how the processor saves and restores its bank of 24 programs, each with two channels,
 * and how it reads single preset documents into the live values. The helpers here build preset XML
 * and push documents through the host's binary state entry. They also fill a bank from a seeded
 * generator and compare channels, allowing a tolerance only for continuous parameters. The state
 * tests cover round trips, which program is selected during and after a restore, and how many
 * programs and channels a state may hold. The preset tests cover key lookup, value decoding,
 * product and version checks, host notification order, difference detection and file loading.
 */
#include "PatchTestSupport.h"

#include "processor/PatchXmlFormat.h"
#include "processor/PatchXmlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace patchtest;

namespace
{
// Takes the root's second child element. Both the documents built here and those from
// createStateXml put "Properties" after "DeviceName", so index 1 is the properties element.
juce::XmlElement& propertiesOf (juce::XmlElement& root) { return *elements (root)[1]; }

// A preset document with the given attributes of "Properties" and children.
std::unique_ptr<juce::XmlElement> presetDocument (const std::string& body,
                                                  const std::string& attributes = "deviceProductID=\"com.orvane.corvantasaffrel\" "
                                                                                  "deviceVersion=\"1.1.3\" presetVersion=\"2.0\"")
{
    // The attributes are inserted as given and in order. The product check reads them by position,
    // so the default string keeps the product ID first.
    auto xml = juce::parseXML ("<orvanePatch version=\"1.0\"><DeviceName>Corvanta Saffrel</DeviceName><Properties "
                               + attributes + ">" + body + "</Properties></orvanePatch>");
    // A parse failure is reported along with the offending body, but null is still returned, and
    // the loaders answer null with notPatch.
    EXPECT_NE (xml, nullptr) << body;
    return xml;
}

// Builds one keyed element with the key in the first attribute, where the reader looks for it. The
// later tests show that the type attribute after it does not change how the value loads.
std::string value (const std::string& key, const std::string& text)
{
    return "<Value property=\"" + key + "\" type=\"number\">" + text + "</Value>";
}

// Goes through setStateInformation, the entry the host uses, so the binary chunk wrapping is
// exercised together with the XML reader.
void loadState (CorvantaSaffrelAudioProcessor& processor, const juce::XmlElement& xml)
{
    const auto block = chunkOf (xml);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Path texts start with "/" and carry 1 to 40 more characters. Other texts may be empty, so a
// preset name can come out as just the extension.
juce::String randomText (std::mt19937& random, bool path)
{
    // Built once and shared across calls. It mixes spaces, separators, quotes, ampersands and
    // angle brackets that the writer must escape, plus escaped non-ASCII bytes read as UTF-8, so a
    // round trip shows the text survives encoding.
    static const juce::String alphabet = juce::CharPointer_UTF8 ("abcXYZ 019_-.&<>\"'\\/\xc3\xa9\xe6\x97\xa5=;#");
    juce::String text = path ? "/" : "";
    const int length = std::uniform_int_distribution<int> (path ? 1 : 0, 40) (random);
    for (int i = 0; i < length; ++i)
        text += alphabet[std::uniform_int_distribution<int> (0, alphabet.length() - 1) (random)];
    return text;
}

// Draws only values the bank can hold exactly for the parameter's kind, so the round trip can
// demand equality for booleans and steps. A boolean is 0 or 1, and a stepped parameter with 3
// steps gets one of 0, 1/3, 2/3 or 1.
float randomValue (std::mt19937& random, int index)
{
    const auto& info = parameterInfos[(size_t) index];
    switch (info.kind)
    {
        case ParamValueKind::boolean: return (float) std::uniform_int_distribution<int> (0, 1) (random);
        case ParamValueKind::stepped:
            return (float) std::uniform_int_distribution<int> (0, info.steps) (random) / (float) info.steps;
        // Continuous parameters leave the switch and take the uniform draw below.
        case ParamValueKind::number: break;
    }
    // All the bank can hold: every way in keeps values to 0..1.
    return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
}

// Fills all 24 programs: each gets a random active channel, and both of its channels get a name
// ending in ".csp", a path and a value for every parameter. The current program is picked last
// from the same generator, so one seed always gives one fixed bank.
void randomise (CorvantaSaffrelAudioProcessor& processor, std::mt19937& random)
{
    for (int p = 0; p < 24; ++p)
    {
        auto& program = processor.getProgram (p);
        program.activeChannel.store (std::uniform_int_distribution<int> (0, 1) (random));
        for (int c = 0; c < 2; ++c)
        {
            program.presetName[(size_t) c] = randomText (random, false) + ".csp";
            program.channel[(size_t) c].irPath = randomText (random, true);
            for (int i = 0; i < numParameters; ++i)
                program.channel[(size_t) c].value[(size_t) i].store (randomValue (random, i));
        }
    }
    processor.setCurrentProgram (std::uniform_int_distribution<int> (0, 23) (random));
}

// Continuous values may shift by rounding in the saved text, so they get an absolute allowance of
// 0.000005 plus a relative 1e-7. For an expected 0.5 that comes to 0.00000505. Booleans, steps and
// the path must match exactly.
void expectSameChannel (const ProgramChannel& expected, const ProgramChannel& actual)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const float e = expected.value[(size_t) i].load();
        const float a = actual.value[(size_t) i].load();
        if (parameterInfos[(size_t) i].kind == ParamValueKind::number)
            EXPECT_NEAR (a, e, 0.000005 + 1.0e-7 * std::abs (e)) << parameterInfos[(size_t) i].key;
        else
            EXPECT_EQ (a, e) << parameterInfos[(size_t) i].key;
    }
    EXPECT_EQ (actual.irPath, expected.irPath);
}
}

//==============================================================================
TEST (StateLoading, RandomStatesRoundTrip)
{
    // A fixed seed makes every round draw the same banks on each run, so a failure reproduces.
    std::mt19937 random (20240611);
    for (int round = 0; round < 5; ++round)
    {
        // Tags each failure with its round, and the trace at 178 adds the program number, since
        // all rounds share one generator.
        SCOPED_TRACE (round);
        CorvantaSaffrelAudioProcessor source;
        randomise (source, random);
        // This saved block is used both to restore and, at the end, as the exact bytes the
        // restored processor must write again.
        const auto block = stateOf (source);

        CorvantaSaffrelAudioProcessor restored;
        // A fresh processor, so a default bank value cannot be mistaken for a restored one.
        restored.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (restored.getCurrentProgram(), source.getCurrentProgram());
        for (int p = 0; p < 24; ++p)
        {
            SCOPED_TRACE (p);
            auto& expected = source.getProgram (p);
            auto& actual = restored.getProgram (p);
            EXPECT_EQ (actual.activeChannel.load(), expected.activeChannel.load());
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_EQ (actual.presetName[(size_t) c], expected.presetName[(size_t) c]);
                expectSameChannel (expected.channel[(size_t) c], actual.channel[(size_t) c]);
            }
        }

        // The saved program's channel reached the live values.
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (restored.getLiveValue (i), restored.getParameter (i));
        EXPECT_EQ (restored.getIrPath(), source.getIrPath());

        // And the restored state writes the same document again.
        EXPECT_EQ (stateOf (restored), block);
    }
}

TEST (StateLoading, ProgramChunkRoundTripKeepsTheCurrentProgram)
{
    std::mt19937 random (7);
    CorvantaSaffrelAudioProcessor source;
    randomise (source, random);
    // With program 9 current, getCurrentProgramStateInformation saves program 9 alone.
    source.setCurrentProgram (9);
    source.getProgram (9).activeChannel.store (1);
    juce::MemoryBlock block;
    source.getCurrentProgramStateInformation (block);

    // Selecting 4 and then clearing programCalls leaves only the entries that the chunk load adds.
    RecordingProcessor restored;
    restored.setCurrentProgram (4);
    restored.programCalls.clear();
    restored.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());

    // A program chunk loads into whichever program is current, here 4, and not into the saved
    // program 9. The load records program 4 twice and never moves to 9.
    EXPECT_EQ (restored.getCurrentProgram(), 4);
    EXPECT_EQ (restored.programCalls, (std::vector<int> { 4, 4 }));
    EXPECT_EQ (restored.getProgram (4).activeChannel.load(), 1);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (restored.getProgram (4).presetName[(size_t) c], source.getProgram (9).presetName[(size_t) c]);
        expectSameChannel (source.getProgram (9).channel[(size_t) c], restored.getProgram (4).channel[(size_t) c]);
    }
    // Program 4's active channel is now B, so the live gain must come from channel index 1.
    EXPECT_EQ (restored.getLiveValue (ParamIndex::ampGain), restored.getProgram (4).channel[1].value[ParamIndex::ampGain].load());

    // Another root changes nothing.
    const auto before = stateOf (restored);
    const auto foreign = chunkOfText ("<otherPatch><Properties/></otherPatch>");
    restored.setCurrentProgramStateInformation (foreign.getData(), (int) foreign.getSize());
    // Comparing the whole written state catches a change anywhere in the bank, not only in the
    // current program.
    EXPECT_EQ (stateOf (restored), before);
}

TEST (StateLoading, RestoreSelectsProgramZeroThenTheSavedProgram)
{
    CorvantaSaffrelAudioProcessor source;
    source.getProgram (7).activeChannel.store (1);
    source.setCurrentProgram (7);
    // Program 7 is current with channel B active, so this gain can only reach the live values
    // again by restoring program 7.
    source.setParameter (ParamIndex::ampGain, 0.77f);

    RecordingProcessor restored;
    // Cleared so that only the selections made by the restore are checked.
    restored.programCalls.clear();
    loadState (restored, *source.createStateXml (false));
    // A full restore first selects program 0 and then the saved current program, 7, and it raises
    // the programLoaded flag.
    EXPECT_EQ (restored.programCalls, (std::vector<int> { 0, 7 }));
    EXPECT_EQ (restored.getCurrentProgram(), 7);
    EXPECT_EQ (restored.getProgram (7).activeChannel.load(), 1);
    EXPECT_FLOAT_EQ (restored.getLiveValue (ParamIndex::ampGain), 0.77f);
    EXPECT_TRUE (restored.getChangeFlags().programLoaded.load());

    // One pass per child of the root.
    auto xml = source.createStateXml (false);
    // With an extra child, the Properties child gives 0 then 7, and the "Extra" child gives 0
    // alone with no further selection, so the load ends on program 0.
    xml->createNewChildElement ("Extra");
    restored.programCalls.clear();
    EXPECT_EQ (restored.loadStateXml (std::move (xml), false), PresetLoadResult::stateLoaded);
    EXPECT_EQ (restored.programCalls, (std::vector<int> { 0, 7, 0 }));
    EXPECT_EQ (restored.getCurrentProgram(), 0);

    // A whole state of another root is taken but loads nothing.
    restored.programCalls.clear();
    // Only a null document is refused with notPatch; any parsed root reports stateLoaded.
    EXPECT_EQ (restored.loadStateXml (juce::parseXML ("<other><Properties/></other>"), false), PresetLoadResult::stateLoaded);
    EXPECT_TRUE (restored.programCalls.empty());
    EXPECT_EQ (restored.loadStateXml (nullptr, false), PresetLoadResult::notPatch);
}

TEST (StateLoading, ProgramAndChannelCaps)
{
    CorvantaSaffrelAudioProcessor source;
    // A marker in the last program: this 0.3 must survive while the extra programs that follow it
    // in the document hold 0.9.
    source.getProgram (23).channel[0].value[ParamIndex::ampGain].store (0.3f);
    auto xml = source.createStateXml (false);
    auto& properties = propertiesOf (*xml);

    // Six more programs, and a third channel in program 2.
    for (int extra = 0; extra < 6; ++extra)
    {
        // Each extra program is a deep copy of program 0 in which every channel's ampGain text is
        // 0.90000, so any of them read into the bank would show up as 0.9.
        auto* preset = new juce::XmlElement (*elements (properties)[0]);
        for (auto* channel : elements (*preset))
            elements (*channel)[ParamIndex::ampGain]->getFirstChildElement()->setText ("0.90000");
        properties.addChildElement (preset);
    }
    // A third channel, copied from program 2's first channel, with its own name and a gain of 0.9,
    // is appended to program 2.
    auto* third = new juce::XmlElement (*elements (*elements (properties)[2])[0]);
    third->setAttribute ("presetPath", "third.csp");
    elements (*third)[ParamIndex::ampGain]->getFirstChildElement()->setText ("0.90000");
    elements (properties)[2]->addChildElement (third);
    // 24 saved programs plus the 6 extra ones. The assert stops the test if the document is not
    // laid out as the indexing above assumes.
    ASSERT_EQ (elements (properties).size(), 30u);

    CorvantaSaffrelAudioProcessor restored;
    loadState (restored, *xml);
    // Only the first 24 program elements, and only the first two channel elements of each, are
    // read. Program 23 keeps 0.3, programs 0 to 22 keep the default gain of 0.185, and the third
    // channel leaves program 2's names and gains untouched.
    EXPECT_FLOAT_EQ (restored.getProgram (23).channel[0].value[ParamIndex::ampGain].load(), 0.3f);
    for (int p = 0; p < 23; ++p)
        EXPECT_FLOAT_EQ (restored.getProgram (p).channel[0].value[ParamIndex::ampGain].load(), 0.185f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (restored.getProgram (2).presetName[(size_t) c], "Clean Reverb.csp");
        EXPECT_FLOAT_EQ (restored.getProgram (2).channel[(size_t) c].value[ParamIndex::ampGain].load(), 0.185f);
    }

    // A state of five programs leaves the others as they were.
    auto five = source.createStateXml (false);
    // Drops program elements from the end until five remain.
    while (elements (propertiesOf (*five)).size() > 5)
        propertiesOf (*five).removeChildElement (elements (propertiesOf (*five)).back(), true);
    // Markers in programs 4, 5 and 20. Program 4 lies inside the five-program state and is
    // overwritten, while 5, 20 and 23 lie beyond it and keep what they had.
    restored.getProgram (4).presetName[0] = "four.csp";
    restored.getProgram (5).presetName[0] = "kept.csp";
    restored.getProgram (20).channel[1].value[ParamIndex::gateAtt].store (0.6f);
    loadState (restored, *five);
    EXPECT_EQ (restored.getProgram (4).presetName[0], "Clean Reverb.csp");
    EXPECT_EQ (restored.getProgram (5).presetName[0], "kept.csp");
    EXPECT_FLOAT_EQ (restored.getProgram (20).channel[1].value[ParamIndex::gateAtt].load(), 0.6f);
    EXPECT_FLOAT_EQ (restored.getProgram (23).channel[0].value[ParamIndex::ampGain].load(), 0.3f);
}

TEST (StateLoading, UnmatchedSelectionEndsOnProgramZeroChannelA)
{
    CorvantaSaffrelAudioProcessor source;
    source.getProgram (0).activeChannel.store (1);
    source.getProgram (6).activeChannel.store (1);
    // In the saved bank, programs 0 and 6 both have channel B active, and 6 is current.
    source.setCurrentProgram (6);

    // An empty "activePreset" reads 0 and so matches program 0 with its own channel B.
    struct Case { const char* activePreset; int programSixChannels; int channelOfProgramZero; };
    // "30" and "-1" name no program. "6" names program 6 but with its channel B element removed
    // while B is the saved active channel. Every case ends on program 0, with channel A except for
    // the empty text, and program 6 keeps its stored B.
    for (const Case c : { Case { "30", 2, 0 }, Case { "-1", 2, 0 }, Case { "6", 1, 0 }, Case { "", 2, 1 } })
    {
        SCOPED_TRACE (c.activePreset);
        auto xml = source.createStateXml (false);
        propertiesOf (*xml).setAttribute ("activePreset", c.activePreset);
        if (c.programSixChannels == 1)
            elements (propertiesOf (*xml))[6]->removeChildElement (elements (*elements (propertiesOf (*xml))[6])[1], true);

        CorvantaSaffrelAudioProcessor restored;
        // Starting on program 12 shows that the load sets the result rather than keeping the
        // previous selection.
        restored.setCurrentProgram (12);
        loadState (restored, *xml);
        EXPECT_EQ (restored.getCurrentProgram(), 0);
        EXPECT_EQ (restored.getProgram (0).activeChannel.load(), c.channelOfProgramZero);
        EXPECT_EQ (restored.getProgram (6).activeChannel.load(), 1);
    }
}

TEST (StateLoading, ActiveChannelsOutsideAAndBAreStoredAsA)
{
    struct Case { const char* text; int stored; };
    // The text is read as an integer that allows leading spaces, a sign and trailing junk, and
    // only a result of exactly 1 stores B. So 5, -1 and the overflow that saturates to the int
    // maximum all store A.
    const Case cases[] { { "1", 1 }, { " 1", 1 }, { "+1", 1 }, { "1x", 1 }, { "0", 0 },
                         { "5", 0 }, { "-1", 0 }, { "x1", 0 }, { "", 0 }, { "99999999999", 0 } };
    CorvantaSaffrelAudioProcessor source;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto xml = source.createStateXml (false);
        // The active channel of program 3 in a full state.
        elements (propertiesOf (*xml))[3]->setAttribute ("activeChannel", c.text);
        CorvantaSaffrelAudioProcessor restored;
        loadState (restored, *xml);
        EXPECT_EQ (restored.getProgram (3).activeChannel.load(), c.stored);

        // The same text in a single-program document, loaded into the restored processor's current
        // program, which after the restore above is program 0.
        auto program = source.createProgramXml();
        propertiesOf (*program).setAttribute ("activeChannel", c.text);
        restored.loadProgramXml (std::move (program));
        EXPECT_EQ (restored.getProgram (0).activeChannel.load(), c.stored);
    }
}

// readInteger skips leading whitespace, takes one sign and reads digits up to the first non-digit.
// It gives 0 when no digit follows, as for "- 2", and saturates on overflow. The minimum is
// written as -2147483647 - 1 because the literal 2147483648 is not an int.
TEST (StateLoading, IntegerAttributeReading)
{
    struct Case { const char* text; int value; };
    const Case cases[] { { "12", 12 }, { "  7", 7 }, { "+3", 3 }, { "-4", -4 }, { "3abc", 3 }, { "x", 0 },
                         { "", 0 }, { "- 2", 0 }, { "99999999999", 2147483647 }, { "-99999999999", -2147483647 - 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (PatchXmlReader::readInteger (c.text), c.value) << c.text;
}

//==============================================================================
TEST (PresetLoading, KeysAreFoundInTheFirstAttributeOfAnyTag)
{
    CorvantaSaffrelAudioProcessor processor;

    // Unknown keys, elements without attributes and a key in a later attribute change nothing.
    EXPECT_EQ (processor.loadStateXml (presetDocument ("<Value property=\"nothing\">0.9</Value><Value>0.9</Value>"
                                                       "<Value type=\"number\" property=\"inputVol\">0.9</Value>"
                                                       "<Value property=\"InputVol\">0.9</Value>"), true),
               PresetLoadResult::presetLoaded);
    // Nothing loads here: "nothing" is no key and the bare element has no attribute. In the other
    // two, inputVol sits in the second attribute and "InputVol" differs in case. So every
    // parameter keeps its default.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (processor.getParameter (i), parameterInfos[(size_t) i].defaultValue);

    // Only the first attribute's value matters, not the tag or attribute name. A Text tag and an
    // attribute called "name" still set their keys, "boolean" does not change how gateAtt reads
    // 0.25, and irPath is taken from the element's text.
    EXPECT_EQ (processor.loadStateXml (presetDocument ("<Text property=\"inputVol\">0.7</Text>"
                                                       "<Anything name=\"gateAtt\" type=\"boolean\">0.25</Anything>"
                                                       "<Value property=\"irPath\">/a.wav</Value>"
                                                       "<Value property=\"ampGain\">0.1</Value><Value property=\"ampGain\">0.2</Value>"), true),
               PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::inputVol), 0.7f);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::gateAtt), 0.25f);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.2f);   // the later element wins
    EXPECT_EQ (processor.getIrPath(), "/a.wav");
}

TEST (PresetLoading, ValueReadingsByKind)
{
    struct Case { const char* key; const char* text; float value; };
    // Booleans are on only for the exact text "true". Stepped texts are step numbers divided by
    // the step count, without rounding: inChannel "1.5" gives 0.5 out of 3 steps, and cabType1 "3"
    // gives 0.75 out of 4. Continuous texts parse as floats, skip leading spaces and accept
    // exponents, and unreadable text gives 0.
    const Case cases[] {
        { "hiq", "true", 1.0f }, { "hiq", "True", 0.0f }, { "hiq", " true", 0.0f }, { "hiq", "1", 0.0f },
        { "hiq", "false", 0.0f }, { "hiq", "", 0.0f },
        { "inChannel", "2", 2.0f / 3.0f }, { "inChannel", "1.5", 0.5f }, { "inChannel", "3", 1.0f },
        { "ampType", "1", 0.5f }, { "cabType1", "3", 0.75f }, { "micType2", "1", 1.0f / 3.0f },
        { "ampGain", "0.25", 0.25f }, { "ampGain", "  0.25", 0.25f }, { "ampGain", "abc", 0.0f }, { "ampGain", "", 0.0f }, { "ampGain", "2e-1", 0.2f },
        // Not a number: the parameter's default instead.
        { "ampGain", "nan", 0.185f }, { "ampGain", "-nan", 0.185f }, { "cabType2", "nan", 0.75f },
        // Outside 0..1: the nearer end, infinite values and those beyond the float range included.
        { "ampGain", "1.5", 1.0f }, { "ampGain", "-0.5", 0.0f }, { "ampMaster", "3", 1.0f }, { "ampGain", "-1e30", 0.0f },
        { "ampType", "3", 1.0f }, { "ampType", "1e30", 1.0f }, { "inChannel", "-1", 0.0f }, { "micType1", "4", 1.0f },
        { "ampGain", "inf", 1.0f }, { "ampGain", "-inf", 0.0f }, { "ampGain", "1e40", 1.0f }, { "ampGain", "-1e40", 0.0f },
        { "ampGain", "1e999", 1.0f }, { "ampGain", "Infinity", 1.0f }, { "micType1", "inf", 1.0f },
        { "cabType2", "-inf", 0.0f }, { "cabType1", "1e40", 1.0f }, { "micType2", "-1e40", 0.0f },
    };
    for (const auto& c : cases)
    {
        // findKey turns the key text into the parameter index that decodeValue expects.
        const int index = PatchXmlFormat::findKey (c.key);
        // Compared exactly, so a stepped result must be the same float as the quotient written in
        // the table, such as 2.0f / 3.0f.
        EXPECT_EQ (PatchXmlReader::decodeValue (index, c.text), c.value) << c.key << " '" << c.text << "'";
    }

    // The same through a whole preset: infinite and huge values at the ends, NaN the default.
    CorvantaSaffrelAudioProcessor processor;
    // ampMaster's default is 0.495, and cabType1 at 1e40 lands on its last step, which the text
    // check at the end confirms by that step's name.
    ASSERT_EQ (processor.loadStateXml (presetDocument (value ("ampGain", "inf") + value ("ampLow", "-inf")
                                                       + value ("ampMid", "1e40") + value ("ampHigh", "-1e40")
                                                       + value ("ampMaster", "nan") + value ("cabType1", "1e40")), true),
               PresetLoadResult::presetLoaded);
    EXPECT_EQ (processor.getParameter (ParamIndex::ampGain), 1.0f);
    EXPECT_EQ (processor.getParameter (ParamIndex::ampLow), 0.0f);
    EXPECT_EQ (processor.getParameter (ParamIndex::ampMid), 1.0f);
    EXPECT_EQ (processor.getParameter (ParamIndex::ampHigh), 0.0f);
    EXPECT_EQ (processor.getParameter (ParamIndex::ampMaster), 0.495f);
    EXPECT_EQ (processor.getParameterText (ParamIndex::cabType1), "Cloth Grill (1 x 8)");

    // A step read back writes the same step again.
    EXPECT_EQ (PatchXmlWriter::encodeValue (ParamIndex::inChannel, PatchXmlReader::decodeValue (ParamIndex::inChannel, "2")), "2");
    // micType1 step 1 decodes to 1/3 and encodes back to "1", so a stepped value survives a save
    // and reload.
    EXPECT_EQ (PatchXmlWriter::encodeValue (ParamIndex::micType1, PatchXmlReader::decodeValue (ParamIndex::micType1, "1")), "1");
}

TEST (PresetLoading, AppliesToTheActiveChannelOnlyAndNotifiesTheHostInOrder)
{
    CorvantaSaffrelAudioProcessor processor;
    processor.setCurrentProgram (2);
    processor.getProgram (2).activeChannel.store (1);
    processor.getProgram (2).presetName[1] = "Before.csp";
    // Hiding the cab section and clearing the flags sets a baseline that shows what the preset
    // does and does not touch.
    processor.cabSectionVisible.store (false);
    clearFlags (processor);

    // Records each parameter change sent to the host; it is attached only for the duration of this
    // load.
    ParameterChangeRecorder recorder;
    processor.addListener (&recorder);
    const auto result = processor.loadStateXml (presetDocument (value ("gateDec", "0.3") + value ("gateAtt", "0.2")
                                                                + value ("ampGain", "nan")), true);
    processor.removeListener (&recorder);

    EXPECT_EQ (result, PresetLoadResult::presetLoaded);
    // The host is notified once per keyed element, in document order, and the NaN gain arrives
    // already replaced by its default of 0.185.
    EXPECT_EQ (recorder.changes, (std::vector<std::pair<int, float>> { { ParamIndex::gateDec, 0.3f },
                                                                     { ParamIndex::gateAtt, 0.2f },
                                                                     { ParamIndex::ampGain, 0.185f } }));
    EXPECT_FLOAT_EQ (processor.getLiveValue (ParamIndex::gateDec), 0.3f);
    // Values land in program 2's active channel B. Channel A keeps a gateAtt of 0, and the
    // channel's name, the active choice and the cab visibility stay as they were.
    EXPECT_FLOAT_EQ (processor.getProgram (2).channel[1].value[ParamIndex::gateAtt].load(), 0.2f);
    EXPECT_FLOAT_EQ (processor.getProgram (2).channel[0].value[ParamIndex::gateAtt].load(), 0.0f);
    EXPECT_EQ (processor.getProgram (2).presetName[1], "Before.csp");
    EXPECT_EQ (processor.getProgram (2).activeChannel.load(), 1);
    EXPECT_FALSE (processor.cabSectionVisible.load());
    EXPECT_TRUE (processor.getChangeFlags().parameterChanged.load());

    // Without an "irPath" element the path and its flag stay.
    processor.setIrPath ("/kept.wav");
    // Both flags are still clear at this point, so the raise checked at 465 comes only from the
    // irPath element of the next load.
    EXPECT_FALSE (processor.getChangeFlags().irPathChanged.load());
    EXPECT_FALSE (processor.getChangeFlags().programLoaded.load());

    // A Text tag with type "text" carries the path, since only the key in the first attribute
    // matters.
    processor.loadStateXml (presetDocument ("<Text property=\"irPath\" type=\"text\">/new.wav</Text>"), true);
    EXPECT_EQ (processor.getIrPath(), "/new.wav");
    EXPECT_TRUE (processor.getChangeFlags().irPathChanged.load());
}

TEST (PresetLoading, ChannelValuesAreStoredSilently)
{
    CorvantaSaffrelAudioProcessor processor;
    clearFlags (processor);
    auto xml = presetDocument (value ("ampGain", "0.4") + "<Text property=\"irPath\">/x.wav</Text>" + value ("ampGain", "0.6"));
    // Reading starts at the first keyed element and walks on through its siblings, straight into
    // program 5's channel B. So the later ampGain of 0.6 wins, and the path comes from the Text
    // element between the two.
    PatchXmlReader::readChannelProperties (processor, propertiesOf (*xml).getFirstChildElement(), 5, 1);
    EXPECT_FLOAT_EQ (processor.getProgram (5).channel[1].value[ParamIndex::ampGain].load(), 0.6f);
    EXPECT_EQ (processor.getProgram (5).channel[1].irPath, "/x.wav");
    // The live gain keeps its default of 0.185 and no flag rises: this path stores values without
    // applying them or notifying anyone.
    EXPECT_FLOAT_EQ (processor.getLiveValue (ParamIndex::ampGain), 0.185f);
    EXPECT_FALSE (anyFlag (processor));

    // A null start element makes either reader do nothing and raise no flag.
    PatchXmlReader::readChannelProperties (processor, nullptr, 5, 1);
    PatchXmlReader::applyPresetProperties (processor, nullptr);
    EXPECT_FALSE (anyFlag (processor));
}

TEST (PresetLoading, ProductCheckAndVersionResults)
{
    CorvantaSaffrelAudioProcessor processor;
    const auto gain = value ("ampGain", "0.3");

    struct Case { std::string attributes; PresetLoadResult result; };
    const std::string product = "deviceProductID=\"com.orvane.corvantasaffrel\" deviceVersion=\"1.1.3\" ";
    // The product ID must be the first attribute and match exactly, case included, and a missing
    // one counts as foreign. The version only marks newer presets: "2.1" and "10" are newer, while
    // "2", "2.0.1", "new" or no version at all load normally.
    const Case cases[] {
        { "deviceVersion=\"1.1.3\" deviceProductID=\"com.orvane.corvantasaffrel\" presetVersion=\"2.0\"", PresetLoadResult::foreignProduct },
        { "deviceProductID=\"com.orvane.other\" deviceVersion=\"1.1.3\" presetVersion=\"2.0\"", PresetLoadResult::foreignProduct },
        { "deviceProductID=\"COM.ORVANE.CORVANTASAFFREL\"", PresetLoadResult::foreignProduct },
        { "", PresetLoadResult::foreignProduct },
        { product + "presetVersion=\"2.0\"", PresetLoadResult::presetLoaded },
        { product + "presetVersion=\"2\"", PresetLoadResult::presetLoaded },
        { product + "presetVersion=\"2.0.1\"", PresetLoadResult::presetLoaded },
        { product + "presetVersion=\"new\"", PresetLoadResult::presetLoaded },
        { product, PresetLoadResult::presetLoaded },
        { product + "presetVersion=\"2.1\"", PresetLoadResult::newerPresetVersion },
        { product + "presetVersion=\"10\"", PresetLoadResult::newerPresetVersion },
        { product + "other=\"1\" presetVersion=\"1.0\"", PresetLoadResult::presetLoaded },   // read by position
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // Resetting the gain each round lets a foreign result show that nothing was applied. Both
        // loaded and newer results apply the 0.3.
        processor.setParameter (ParamIndex::ampGain, 0.185f);
        EXPECT_EQ (processor.loadStateXml (presetDocument (gain, c.attributes), true), c.result);
        EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain),
                         c.result == PresetLoadResult::foreignProduct ? 0.185f : 0.3f);
    }
}

TEST (PresetLoading, DocumentsThatAreNoPreset)
{
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::ampGain, 0.185f);
    // A snapshot taken after the gain is set; it is compared at the end, once the gain has been
    // put back to the same value.
    const auto before = stateOf (processor);

    // A missing document, a foreign root even with the right product, and a root without
    // Properties all give notPatch.
    EXPECT_EQ (processor.loadStateXml (nullptr, true), PresetLoadResult::notPatch);
    EXPECT_EQ (processor.loadStateXml (juce::parseXML ("<other><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                                                       + value ("ampGain", "0.3") + "</Properties></other>"), true),
               PresetLoadResult::notPatch);
    EXPECT_EQ (processor.loadStateXml (juce::parseXML ("<orvanePatch><DeviceName/></orvanePatch>"), true), PresetLoadResult::notPatch);

    // Tag names of the root and of "Properties" ignore case; only the first "Properties" counts.
    EXPECT_EQ (processor.loadStateXml (juce::parseXML ("<ORVANEPATCH><properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                                                       + value ("ampGain", "0.3") + "</properties><Properties>"
                                                       + value ("ampGain", "0.4") + "</Properties></ORVANEPATCH>"), true),
               PresetLoadResult::presetLoaded);
    // The value came from the first, lower-case Properties element (0.3), not from the second
    // one's 0.4.
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.3f);

    // A whole state offered as a preset applies nothing.
    processor.setParameter (ParamIndex::ampGain, 0.185f);
    CorvantaSaffrelAudioProcessor other;
    other.setParameter (ParamIndex::ampGain, 0.9f);
    // A full state's Properties holds program elements with no keyed values directly inside. The
    // load therefore reports presetLoaded, yet the written state still equals the snapshot.
    EXPECT_EQ (processor.loadStateXml (other.createStateXml (false), true), PresetLoadResult::presetLoaded);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (PresetLoading, IsXmlPresetDifferent)
{
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::gateAtt, 0.5f);
    processor.setParameter (ParamIndex::ampType, 0.4f);
    processor.setParameter (ParamIndex::hiq, 0.3f);
    processor.setIrPath ("/room.wav");
    // The preset form of the current values. Each comparison gets a fresh copy because
    // isXmlPresetDifferent takes ownership of its document.
    const auto saved = processor.createStateXml (true);
    auto copy = [&saved] { return std::make_unique<juce::XmlElement> (*saved); };

    EXPECT_FALSE (processor.isXmlPresetDifferent (copy()));

    processor.setParameter (ParamIndex::gateAtt, 0.50002f);
    // A continuous value counts as different at 0.00002 away, but not at 0.000005.
    EXPECT_TRUE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::gateAtt, 0.500005f);
    EXPECT_FALSE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::gateAtt, 0.5f);

    // For ampType, 0.4 and 0.45 fall on the same step, while 0.6 falls on another.
    processor.setParameter (ParamIndex::ampType, 0.45f);   // the same step
    EXPECT_FALSE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::ampType, 0.6f);
    EXPECT_TRUE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::ampType, 0.4f);

    // hiq saved at 0.3 counts as on, the same as 1.0; only 0.0 differs from it.
    processor.setParameter (ParamIndex::hiq, 1.0f);        // still on
    EXPECT_FALSE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::hiq, 0.0f);
    EXPECT_TRUE (processor.isXmlPresetDifferent (copy()));
    processor.setParameter (ParamIndex::hiq, 0.3f);

    // Paths are compared with case significant.
    processor.setIrPath ("/Room.wav");
    EXPECT_TRUE (processor.isXmlPresetDifferent (copy()));
    processor.setIrPath ("/room.wav");

    // Where there is nothing to compare the answer is "not different": no document, a root without
    // Properties, a foreign root, a full state, or only unknown and bare elements.
    EXPECT_FALSE (processor.isXmlPresetDifferent (nullptr));
    EXPECT_FALSE (processor.isXmlPresetDifferent (juce::parseXML ("<orvanePatch/>")));
    EXPECT_FALSE (processor.isXmlPresetDifferent (juce::parseXML ("<other><Properties>" + value ("ampGain", "0.9") + "</Properties></other>")));
    EXPECT_FALSE (processor.isXmlPresetDifferent (processor.createStateXml (false)));   // nothing keyed directly inside
    EXPECT_FALSE (processor.isXmlPresetDifferent (presetDocument ("<Value property=\"unknown\">7</Value><Value/>")));
    // No product attributes are needed here: an empty Properties followed by a lower-case one
    // holding ampGain 0.9 counts as different.
    EXPECT_TRUE (processor.isXmlPresetDifferent (juce::parseXML ("<orvanePatch><Properties/><properties>"
                                                                 + value ("ampGain", "0.9") + "</properties></orvanePatch>")));

    // A value is compared as it would load: NaN as the default, an infinite one at the nearer end.
    EXPECT_FALSE (processor.isXmlPresetDifferent (presetDocument (value ("ampGain", "nan") + value ("cabType2", "nan"))));
    // "inf" reads as 1, which differs from cabType2's default of 0.75 until cabType2 is set to 1.
    EXPECT_TRUE (processor.isXmlPresetDifferent (presetDocument (value ("cabType2", "inf"))));
    processor.setParameter (ParamIndex::cabType2, 1.0f);
    EXPECT_FALSE (processor.isXmlPresetDifferent (presetDocument (value ("cabType2", "inf"))));
    EXPECT_FALSE (processor.isXmlPresetDifferent (presetDocument (value ("cabType2", "1e40"))));
    processor.setParameter (ParamIndex::ampGain, 0.3f);
    // NaN compares as the default 0.185, which no longer matches the gain set to 0.3.
    EXPECT_TRUE (processor.isXmlPresetDifferent (presetDocument (value ("ampGain", "nan"))));
}

TEST (PresetLoading, PresetFiles)
{
    TempFolder folder;
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::ampGain, 0.6f);
    // The saved file holds the 0.6 gain and the processor's empty path.
    ASSERT_TRUE (processor.savePresetFile (folder.file ("a.csp")));

    // Without "irPath": the path and its flag stay.
    const auto noPath = folder.file ("nopath.csp");
    // A hand-written preset with version 2.1, a single value and no path element.
    noPath.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvanePatch version=\"1.0\">\n"
                            "  <Properties deviceProductID=\"com.orvane.corvantasaffrel\" deviceVersion=\"1.1.3\"\n"
                            "              presetVersion=\"2.1\">\n    " + value ("micRatio", "0.25") + "\n  </Properties>\n</orvanePatch>\n");

    CorvantaSaffrelAudioProcessor other;
    other.setIrPath ("/kept.wav");
    clearFlags (other);
    // A newer version is reported, but the value is applied anyway.
    EXPECT_EQ (other.loadPresetFile (noPath.getFullPathName()), PresetLoadResult::newerPresetVersion);
    EXPECT_FLOAT_EQ (other.getParameter (ParamIndex::micRatio), 0.25f);
    EXPECT_EQ (other.getIrPath(), "/kept.wav");
    EXPECT_FALSE (other.getChangeFlags().irPathChanged.load());

    EXPECT_EQ (other.loadPresetFile (folder.file ("a.csp").getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (other.getParameter (ParamIndex::ampGain), 0.6f);
    EXPECT_EQ (other.getIrPath(), "");
    // The saved preset carries its empty path, so loading it replaces "/kept.wav" with "" and
    // raises the flag.
    EXPECT_TRUE (other.getChangeFlags().irPathChanged.load());

    const auto before = stateOf (other);
    // A missing file, a folder and an empty path all give notPatch and leave the written state
    // byte for byte as before.
    EXPECT_EQ (other.loadPresetFile (folder.file ("missing.csp").getFullPathName()), PresetLoadResult::notPatch);
    EXPECT_EQ (other.loadPresetFile (folder.path().getFullPathName()), PresetLoadResult::notPatch);
    EXPECT_EQ (other.loadPresetFile (""), PresetLoadResult::notPatch);
    EXPECT_EQ (stateOf (other), before);
}
