/*
 * Feeds the processor broken input by each route the tests use to deliver state (host chunks,
 * single-program chunks, preset files, the XML safety check and the host's audio samples) and
 * checks that it is either refused, with the state left byte for byte as it was, or brought to a
 * defined result. Refusal tests snapshot the state with stateOf before loading and compare the
 * bytes afterwards. They also use RecordingProcessor's program calls and flags to show that no
 * side effect ran. Audio tests render a synthetic guitar phrase in fixed blocks through
 * ChainHarness and compare levels or exact samples between a clean run and a corrupted run.
 */
#include "PatchTestSupport.h"

#include "processor/LegacyStateChunk.h"
#include "processor/PatchXmlParser.h"
#include "tests/ChainHarness.h"
#include "tests/IrTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace patchtest;

namespace
{
// Joins `times` copies of the piece; 4095 copies of "&lt;" make a 16380-byte attribute value, just
// under the parser's entity limit.
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Opens `depth` elements and then closes them all, so the text is well formed and only its depth
// is at issue; nested (64) passes isSafeToParse below and nested (65) does not.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<orvanePatch>";
    for (int i = 0; i < depth; ++i)
        text += "</orvanePatch>";
    return text;
}

// Compares states through their blocks' text form; every before/after check in these tests goes
// through it.
std::string bytesOf (const juce::MemoryBlock& block) { return block.toString().toStdString(); }

// A whole state that differs from a fresh instance, as the text inside its chunk.
std::string validStateText()
{
    // Program 4 and ampGain 0.9 both differ from a fresh instance, so a successful load shows in
    // getCurrentProgram and getLiveValue.
    CorvantaSaffrelAudioProcessor source;
    source.setCurrentProgram (4);
    source.setParameter (ParamIndex::ampGain, 0.9f);
    const auto block = stateOf (source);
    // Drops the 8 leading bytes and the 1 trailing byte of the chunk, leaving only the text;
    // chunkOfText wraps it again, so the corrupt cases change the wrapper alone.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
}

TEST (MalformedInput, HostBlocksThatChangeNothing)
{
    const auto text = validStateText();
    // Builds a correct chunk, writes `length` over bytes 4..7 with memcpy (host byte order), then
    // sizes the block to `keep`. A full chunk is text.size() + 9 bytes, so text.size() + 7 loses
    // the text's last byte.
    auto withLength = [&text] (std::int32_t length, size_t keep)
    {
        auto block = chunkOfText (text);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
        block.setSize (keep);
        return block;
    };

    // Each entry pairs a name for SCOPED_TRACE with a block that must leave the processor exactly
    // as it was.
    std::vector<std::pair<std::string, juce::MemoryBlock>> blocks;
    blocks.emplace_back ("empty", juce::MemoryBlock());
    blocks.emplace_back ("one byte", juce::MemoryBlock ("V", 1));
    // Only the four tag bytes and a zero length field, with no text after them.
    blocks.emplace_back ("magic only", juce::MemoryBlock ("VC2!\0\0\0\0", 8));
    blocks.emplace_back ("length 0", withLength (0, text.size() + 9));
    blocks.emplace_back ("negative length", withLength (-5, text.size() + 9));
    blocks.emplace_back ("length beyond a truncated block", withLength ((std::int32_t) text.size(), text.size() / 2));
    blocks.emplace_back ("one byte short", withLength ((std::int32_t) text.size(), text.size() + 7));
    auto wrongMagic = chunkOfText (text);
    // Byte 3 is the last of the four tag bytes; everything else is the valid state, so only the
    // tag check can refuse it.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    blocks.emplace_back ("wrong magic", wrongMagic);
    blocks.emplace_back ("garbage text", chunkOfText ("<<<>>> not xml &&&"));
    blocks.emplace_back ("unclosed", chunkOfText ("<orvanePatch><Properties activePreset=\"3\">"));
    blocks.emplace_back ("invalid UTF-8", chunkOfText ("<orvanePatch name=\"\xff\xfe\"><Properties/></orvanePatch>"));
    blocks.emplace_back ("ends inside a character", chunkOfText ("<orvanePatch><Properties/></orvanePatch>\xf0"));
    // 200000 levels, far past the 64 that isSafeToParse accepts in WhatTheParserIsGiven.
    blocks.emplace_back ("nested deeply", chunkOfText (nested (200000)));
    blocks.emplace_back ("document type", chunkOfText ("<!DOCTYPE x [<!ENTITY e \"<Preset>\">]><orvanePatch>&e;</orvanePatch>"));
    blocks.emplace_back ("text before the root", chunkOfText ("x<orvanePatch/>"));
    // A zero-filled block of the size the case name gives for the older format.
    std::vector<std::uint8_t> legacySize (11432, 0);
    blocks.emplace_back ("older size, version 0", juce::MemoryBlock (legacySize.data(), legacySize.size()));
    std::vector<std::uint8_t> random (5000);
    // The fixed seed gives the same random block on every run, so a failure can be reproduced.
    juce::Random generator (99);
    for (auto& b : random)
        b = (std::uint8_t) generator.nextInt (256);
    blocks.emplace_back ("random bytes", juce::MemoryBlock (random.data(), random.size()));

    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        // Program 2 is set and the recorded calls and flags are then cleared, so anything seen
        // after the loads comes from the loads alone.
        RecordingProcessor processor;
        processor.setCurrentProgram (2);
        processor.programCalls.clear();
        clearFlags (processor);
        const auto before = stateOf (processor);

        // Both the whole-state entry point and the single-program entry point get the same block,
        // and neither may change anything.
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (bytesOf (stateOf (processor)), bytesOf (before));
        EXPECT_TRUE (processor.programCalls.empty());
        EXPECT_FALSE (anyFlag (processor));
    }

    // A null pointer with a size is refused as well.
    CorvantaSaffrelAudioProcessor processor;
    // Null pointers with nonzero sizes; no assertion follows, so returning without a crash is the
    // check.
    processor.setStateInformation (nullptr, 11432);
    processor.setStateInformation (nullptr, 476);
    processor.setCurrentProgramStateInformation (nullptr, 476);
    processor.setCurrentProgramStateInformation (nullptr, 100);

    // The same text in a well-formed block loads, and so does one whose
    // length field is larger than the block (the text ends with the block).
    for (const auto& block : { chunkOfText (text), withLength (1 << 30, text.size() + 8) })
    {
        // The second block keeps the 8-byte header and the whole text but not the trailing byte,
        // with a length field of 2^30; it still restores program 4 and ampGain 0.9.
        CorvantaSaffrelAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (restored.getCurrentProgram(), 4);
        EXPECT_FLOAT_EQ (restored.getLiveValue (ParamIndex::ampGain), 0.9f);
    }
}

TEST (MalformedInput, PresetFilesThatChangeNothing)
{
    // TempFolder gives every file a scratch location of its own.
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

    // One processor takes all six files, so the single snapshot comparison afterwards shows that
    // none of the loads changed anything.
    CorvantaSaffrelAudioProcessor processor;
    clearFlags (processor);
    const auto before = stateOf (processor);
    for (const auto& [name, content] : files)
    {
        SCOPED_TRACE (name);
        const auto file = folder.file (name);
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
        // Every bad file must come back as notPatch, and neither the legacy comparison nor the XML
        // comparison may report it as different.
        EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::notPatch);
        EXPECT_FALSE (processor.isLegacyPresetFileDifferent (file.getFullPathName()));
        EXPECT_FALSE (processor.isXmlPresetDifferent (PatchXmlParser::parseFile (file)));
    }
    EXPECT_EQ (bytesOf (stateOf (processor)), bytesOf (before));
    EXPECT_FALSE (anyFlag (processor));

    // A preset written as UTF-16 with a byte-order mark is still read.
    const juce::String preset ("<orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                               "<Value property=\"ampGain\">0.25</Value></Properties></orvanePatch>");
    // Writes the byte-order mark FF FE and then each character as one little-endian 16-bit unit;
    // the preset is ASCII, so each character fits in one unit.
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : preset)
        utf16.writeShort ((short) c);
    const auto file = folder.file ("utf16.csp");
    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));
    // Reading ampGain back as 0.25 shows that the UTF-16 text was decoded and applied, not merely
    // accepted.
    EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.25f);
}

namespace
{
// A text with every occurrence of `mark` replaced by `bytes`.
std::string replaced (std::string text, const std::string& mark, const std::string& bytes)
{
    // Resumes the search just past the inserted bytes, so a replacement that itself contains the
    // mark is not replaced again.
    for (auto at = text.find (mark); at != std::string::npos; at = text.find (mark, at + bytes.size()))
        text.replace (at, mark.size(), bytes);
    return text;
}

// The UTF-16 (little-endian, with its byte-order mark) of a text of
// characters below U+D800, with `units` in place of every `mark`.
std::string utf16With (const std::string& ascii, const std::string& mark, const std::vector<std::uint16_t>& units)
{
    // Starts with FF FE, the little-endian byte-order mark.
    std::string out { '\xff', '\xfe' };
    // Writes the low byte first, then the high byte.
    const auto put = [&out] (std::uint16_t u) { out += (char) (u & 0xff); out += (char) (u >> 8); };
    for (std::size_t i = 0; i < ascii.size();)
    {
        // Where the mark begins, the given units replace it whole, which lets the tests insert
        // lone or reversed surrogates.
        if (ascii.compare (i, mark.size(), mark) == 0)
        {
            for (auto u : units)
                put (u);
            i += mark.size();
        }
        else
            put ((std::uint8_t) ascii[i++]);
    }
    return out;
}
}

// A name or path that is not strict UTF-8 (RFC 3629) would decode to another
// text: "\xc0\xaf\xc0\xae" to "/.", say, naming another file. A state or a
// preset holding one is refused whole and nothing is stored; the same text
// with valid characters in their place is taken to the byte.
TEST (MalformedInput, StatesAndPresetsThatAreNotStrictUtf8AreRefusedWhole)
{
    // A plain ASCII placeholder for the response path and the preset name, which replaced() swaps
    // for each form's bytes.
    const std::string mark = "MARK";
    // Seven forms that strict UTF-8 forbids and two valid ones; the valid ones include U+10FFFF
    // and U+FFFD, so passing requires telling the forms apart rather than refusing every multibyte
    // sequence.
    const struct { const char* name; std::string bytes; bool valid; } forms[] {
        { "overlong \"/\" and \".\"", "\xc0\xaf\xc0\xae", false },
        { "overlong \"/\" in three bytes", "\xe0\x80\xaf", false },
        { "overlong \"A\" in four bytes", "\xf0\x80\x81\x81", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "a surrogate pair in UTF-8", "\xed\xa0\xbc\xed\xbe\xb8", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a five-byte form", "\xf8\x88\x80\x80\x80", false },
        { "e acute, a euro sign, a guitar", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", true },
        { "U+10FFFF, U+FFFD", "\xf4\x8f\xbf\xbf\xef\xbf\xbd", true },
    };

    TempFolder folder;
    // A state and a preset whose response path and preset name hold the mark.
    CorvantaSaffrelAudioProcessor source;
    // Program 3, ampGain 0.7, the response path and the preset name all differ from a fresh
    // processor, so a valid load shows in each of them.
    source.setCurrentProgram (3);
    source.setParameter (ParamIndex::ampGain, 0.7f);
    source.setIrPath ("/responses/" + mark + "/cab.wav");
    source.setPresetName (mark + ".csp");
    const auto stateBlock = stateOf (source);
    // Strips the same 8-byte header and 1-byte tail as validStateText, leaving text in which the
    // mark can be replaced.
    const std::string stateText (static_cast<const char*> (stateBlock.getData()) + 8, stateBlock.getSize() - 9);
    const auto presetSource = folder.file ("source.csp");
    // The saved preset must hold the path verbatim; otherwise replacing the mark would change
    // nothing and every form would load.
    ASSERT_TRUE (source.savePresetFile (presetSource));
    const auto presetText = presetSource.loadFileAsString().toStdString();
    ASSERT_NE (presetText.find ("/responses/" + mark + "/cab.wav"), std::string::npos);

    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);
        // Builds the path JUCE decodes from the same bytes; the raw UTF-8 comparisons below then
        // require valid forms to arrive byte for byte.
        const auto expectedPath = juce::String::fromUTF8 (("/responses/" + form.bytes + "/cab.wav").c_str());

        RecordingProcessor processor;
        // The recording starts from a fresh instance with calls and flags cleared, so a refusal
        // must leave both empty.
        processor.programCalls.clear();
        clearFlags (processor);
        const auto before = stateOf (processor);
        const auto block = chunkOfText (replaced (stateText, mark, form.bytes));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        if (form.valid)
        {
            EXPECT_EQ (processor.getCurrentProgram(), 3);
            EXPECT_EQ (std::string (processor.getIrPath().toRawUTF8()), std::string (expectedPath.toRawUTF8()));
            // The preset name is compared with the form's own bytes, so a valid name must survive
            // the load unchanged.
            EXPECT_EQ (std::string (processor.getPresetName().toRawUTF8()), form.bytes + ".csp");
        }
        else
        {
            // One invalid form refuses the whole state, even though the rest of the text, program
            // 3 included, is valid.
            EXPECT_EQ (bytesOf (stateOf (processor)), bytesOf (before));
            EXPECT_TRUE (processor.programCalls.empty());
            EXPECT_FALSE (anyFlag (processor));
        }

        CorvantaSaffrelAudioProcessor loader;
        clearFlags (loader);
        const auto untouched = stateOf (loader);
        const auto preset = folder.file ("form.csp");
        const auto text = replaced (presetText, mark, form.bytes);
        ASSERT_TRUE (preset.replaceWithData (text.data(), text.size()));
        // An invalid form gives notPatch, the same result as garbage, and the loader's state stays
        // untouched.
        EXPECT_EQ (loader.loadPresetFile (preset.getFullPathName()),
                   form.valid ? PresetLoadResult::presetLoaded : PresetLoadResult::notPatch);
        if (form.valid)
            EXPECT_EQ (std::string (loader.getIrPath().toRawUTF8()), std::string (expectedPath.toRawUTF8()));
        else
        {
            EXPECT_EQ (bytesOf (stateOf (loader)), bytesOf (untouched));
            EXPECT_FALSE (anyFlag (loader));
        }
    }

    // A preset in UTF-16: a surrogate counts only as half of a pair, which
    // stands for one character.
    const std::string ascii = "<orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                              "<Value property=\"ampGain\">0.25</Value><Text property=\"irPath\">/r/MARK.wav</Text>"
                              "</Properties></orvanePatch>";
    // Two valid encodings with their expected UTF-8 paths, and five broken ones with a null path
    // that must be refused. The last case appends one byte, so the file ends halfway through a
    // code unit.
    const struct { const char* name; std::string file; const char* path; } utf16Files[] {
        { "a guitar as a pair", utf16With (ascii, mark, { 0xd83c, 0xdfb8 }), "/r/\xf0\x9f\x8e\xb8.wav" },
        { "e acute", utf16With (ascii, mark, { 0x00e9 }), "/r/\xc3\xa9.wav" },
        { "a high surrogate alone", utf16With (ascii, mark, { 0xd83c, 0x0041 }), nullptr },
        { "a low surrogate alone", utf16With (ascii, mark, { 0xdfb8 }), nullptr },
        { "a pair the wrong way round", utf16With (ascii, mark, { 0xdfb8, 0xd83c }), nullptr },
        { "a high surrogate before U+E000", utf16With (ascii, mark, { 0xd800, 0xe000 }), nullptr },
        { "cut inside a unit", utf16With (ascii, mark, { 0x0041 }) + "<", nullptr },
    };
    for (const auto& f : utf16Files)
    {
        SCOPED_TRACE (f.name);
        CorvantaSaffrelAudioProcessor loader;
        const auto untouched = stateOf (loader);
        const auto preset = folder.file ("utf16.csp");
        ASSERT_TRUE (preset.replaceWithData (f.file.data(), f.file.size()));
        const auto result = loader.loadPresetFile (preset.getFullPathName());
        // A non-null path marks a file that must load; a null path marks one that must be refused
        // with the state unchanged.
        if (f.path != nullptr)
        {
            EXPECT_EQ (result, PresetLoadResult::presetLoaded);
            EXPECT_EQ (std::string (loader.getIrPath().toRawUTF8()), std::string (f.path));
        }
        else
        {
            EXPECT_EQ (result, PresetLoadResult::notPatch);
            EXPECT_EQ (bytesOf (stateOf (loader)), bytesOf (untouched));
        }
    }
}

TEST (MalformedInput, WhatTheParserIsGiven)
{
    struct Case { std::string text; bool safe; };
    // Each text is paired with whether isSafeToParse must accept it; the limits on depth (64) and
    // on entity work are tested on both sides of the edge.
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
        // The parser copies an attribute's whole value at each entity in it:
        // entities times the bytes from quote to quote may be 2^26 at most, so
        // 4095 "&lt;" pass (4095 * 16381 = 67080195), 4096 do not
        // (4096 * 16385 = 67112960), and 16 MB of entities never reach it.
        { "<a x=\"" + repeated ("&lt;", 4095) + "\"/>", true },
        { "<a x=\"" + repeated ("&lt;", 4096) + "\"/>", false },
        { "<a x=\"" + repeated ("a", 8000000) + "\"/>", true },
        { "<a>" + repeated ("&lt;", 4000000) + "</a>", true },    // the text of an element is built in one go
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
    // Decodes each case with its explicit size, and a failure message shows only the first 80
    // bytes so the multi-megabyte cases stay readable.
    for (const auto& c : cases)
        EXPECT_EQ (PatchXmlParser::isSafeToParse (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.safe)
            << c.text.substr (0, 80);

    // Every document the writers produce passes, names and paths of any characters included.
    CorvantaSaffrelAudioProcessor processor;
    // Puts XML specials, a control character and a multibyte character in the name, and a CDATA
    // end, a comment end and literal entity text in the path; the writers must escape all of them
    // for their output to pass.
    processor.setPresetName (juce::CharPointer_UTF8 ("<&>\"' \xc3\xa9\t\x01.csp"));
    processor.setIrPath (juce::CharPointer_UTF8 ("/p]]>-->&#0;\x01\xe6\x97\xa5.wav"));
    // Each of the three documents is checked in its default form and again on a single line
    // without a header.
    for (const auto& xml : { processor.createStateXml (false), processor.createStateXml (true), processor.createProgramXml() })
    {
        EXPECT_TRUE (PatchXmlParser::isSafeToParse (xml->toString()));
        EXPECT_TRUE (PatchXmlParser::isSafeToParse (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
    }
    // The round trip shows that those characters come back intact, not just that the document was
    // accepted.
    const auto block = stateOf (processor);
    CorvantaSaffrelAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getPresetName(), processor.getPresetName());
    EXPECT_EQ (restored.getIrPath(), processor.getIrPath());
}

//==============================================================================
namespace
{
// All audio here is rendered at 48 kHz in 512-sample blocks.
constexpr double phraseRateHz = 48000.0;
constexpr int phraseBlock = 512;

// Plucked notes every quarter second, each a decaying sum of three harmonics,
// so that every stretch of the phrase has its level.
std::vector<float> guitarPhrase (double seconds)
{
    // 4 s gives 192000 samples and 1.5 s gives 72000.
    const auto n = (size_t) (seconds * phraseRateHz);
    const double notesHz[] { 82.41, 110.0, 146.83, 196.0, 123.47, 164.81 };
    std::vector<float> x (n, 0.0f);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / phraseRateHz;
        // A new note starts every 0.25 s, and `age` restarts at 0, so each note begins at full
        // envelope and zero phase.
        const auto note = (size_t) (t / 0.25);
        const double age = t - 0.25 * (double) note;
        // Six notes repeat every 1.5 s.
        const double f = notesHz[note % std::size (notesHz)];
        double v = 0.0;
        for (int h = 1; h <= 3; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * h * age) / h;
        // exp (-6 * age) leaves about exp (-1.5), roughly 0.22, at a note's end. The harmonic sum
        // reaches at most 1 + 1/2 + 1/3, about 1.83, so the peaks stay below about 0.46.
        x[i] = (float) (0.25 * std::exp (-6.0 * age) * v);
    }
    return x;
}

// Runs the input through the harness in blocks; one output vector per channel.
std::vector<std::vector<float>> renderThrough (ChainHarness& h, const std::vector<float>& left, const std::vector<float>& right)
{
    // One vector per output channel, each filled by appending block after block.
    std::vector<std::vector<float>> out ((size_t) h.numOutputs);
    for (size_t start = 0; start < left.size(); start += phraseBlock)
    {
        // The last block may be short: 72000 samples give 140 full blocks and a final one of 320.
        const auto end = std::min (left.size(), start + phraseBlock);
        const std::vector<float> l (left.begin() + (long) start, left.begin() + (long) end);
        // An empty right input stays empty, which single-input layouts need.
        const std::vector<float> r = right.empty() ? std::vector<float>() : std::vector<float> (right.begin() + (long) start, right.begin() + (long) end);
        const auto block = h.process (l, r);
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].end());
    }
    return out;
}

// Mean power from `from` to the end, in dB; the 1e-30 keeps digital silence at -300 dB rather than
// minus infinity. `from` must be below x.size().
double levelDb (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - from) + 1e-30);
}

// True only when no sample in any channel is NaN or infinite.
bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (! std::isfinite (v))
                return false;
    return true;
}

// Names a chain to render: the input and output counts, the parameter values to set, and whether
// to load the test response file.
struct ChainSetting
{
    std::string name;
    int inputs, outputs;
    std::vector<std::pair<int, float>> values;
    bool userIr = false;
};

// Builds the configurations the bad-sample test runs, each rendered once clean and once with bad
// samples.
std::vector<ChainSetting> badSampleSettings()
{
    using enum ParamIndex;
    std::vector<ChainSetting> settings;

    // The six models at once and twice the rate, over the three layouts and,
    // with two inputs, the four input modes.
    const std::pair<float, float> models[] { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.5f, 0.0f },
                                             { 0.5f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f } };
    // The four input modes at their exact positions 3/3, 1/3, 2/3 and 0/3.
    const float inputModes[] { 1.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f };
    int row = 0;
    for (float q : { 0.0f, 1.0f })
        for (const auto& [type, channel] : models)
        {
            // The layout cycles 1x1, 1x2, 2x2 by row. Over rows 0..11 the 2x2 rows are 2, 5, 8 and
            // 11; row / 3 is then 0..3, so they take modes 1, 1/3, 2/3 and 0, one each.
            const int layout = row % 3;
            const int inputs = layout == 2 ? 2 : 1, outputs = layout == 0 ? 1 : 2;
            const float mode = inputs == 2 ? inputModes[(size_t) (row / 3) % 4] : 0.0f;
            settings.push_back ({ "type " + std::to_string (type) + " channel " + std::to_string (channel) + " hiq "
                                      + std::to_string (q) + " layout " + std::to_string (inputs) + "x" + std::to_string (outputs)
                                      + " mode " + std::to_string (mode),
                                  inputs, outputs, { { ampType, type }, { ampChannel, channel }, { hiq, q }, { inChannel, mode } } });
            ++row;
        }

    // With the amplifier off and the spring reverb at 0.6, run with the limiter both off and on.
    for (float limiter : { 0.0f, 1.0f })
        settings.push_back ({ "amplifier off, spring 0.6, limiter " + std::to_string (limiter), 1, 2,
                              { { ampOn, 0.0f }, { fxOn, 1.0f }, { fxReverb, 0.6f }, { limiterOn, limiter } } });

    // Everything off except the loaded user response, so that the response alone meets the bad
    // samples.
    settings.push_back ({ "user response alone", 2, 2,
                          { { inChannel, 1.0f }, { ampOn, 0.0f }, { fxOn, 0.0f }, { cabOn1, 0.0f }, { cabOn2, 0.0f } }, true });
    return settings;
}
}

// One NaN, one +Inf and 64 samples of -Inf in a phrase: the output stays finite
// and, from 1.5 s after them, sounds as the phrase without them does.
TEST (MalformedInput, BadHostSamplesNeitherSilenceNorPoisonTheChain)
{
    // The scratch folder holds a valid WAV response that the user-response setting loads.
    const TempFolder folder;
    const auto irFile = folder.file ("room.wav");
    irtest::writeValidWav (irFile);

    constexpr double seconds = 4.0;
    // The NaN sits at sample 48000, the +Inf at 48100 and the -Inf samples at 48300..48363. `from`
    // is then 48364 + 72000 = 120364, so the last 71636 samples are compared.
    const auto badAt = (size_t) (1.0 * phraseRateHz);
    const auto lastBad = badAt + 300 + 63;
    const auto from = lastBad + 1 + (size_t) (1.5 * phraseRateHz);
    const auto clean = guitarPhrase (seconds);
    auto bad = clean;
    bad[badAt] = std::numeric_limits<float>::quiet_NaN();
    bad[badAt + 100] = std::numeric_limits<float>::infinity();
    std::fill_n (bad.begin() + (long) badAt + 300, 64, -std::numeric_limits<float>::infinity());

    for (const auto& setting : badSampleSettings())
    {
        SCOPED_TRACE (setting.name);
        std::vector<std::vector<std::vector<float>>> renders;
        // The clean input renders first, in a fresh harness, so renders[0] is clean and renders[1]
        // carries the bad samples.
        for (const std::vector<float>* input : { &clean, static_cast<const std::vector<float>*> (&bad) })
        {
            ChainHarness h (setting.inputs, setting.outputs);
            for (const auto& [index, value] : setting.values)
                h.processor.setParameter (index, value);
            if (setting.userIr)
                h.processor.setIrPath (irFile.getFullPathName());
            h.prepare (phraseRateHz, phraseBlock);
            // The right input carries the phrase too, so that every mode meets the bad samples.
            renders.push_back (renderThrough (h, *input, setting.inputs == 2 ? *input : std::vector<float>()));
        }

        // A single NaN or infinity anywhere in the bad render fails the setting.
        ASSERT_TRUE (allFinite (renders[1]));
        for (size_t c = 0; c < renders[0].size(); ++c)
        {
            const double withoutDb = levelDb (renders[0][c], from);
            // The clean render must be audible after `from`, so the comparison that follows is not
            // between two silences.
            EXPECT_GT (withoutDb, -60.0) << "channel " << c;
            // Within 1 dB after `from`, which is as close as this check goes.
            EXPECT_NEAR (levelDb (renders[1][c], from), withoutDb, 1.0) << "channel " << c;
        }
    }

    // The power switch off is not the chain: the host's samples pass as they came.
    ChainHarness h (1, 2);
    // Per the comment above, this is the power switch off; the samples must reach both outputs
    // unchanged.
    h.processor.setParameter (ParamIndex::bypass, 0.0f);
    h.prepare (phraseRateHz, phraseBlock);
    // The slice starts at badAt, so the NaN is at index 0, the +Inf at 100 and the -Inf run at
    // 300..363.
    const std::vector<float> in (bad.begin() + (long) badAt, bad.begin() + (long) badAt + phraseBlock);
    const auto out = h.process (in);
    // The single input feeds both outputs, so each must carry the NaN.
    EXPECT_TRUE (std::isnan (out[0][0]) && std::isnan (out[1][0]));
    EXPECT_EQ (out[0][100], std::numeric_limits<float>::infinity());
    EXPECT_EQ (out[1][300], -std::numeric_limits<float>::infinity());
}

//==============================================================================
namespace
{
// Prepares the harness and returns output channel 1 of a 1.5 s phrase fed to one input.
std::vector<float> renderedPhrase (ChainHarness& h)
{
    h.prepare (phraseRateHz, phraseBlock);
    return renderThrough (h, guitarPhrase (1.5), {})[1];
}

// Replaces the text of every value element whose property is in `texts`, at any depth; other
// elements are left as they are.
void setEachValue (juce::XmlElement& xml, const std::map<std::string, std::string>& texts)
{
    for (auto* e : xml.getChildIterator())
    {
        const auto key = e->getStringAttribute ("property").toStdString();
        // Only value tags are rewritten, so text elements with the same property name keep their
        // content.
        if (e->hasTagName (PatchXmlFormat::valueTag) && texts.contains (key))
        {
            e->deleteAllTextElements();
            e->addTextElement (texts.at (key));
        }
        // Recurses into every child, because value elements sit below a properties element rather
        // than at the root.
        setEachValue (*e, texts);
    }
}

// A record of the older format with the default values (its switches inverted,
// as it stores them) and the given values on top.
LegacyRecordBuilder olderRecord (const std::vector<std::pair<int, float>>& values)
{
    using enum ParamIndex;
    // Starts from each stored parameter's default, then writes the switches, then the given values
    // last, so the given values win over both.
    LegacyRecordBuilder record;
    for (int i = 0; i < LegacyPresetRecord::numStoredValues; ++i)
        record.setValue (i, parameterInfos[(size_t) i].defaultValue);
    // These six switches are stored as 1 here, while ampOn, fxOn and cabOn1 are stored as 0 and
    // cabOn2 as 1.
    for (int i : { (int) gateOn, (int) hiq, (int) fxSync, (int) micPhase1, (int) micPhase2, (int) limiterOn })
        record.setValue (i, 1.0f);
    for (int i : { (int) ampOn, (int) fxOn, (int) cabOn1 })
        record.setValue (i, 0.0f);
    record.setValue (cabOn2, 1.0f);
    for (const auto& [index, value] : values)
        record.setValue (index, value);
    return record;
}
}

// Values beyond 0..1 from the host, a preset file, a host chunk (XML and the
// older format) and a single-program chunk are held at the nearer end: the
// type C drive model, which such knobs used to drive to NaN for good, sounds
// exactly as with the nearest valid values.
TEST (MalformedInput, OutOfRangeValuesSoundLikeTheNearestValidValue)
{
    using enum ParamIndex;
    using Values = std::vector<std::pair<int, float>>;
    // Clamping maps each out-of-range value onto these: 1e30 to 1, 7 to 1, -3 to 0, and 3 to 1.
    const Values nearestValid { { ampType, 1.0f }, { ampChannel, 1.0f }, { ampGain, 0.0f }, { ampMaster, 1.0f }, { micVol1, 1.0f } };
    const Values outOfRange { { ampType, 1e30f }, { ampChannel, 7.0f }, { ampGain, -3.0f }, { ampMaster, 3.0f }, { micVol1, 1e30f } };
    // The XML readers keep stepped values as positions (ampType 2 is type C) and switches as words.
    const std::map<std::string, std::string> validTexts { { "ampType", "2" }, { "ampChannel", "true" }, { "ampGain", "0" },
                                                          { "ampMaster", "1" }, { "micVol1", "1" } };
    // ampChannel is a switch written as a word, so both maps give "true"; the other four carry the
    // out-of-range numbers, with ampType "1e30" held to position 2.
    const std::map<std::string, std::string> outOfRangeTexts { { "ampType", "1e30" }, { "ampChannel", "true" }, { "ampGain", "-3" },
                                                               { "ampMaster", "3" }, { "micVol1", "1e30" } };

    const TempFolder folder;
    using Load = std::function<void (CorvantaSaffrelAudioProcessor&, bool)>;
    // Five routes, each taking a processor and whether to load the bad values or the valid ones.
    const std::pair<std::string, Load> sources[] {
        { "host", [&] (CorvantaSaffrelAudioProcessor& p, bool bad)
          {
              for (const auto& [index, value] : bad ? outOfRange : nearestValid)
                  p.setParameter (index, value);
          } },
        { "preset file", [&] (CorvantaSaffrelAudioProcessor& p, bool bad)
          {
              // The preset form of the state, written to a file with the values edited.
              auto xml = p.createStateXml (true);
              setEachValue (*xml, bad ? outOfRangeTexts : validTexts);
              const auto file = folder.file ("preset.csp");
              ASSERT_TRUE (xml->writeTo (file));
              const auto stored = file.loadFileAsString();
              ASSERT_EQ (p.loadPresetFile (file.getFullPathName()), PresetLoadResult::presetLoaded);
              // Loading must not rewrite the file, even when its values are out of range.
              EXPECT_EQ (file.loadFileAsString(), stored);
          } },
        { "XML host chunk", [&] (CorvantaSaffrelAudioProcessor& p, bool bad)
          {
              auto xml = p.createStateXml (false);
              setEachValue (*xml, bad ? outOfRangeTexts : validTexts);
              // The non-preset state form, wrapped as a host chunk.
              const auto chunk = chunkOf (*xml);
              p.setStateInformation (chunk.getData(), (int) chunk.getSize());
          } },
        { "older program chunk", [&] (CorvantaSaffrelAudioProcessor& p, bool bad)
          {
              // One older record given as a single-program chunk.
              const auto record = olderRecord (bad ? outOfRange : nearestValid);
              p.setCurrentProgramStateInformation (record.data().data(), (int) record.data().size());
          } },
        { "older state chunk", [&] (CorvantaSaffrelAudioProcessor& p, bool bad)
          {
              const auto record = olderRecord (bad ? outOfRange : nearestValid);
              // An older-format state of version 1 whose every record slot holds a copy of the
              // same record.
              std::vector<std::uint8_t> chunk (LegacyStateChunk::sizeInBytes, 0);
              const std::int16_t version = 1;
              std::memcpy (chunk.data() + LegacyStateChunk::versionOffset, &version, sizeof (version));
              for (int k = 0; k < LegacyStateChunk::numRecords; ++k)
                  std::memcpy (chunk.data() + LegacyStateChunk::headerBytes + (size_t) k * LegacyPresetRecord::sizeInBytes,
                               record.data().data(), LegacyPresetRecord::sizeInBytes);
              p.setStateInformation (chunk.data(), (int) chunk.size());
              // Selects program 0, whose record holds the values under test.
              p.setCurrentProgram (0);
          } },
    };

    for (const auto& [name, load] : sources)
    {
        SCOPED_TRACE (name);
        std::vector<std::vector<float>> renders;
        for (bool bad : { false, true })
        {
            // Each render gets a fresh harness, so nothing carries over from the valid run into
            // the bad one.
            ChainHarness h (1, 2);
            load (h.processor, bad);
            // Every live parameter, not only the five set here, must lie within 0..1.
            for (int i = 0; i < numParameters; ++i)
                EXPECT_TRUE (h.processor.getLiveValue (i) >= 0.0f && h.processor.getLiveValue (i) <= 1.0f) << i;
            // The live values must equal the nearest valid values exactly, not just approximately.
            for (const auto& [index, value] : nearestValid)
                EXPECT_EQ (h.processor.getLiveValue (index), value) << index;
            renders.push_back (renderedPhrase (h));
        }
        ASSERT_TRUE (allFinite (renders));
        // The valid render must be audible, so the equality below is not between two silent
        // outputs.
        EXPECT_GT (levelDb (renders[0], 0), -40.0);
        // Sample-for-sample equality: clamped values must sound exactly like the valid ones.
        EXPECT_EQ (renders[1], renders[0]);
    }
}
