#include "PatchTestSupport.h"

#include "processor/PatchXmlParser.h"

#include <gtest/gtest.h>

using namespace patchtest;

namespace
{
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<orvanePatch>";
    for (int i = 0; i < depth; ++i)
        text += "</orvanePatch>";
    return text;
}

std::string bytesOf (const juce::MemoryBlock& block) { return block.toString().toStdString(); }

// A whole state that differs from a fresh instance, as the text inside its chunk.
std::string validStateText()
{
    CorvantaSaffrelAudioProcessor source;
    source.setCurrentProgram (4);
    source.setParameter (ParamIndex::ampGain, 0.9f);
    const auto block = stateOf (source);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
}

TEST (MalformedInput, HostBlocksThatChangeNothing)
{
    const auto text = validStateText();
    auto withLength = [&text] (std::int32_t length, size_t keep)
    {
        auto block = chunkOfText (text);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
        block.setSize (keep);
        return block;
    };

    std::vector<std::pair<std::string, juce::MemoryBlock>> blocks;
    blocks.emplace_back ("empty", juce::MemoryBlock());
    blocks.emplace_back ("one byte", juce::MemoryBlock ("V", 1));
    blocks.emplace_back ("magic only", juce::MemoryBlock ("VC2!\0\0\0\0", 8));
    blocks.emplace_back ("length 0", withLength (0, text.size() + 9));
    blocks.emplace_back ("negative length", withLength (-5, text.size() + 9));
    blocks.emplace_back ("length beyond a truncated block", withLength ((std::int32_t) text.size(), text.size() / 2));
    blocks.emplace_back ("one byte short", withLength ((std::int32_t) text.size(), text.size() + 7));
    auto wrongMagic = chunkOfText (text);
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    blocks.emplace_back ("wrong magic", wrongMagic);
    blocks.emplace_back ("garbage text", chunkOfText ("<<<>>> not xml &&&"));
    blocks.emplace_back ("unclosed", chunkOfText ("<orvanePatch><Properties activePreset=\"3\">"));
    blocks.emplace_back ("invalid UTF-8", chunkOfText ("<orvanePatch name=\"\xff\xfe\"><Properties/></orvanePatch>"));
    blocks.emplace_back ("ends inside a character", chunkOfText ("<orvanePatch><Properties/></orvanePatch>\xf0"));
    blocks.emplace_back ("nested deeply", chunkOfText (nested (200000)));
    blocks.emplace_back ("document type", chunkOfText ("<!DOCTYPE x [<!ENTITY e \"<Preset>\">]><orvanePatch>&e;</orvanePatch>"));
    blocks.emplace_back ("text before the root", chunkOfText ("x<orvanePatch/>"));
    std::vector<std::uint8_t> legacySize (11432, 0);
    blocks.emplace_back ("older size, version 0", juce::MemoryBlock (legacySize.data(), legacySize.size()));
    std::vector<std::uint8_t> random (5000);
    juce::Random generator (99);
    for (auto& b : random)
        b = (std::uint8_t) generator.nextInt (256);
    blocks.emplace_back ("random bytes", juce::MemoryBlock (random.data(), random.size()));

    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        RecordingProcessor processor;
        processor.setCurrentProgram (2);
        processor.programCalls.clear();
        clearFlags (processor);
        const auto before = stateOf (processor);

        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (bytesOf (stateOf (processor)), bytesOf (before));
        EXPECT_TRUE (processor.programCalls.empty());
        EXPECT_FALSE (anyFlag (processor));
    }

    // A null pointer with a size is refused as well.
    CorvantaSaffrelAudioProcessor processor;
    processor.setStateInformation (nullptr, 11432);
    processor.setStateInformation (nullptr, 476);
    processor.setCurrentProgramStateInformation (nullptr, 476);
    processor.setCurrentProgramStateInformation (nullptr, 100);

    // The same text in a well-formed block loads, and so does one whose
    // length field is larger than the block (the text ends with the block).
    for (const auto& block : { chunkOfText (text), withLength (1 << 30, text.size() + 8) })
    {
        CorvantaSaffrelAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (restored.getCurrentProgram(), 4);
        EXPECT_FLOAT_EQ (restored.getLiveValue (ParamIndex::ampGain), 0.9f);
    }
}

TEST (MalformedInput, PresetFilesThatChangeNothing)
{
    TempFolder folder;
    std::vector<std::pair<const char*, std::string>> files {
        { "empty.csp", "" },
        { "garbage.csp", "\x01\x02 this is not a preset \xff" },
        { "truncated.csp", "<?xml version=\"1.0\"?><orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                           "<Value property=\"ampGain\">0.9</Value>" },
        { "nested.csp", nested (100000) },
        { "prefix.csp", std::string ("WNDL1\0\1\0", 8) },
        { "utf8.csp", "<orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                      "<Value property=\"ampGain\">0.9\xc3</Value></Properties></orvanePatch>" },
    };

    CorvantaSaffrelAudioProcessor processor;
    clearFlags (processor);
    const auto before = stateOf (processor);
    for (const auto& [name, content] : files)
    {
        SCOPED_TRACE (name);
        const auto file = folder.file (name);
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
        EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::notPatch);
        EXPECT_FALSE (processor.isLegacyPresetFileDifferent (file.getFullPathName()));
        EXPECT_FALSE (processor.isXmlPresetDifferent (PatchXmlParser::parseFile (file)));
    }
    EXPECT_EQ (bytesOf (stateOf (processor)), bytesOf (before));
    EXPECT_FALSE (anyFlag (processor));

    // A preset written as UTF-16 with a byte-order mark is still read.
    const juce::String preset ("<orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                               "<Value property=\"ampGain\">0.25</Value></Properties></orvanePatch>");
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : preset)
        utf16.writeShort ((short) c);
    const auto file = folder.file ("utf16.csp");
    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.25f);
}

TEST (MalformedInput, WhatTheParserIsGiven)
{
    struct Case { std::string text; bool safe; };
    const Case cases[] {
        { "<a/>", true },
        { "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><a x='1' y = \"&amp;&lt;&#233;&#x41;\"><b/>t&quot;<![CDATA[<<]]><!--<x>--></a>", true },
        { "<a><?pi?>text</a>", false },                  // would send the parser into an endless loop
        { "<a><b></c></a>trailing <<", true },          // end tags are not matched by name
        { nested (64), true },
        { nested (65), false },
        { "<a>&AMP;&Lt;</a>", true },                   // the parser takes these in any case
        { "<a>&unknown;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a>&#12345678;</a>", false },
        { "<a x=1></a>", false },
        { "<a x></a>", false },
        { "<a x!=\"<b>\"></a>", false },
        { "<a \"x\"></a>", false },
        { "<!DOCTYPE a><a/>", false },
        { "<a><!DOCTYPE b></a>", false },
        { "<a>", false },
        { "<a><!-- open", false },
        { "<a><![CDATA[ open", false },
        { "< a/>", false },
        { "text", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatchXmlParser::isSafeToParse (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.safe)
            << c.text.substr (0, 80);

    // Every document the writers produce passes, names and paths of any characters included.
    CorvantaSaffrelAudioProcessor processor;
    processor.setPresetName (juce::CharPointer_UTF8 ("<&>\"' \xc3\xa9\t\x01.csp"));
    processor.setIrPath (juce::CharPointer_UTF8 ("/p]]>-->&#0;\x01\xe6\x97\xa5.wav"));
    for (const auto& xml : { processor.createStateXml (false), processor.createStateXml (true), processor.createProgramXml() })
    {
        EXPECT_TRUE (PatchXmlParser::isSafeToParse (xml->toString()));
        EXPECT_TRUE (PatchXmlParser::isSafeToParse (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
    }
    const auto block = stateOf (processor);
    CorvantaSaffrelAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getPresetName(), processor.getPresetName());
    EXPECT_EQ (restored.getIrPath(), processor.getIrPath());
}
