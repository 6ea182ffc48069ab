/*
 * Checks the XML the processor writes. A fresh instance's whole state, program chunk and preset
 * file are compared element by element against a shared header check and the 46 default entries of
 * a channel. The tests then cover value encoding case by case, the binary chunk layout, program
 * names derived from stored preset names, the preset folder under a temporary HOME, and a saved
 * preset file that a second instance loads back. Attribute names are compared as ordered lists, so
 * attribute order is part of what is tested.
 */
#include "PatchTestSupport.h"

#include "processor/PatchXmlFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace patchtest;

namespace
{
// One expected Value element: key is its property attribute, type its type attribute and text its
// content.
struct ExpectedValue
{
    const char* key;
    const char* type;
    const char* text;
};

// A channel at its defaults, in the order the documents list it.
const std::vector<ExpectedValue> freshChannel {
    { "bypass", "boolean", "true" },       { "inChannel", "number", "0" },         { "inputVol", "number", "0.50000" },
    { "gateOn", "boolean", "false" },      { "gateThr", "number", "0.00000" },     { "gateAtt", "number", "0.00000" },
    { "gateDec", "number", "0.00000" },    { "hiq", "boolean", "false" },          { "ampOn", "boolean", "true" },
    { "ampType", "number", "2" },          { "ampChannel", "boolean", "false" },   { "ampGain", "number", "0.18500" },
    { "ampLow", "number", "0.67500" },     { "ampMid", "number", "0.40500" },      { "ampHigh", "number", "0.35000" },
    { "ampPresence", "number", "0.18500" },{ "ampMaster", "number", "0.49500" },   { "fxOn", "boolean", "true" },
    { "fxSync", "boolean", "false" },      { "fxSpeed", "number", "0.00000" },     { "fxDepth", "number", "0.00000" },
    { "fxReverb", "number", "0.35500" },   { "cabIrType", "boolean", "false" },    { "cabOn1", "boolean", "true" },
    { "cabType1", "number", "1" },         { "micType1", "number", "0" },          { "micPhase1", "boolean", "false" },
    { "micAngle1", "boolean", "false" },   { "mixAxis1", "number", "0.21875" },    { "micDistance1", "number", "0.00000" },
    { "micPan1", "number", "0.00000" },    { "micVol1", "number", "0.50000" },     { "cabOn2", "boolean", "true" },
    { "cabType2", "number", "3" },         { "micType2", "number", "3" },          { "micPhase2", "boolean", "false" },
    { "micAngle2", "boolean", "true" },    { "mixAxis2", "number", "0.79167" },    { "micDistance2", "number", "0.00000" },
    { "micPan2", "number", "1.00000" },    { "micVol2", "number", "0.50000" },     { "micRatio", "number", "0.50000" },
    { "limiterOn", "boolean", "false" },   { "outputVol", "number", "0.50000" },   { "autoResample", "boolean", "false" },
};

// A channel holds 45 Value elements in freshChannel order, followed by one Text element for
// irPath. The size assertion returns before children[45] is read on a short list.
void expectFreshChannelContent (const juce::XmlElement& parent)
{
    const auto children = elements (parent);
    ASSERT_EQ (children.size(), 46u);
    for (size_t i = 0; i < freshChannel.size(); ++i)
    {
        // Each failure names the property it occurred on.
        SCOPED_TRACE (freshChannel[i].key);
        const auto& e = *children[i];
        EXPECT_EQ (e.getTagName(), "Value");
        EXPECT_EQ (attributeNames (e), (std::vector<std::string> { "property", "type" }));
        EXPECT_EQ (e.getAttributeValue (0), freshChannel[i].key);
        EXPECT_EQ (e.getAttributeValue (1), freshChannel[i].type);
        EXPECT_EQ (e.getAllSubText(), freshChannel[i].text);
    }

    const auto& text = *children[45];
    EXPECT_EQ (text.getTagName(), "Text");
    EXPECT_EQ (attributeNames (text), (std::vector<std::string> { "property", "type" }));
    EXPECT_EQ (text.getAttributeValue (0), "irPath");
    EXPECT_EQ (text.getAttributeValue (1), "text");
    // An empty IR path is still written as a single empty text node, not as an element with no
    // children.
    ASSERT_EQ (text.getNumChildElements(), 1);
    EXPECT_TRUE (text.getFirstChildElement()->isTextElement());
    EXPECT_EQ (text.getFirstChildElement()->getText(), "");
}

// propertyAttributes lists the expected Properties attribute names in order. Only the first three
// values are checked here, because the fourth (activePreset, activeChannel or absent) differs by
// document and is checked by the caller.
void expectHeader (const juce::XmlElement& root, const std::vector<std::string>& propertyAttributes)
{
    EXPECT_EQ (root.getTagName(), "orvanePatch");
    EXPECT_EQ (attributeNames (root), (std::vector<std::string> { "version" }));
    EXPECT_EQ (root.getAttributeValue (0), "1.0");

    const auto top = elements (root);
    ASSERT_EQ (top.size(), 2u);
    EXPECT_EQ (top[0]->getTagName(), "DeviceName");
    EXPECT_EQ (top[0]->getAllSubText(), "Corvanta Saffrel");
    EXPECT_EQ (top[1]->getTagName(), "Properties");
    EXPECT_EQ (attributeNames (*top[1]), propertyAttributes);
    EXPECT_EQ (top[1]->getAttributeValue (0), "com.orvane.corvantasaffrel");
    EXPECT_EQ (top[1]->getAttributeValue (1), "1.1.3");
    EXPECT_EQ (top[1]->getAttributeValue (2), "2.0");
}
}

// The whole state holds 24 presets with two channels each, all at the default preset path and
// defaults, with activePreset and every activeChannel at 0.
TEST (PatchXmlWriter, WholeStateOfAFreshInstance)
{
    CorvantaSaffrelAudioProcessor processor;
    const auto xml = processor.createStateXml (false);
    expectHeader (*xml, { "deviceProductID", "deviceVersion", "presetVersion", "activePreset" });

    auto* properties = elements (*xml)[1];
    EXPECT_EQ (properties->getAttributeValue (3), "0");

    const auto presets = elements (*properties);
    ASSERT_EQ (presets.size(), 24u);
    int channels = 0;
    for (int p = 0; p < 24; ++p)
    {
        SCOPED_TRACE (p);
        EXPECT_EQ (presets[(size_t) p]->getTagName(), "Preset");
        EXPECT_EQ (attributeNames (*presets[(size_t) p]), (std::vector<std::string> { "preset", "activeChannel" }));
        EXPECT_EQ (presets[(size_t) p]->getAttributeValue (0), juce::String (p));
        EXPECT_EQ (presets[(size_t) p]->getAttributeValue (1), "0");

        const auto pair = elements (*presets[(size_t) p]);
        ASSERT_EQ (pair.size(), 2u);
        for (int c = 0; c < 2; ++c)
        {
            ++channels;
            EXPECT_EQ (pair[(size_t) c]->getTagName(), "Channel");
            EXPECT_EQ (attributeNames (*pair[(size_t) c]), (std::vector<std::string> { "channel", "presetPath" }));
            EXPECT_EQ (pair[(size_t) c]->getAttributeValue (0), juce::String (c));
            EXPECT_EQ (pair[(size_t) c]->getAttributeValue (1), "Clean Reverb.csp");
            expectFreshChannelContent (*pair[(size_t) c]);
        }
    }
    // 24 presets times 2 channels gives 48, which shows both loops ran to the end.
    EXPECT_EQ (channels, 48);
}

// The program chunk carries activeChannel in place of activePreset and lists the two channels
// directly under Properties. The preset file, from createStateXml (true), drops the fourth
// attribute and holds one channel's 46 entries straight under Properties, with no Channel wrapper.
TEST (PatchXmlWriter, ProgramChunkAndPresetFileOfAFreshInstance)
{
    CorvantaSaffrelAudioProcessor processor;

    const auto program = processor.createProgramXml();
    expectHeader (*program, { "deviceProductID", "deviceVersion", "presetVersion", "activeChannel" });
    auto* properties = elements (*program)[1];
    EXPECT_EQ (properties->getAttributeValue (3), "0");
    const auto channels = elements (*properties);
    ASSERT_EQ (channels.size(), 2u);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (channels[(size_t) c]->getTagName(), "Channel");
        EXPECT_EQ (channels[(size_t) c]->getStringAttribute ("channel"), juce::String (c));
        EXPECT_EQ (channels[(size_t) c]->getStringAttribute ("presetPath"), "Clean Reverb.csp");
        expectFreshChannelContent (*channels[(size_t) c]);
    }

    const auto preset = processor.createStateXml (true);
    expectHeader (*preset, { "deviceProductID", "deviceVersion", "presetVersion" });
    expectFreshChannelContent (*elements (*preset)[1]);
}

// The preset file takes the current program's live values, so the stores into program 3's inactive
// channel 0 and program 0's channel 1 do not show up. Entries 11, 7 and 45 are ampGain, hiq and
// irPath in freshChannel order, so 0.7 is written as 0.70000 and hiq 1 as true.
TEST (PatchXmlWriter, PresetFileHoldsTheCurrentProgramsActiveChannel)
{
    CorvantaSaffrelAudioProcessor processor;
    processor.setCurrentProgram (3);
    processor.getProgram (3).activeChannel.store (1);
    processor.setParameter (ParamIndex::ampGain, 0.7f);
    processor.setParameter (ParamIndex::hiq, 1.0f);
    processor.setIrPath ("/irs/room b.wav");
    processor.getProgram (3).channel[0].value[ParamIndex::ampGain].store (0.1f);
    processor.getProgram (0).channel[1].value[ParamIndex::ampGain].store (0.2f);

    const auto preset = processor.createStateXml (true);
    const auto content = elements (*elements (*preset)[1]);
    EXPECT_EQ (content[11]->getAllSubText(), "0.70000");
    EXPECT_EQ (content[7]->getAllSubText(), "true");
    EXPECT_EQ (content[45]->getAllSubText(), "/irs/room b.wav");

    const auto state = processor.createStateXml (false);
    // The whole state records the current program as activePreset 3, and the fourth Preset element
    // carries activeChannel 1.
    EXPECT_EQ (elements (*state)[1]->getAttributeValue (3), "3");
    EXPECT_EQ (elements (*elements (*state)[1])[3]->getAttributeValue (1), "1");
}

TEST (PatchXmlWriter, ValueEncoding)
{
    struct Case { int index; float value; const char* text; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stepped parameters write an integer, boolean ones write true for 0.0001 and false for zero,
    // negatives and NaN, and the rest write five decimals. The inChannel cases fit a product by
    // three rounded half up: 2.0 gives 6, 1/3 gives 1, and 0.5 gives 1.5 and so 2.
    const Case cases[] {
        { ParamIndex::inChannel, 0.5f, "2" },            // between steps: the step above
        { ParamIndex::inChannel, 1.0f / 3.0f, "1" },     // needs the single-precision product
        { ParamIndex::inChannel, 2.0f / 3.0f, "2" },
        { ParamIndex::micType1, 1.0f / 3.0f, "1" },
        { ParamIndex::inChannel, -0.1f, "0" },           // no "-0"
        { ParamIndex::cabType1, 1.0f, "4" },
        { ParamIndex::ampType, 0.75f, "2" },
        { ParamIndex::inChannel, 2.0f, "6" },            // outside 0 to 1, kept
        { ParamIndex::hiq, 0.0001f, "true" },
        { ParamIndex::hiq, 0.0f, "false" },
        { ParamIndex::hiq, -1.0f, "false" },
        { ParamIndex::hiq, nan, "false" },
        { ParamIndex::ampGain, 0.123456f, "0.12346" },
        { ParamIndex::ampGain, 0.999996f, "1.00000" },
        { ParamIndex::ampGain, 0.185f, "0.18500" },
        { ParamIndex::ampGain, 0.21875f, "0.21875" },
        { ParamIndex::ampGain, 0.0f, "0.00000" },
        { ParamIndex::ampGain, 1.0f, "1.00000" },
        { ParamIndex::ampGain, -0.25f, "-0.25000" },
        { ParamIndex::ampGain, 12.5f, "12.50000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatchXmlWriter::encodeValue (c.index, c.value), c.text) << c.index << " " << c.value;

    // Huge values still write a number that reads back as the same float.
    const auto huge = PatchXmlWriter::encodeValue (ParamIndex::ampGain, 3.0e38f);
    // The check goes through parsing, so it holds whatever digits the writer chooses for such a
    // value.
    EXPECT_EQ (static_cast<float> (huge.getDoubleValue()), 3.0e38f) << huge;
}

// The whole state and the current program's chunk share one layout: a four-byte tag, a four-byte
// length, the XML text and a zero byte. The length therefore equals the block size minus 9.
TEST (PatchXmlWriter, ChunkLayout)
{
    CorvantaSaffrelAudioProcessor processor;
    for (const bool wholeState : { true, false })
    {
        juce::MemoryBlock block;
        if (wholeState)
            processor.getStateInformation (block);
        else
            processor.getCurrentProgramStateInformation (block);

        const auto* bytes = static_cast<const char*> (block.getData());
        // More than 9 bytes means at least one text byte, so the reads below stay inside the
        // block.
        ASSERT_GT (block.getSize(), 9u);
        EXPECT_EQ (std::string (bytes, 4), "VC2!");
        std::uint32_t length;
        // Copied in host byte order, so the length is expected in the byte order of the machine
        // running the test.
        std::memcpy (&length, bytes + 4, 4);
        EXPECT_EQ (length, block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);

        // One line, no declaration, the root first.
        const std::string text (bytes + 8, length);
        // rfind from position 0 returns 0 only when the text starts with the root tag.
        EXPECT_EQ (text.rfind ("<orvanePatch version=\"1.0\">", 0), 0u);
        EXPECT_EQ (text.find ('\n'), std::string::npos);
        EXPECT_EQ (text.find ("<?xml"), std::string::npos);
    }

    // Writing replaces what the block held.
    juce::MemoryBlock block (1000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
}

// A program's name is its active channel's stored preset name with the folder part and the last
// extension removed. "a.b.c.csp" keeps "a.b.c", a name with no dot is left as is, and an empty
// name stays empty.
TEST (PatchXmlWriter, ProgramNames)
{
    CorvantaSaffrelAudioProcessor processor;
    EXPECT_EQ (processor.getProgramName (0), "Clean Reverb");

    struct Case { const char* stored; const char* name; };
    const Case cases[] {
        { "My Preset.csp", "My Preset" },
        { "NoDot", "NoDot" },
        { "a.b.c.csp", "a.b.c" },
        { "Sub/Lead.csp", "Lead" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        processor.getProgram (5).presetName[1] = c.stored;
        processor.getProgram (5).activeChannel.store (1);
        EXPECT_EQ (processor.getProgramName (5), c.name) << c.stored;
        // Back on channel 0 the default name returns, so the store into presetName[1] touched only
        // channel 1.
        processor.getProgram (5).activeChannel.store (0);
        EXPECT_EQ (processor.getProgramName (5), "Clean Reverb");
    }

    // Indices outside 0 to 23 give an empty name.
    EXPECT_EQ (processor.getProgramName (24), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

// getPresetFolder only computes the path under the temporary HOME, since the folder does not exist
// yet. ensurePresetFolder creates it, and a second call on the existing folder leaves it a
// directory.
TEST (PatchXmlWriter, PresetFolderIsCreatedUnderTheUsersDocuments)
{
    ScopedTempHome home;
    const auto expected = home.home().getChildFile ("Documents").getChildFile ("Orvane")
                              .getChildFile ("Presets").getChildFile ("CorvantaSaffrel");
    EXPECT_EQ (CorvantaSaffrelAudioProcessor::getPresetFolder(), expected);
    EXPECT_FALSE (expected.exists());

    CorvantaSaffrelAudioProcessor processor;
    processor.ensurePresetFolder();
    EXPECT_TRUE (expected.isDirectory());
    processor.ensurePresetFolder();
    EXPECT_TRUE (expected.isDirectory());
}

// savePresetFile creates the missing sub and dir folders, and unlike the chunks the file starts
// with an XML declaration. isXmlPresetDifferent returning false means the parsed file matches the
// state that was saved, and a second instance loading it gets gateAtt back as 0.4.
TEST (PatchXmlWriter, SavedPresetFileHasADeclarationAndReadsBack)
{
    TempFolder folder;
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::gateAtt, 0.4f);
    const auto file = folder.file ("sub/dir/Saved.csp");
    ASSERT_TRUE (processor.savePresetFile (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 60);
    EXPECT_FALSE (processor.isXmlPresetDifferent (juce::parseXML (file)));

    CorvantaSaffrelAudioProcessor other;
    EXPECT_EQ (other.loadPresetFile (file.getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (other.getParameter (ParamIndex::gateAtt), 0.4f);
}
