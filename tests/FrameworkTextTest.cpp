// The framework's strings, character pointers, paths and streams given bytes
// that are not valid UTF-8 (a file name from the system, a host's chunk): every
// routine reads them in the same characters and stays within them, and valid
// UTF-8 reads as it always did. The sanitizer build sees any byte read or
// written outside a block.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Where a step through the bytes is no character of UTF-8 it reads as this.
constexpr juce::juce_wchar substitute = 0x1a;

struct Decoding
{
    const char* what;
    std::string bytes;
    std::vector<juce::juce_wchar> characters; // by hand, from RFC 3629
};

std::vector<Decoding> decodings()
{
    const juce::juce_wchar s = substitute;
    return {
        { "valid ASCII",                         "Amp 1",                        { 'A', 'm', 'p', ' ', '1' } },
        { "valid two-byte forms at their ends",  "\xc2\x80\xdf\xbf",             { 0x80, 0x7ff } },
        { "valid three-byte forms at their ends", "\xe0\xa0\x80\xef\xbf\xbf",    { 0x800, 0xffff } },
        { "valid four-byte forms at their ends", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", { 0x10000, 0x10ffff } },
        { "valid, mixed",                        "Caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x8e\xb8", { 'C', 'a', 'f', 0xe9, ' ', 0x20ac, 0x1f3b8 } },
        { "twelve stray continuation bytes",     std::string (12, '\xbf'),       std::vector<juce::juce_wchar> (12, s) },
        { "a stray 0x80 amid text",              "a\x80z",                       { 'a', s, 'z' } },
        { "an overlong NUL",                     "ab\xc0\x80" "cd",              { 'a', 'b', s, 'c', 'd' } },
        { "an overlong NUL in three bytes",      "\xe0\x80\x80!",                { s, '!' } },
        { "an overlong slash",                   "up\xc0\xaf",                   { 'u', 'p', s } },
        { "a lead byte before ASCII",            "\xe9t\xe9",                    { s, 't', s } },
        { "a three-byte form cut short",         "\xe2\x82x",                    { s, 'x' } },
        { "a four-byte form cut by the end",     "\xf0\x9f\x8e",                 { s } },
        { "a two-byte form and a stray after it", "\xc2\x80\x80",                { 0x80, s } },
        { "a surrogate",                         "\xed\xa0\x80\xed\xbf\xbf",     { s, s } },
        { "past U+10FFFF",                       "\xf4\x90\x80\x80",             { s } },
        { "lead bytes UTF-8 does not have",      "\xf8\x88\x80\x80\x80\xff",     { s, s, s } },
    };
}

// The bytes in a block of exactly their size and a terminator, so that the
// sanitizer build sees a read before or after them.
std::unique_ptr<char[]> exactCopy (const std::string& bytes)
{
    auto copy = std::make_unique<char[]> (bytes.size() + 1);
    std::memcpy (copy.get(), bytes.c_str(), bytes.size() + 1);
    return copy;
}

juce::String stringOf (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (exactCopy (bytes).get()));
}
} // namespace

// Length, stepping both ways and the copies to UTF-32, wchar_t and UTF-16 all
// read the characters worked out by hand; the string keeps its bytes, and the
// copy to UTF-8 is those bytes, as many as getNumBytesAsUTF8 counts.
TEST (FrameworkText, EveryReadingAndCopyAgreesOnTheCharacters)
{
    for (const auto& d : decodings())
    {
        SCOPED_TRACE (d.what);
        const auto text = stringOf (d.bytes);
        const int n = (int) d.characters.size();

        EXPECT_EQ (std::string (text.toRawUTF8()), d.bytes);
        EXPECT_EQ (text.length(), n);

        std::vector<juce::juce_wchar> forwards, backwards;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            forwards.push_back (*p);
        EXPECT_EQ (forwards, d.characters);
        const auto start = text.getCharPointer();
        for (auto p = start.findTerminatingNull(); p > start;)
            backwards.insert (backwards.begin(), *p.stepBackNoFurtherThan (start));
        EXPECT_EQ (backwards, d.characters);

        // Each conversion is read before the next, which may move the string's block.
        const auto utf32 = text.toUTF32();
        EXPECT_EQ ((int) utf32.length(), n);
        EXPECT_EQ (std::vector<juce::juce_wchar> (utf32.getAddress(), utf32.getAddress() + n), d.characters);
        const auto* wide = text.toWideCharPointer();
        EXPECT_EQ (std::vector<juce::juce_wchar> (wide, wide + std::wcslen (wide)), d.characters);
        const juce::String fromUtf16 (text.toUTF16());
        std::vector<juce::juce_wchar> throughUtf16;
        for (auto p = fromUtf16.getCharPointer(); ! p.isEmpty(); ++p)
            throughUtf16.push_back (*p);
        EXPECT_EQ (throughUtf16, d.characters);

        EXPECT_EQ (text.getNumBytesAsUTF8(), d.bytes.size());
        EXPECT_EQ (text.copyToUTF8 (nullptr, 0), d.bytes.size() + 1);
        std::vector<char> copy (d.bytes.size() + 8, '\x55');
        EXPECT_EQ (text.copyToUTF8 (copy.data(), copy.size()), d.bytes.size() + 1);
        EXPECT_EQ (std::string (copy.data()), d.bytes);
    }
}

// A copy to UTF-8 into a block too small takes whole characters, byte for
// byte, and its terminator, and never writes past the block.
TEST (FrameworkText, ACopyToUtf8TakesTheWholeCharactersThatFit)
{
    const auto text = stringOf ("a\xe2\x82\xac\xbf\xc0\x80z");
    const struct { size_t blockSize; std::string expected; } cases[] {
        { 1, "" }, { 2, "a" }, { 3, "a" }, { 4, "a" }, { 5, "a\xe2\x82\xac" },
        { 6, "a\xe2\x82\xac\xbf" }, { 7, "a\xe2\x82\xac\xbf" }, { 8, "a\xe2\x82\xac\xbf\xc0\x80" },
        { 9, "a\xe2\x82\xac\xbf\xc0\x80z" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        auto block = std::make_unique<char[]> (c.blockSize);
        EXPECT_EQ (text.copyToUTF8 (block.get(), c.blockSize), c.expected.size() + 1);
        EXPECT_EQ (std::string (block.get()), c.expected);
    }
}

// A value sizes its text by getNumBytesAsUTF8 and fills it by copyToUTF8: the
// stream holds the string's bytes and its terminator, and reads back as it.
TEST (FrameworkText, AValueWritesAndReadsBackTheBytesOfItsText)
{
    const std::string bytes ("ab\xc0\x80" "cdefghijklmnop");
    const juce::var value (stringOf (bytes));
    juce::MemoryOutputStream out;
    value.writeToStream (out);

    const std::string expectedTail (bytes.c_str(), bytes.size() + 1);
    ASSERT_GE (out.getDataSize(), expectedTail.size());
    const auto* data = static_cast<const char*> (out.getData());
    EXPECT_EQ (std::string (data + out.getDataSize() - expectedTail.size(), expectedTail.size()), expectedTail);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    EXPECT_EQ (std::string (juce::var::readFromStream (in).toString().toRawUTF8()), bytes);
}

// Text read from a block that holds only a byte-order mark is empty, and
// nothing past the block is read.
TEST (FrameworkText, ABlockOfOnlyAByteOrderMarkReadsAsNothing)
{
    const auto block = std::make_unique<char[]> (3);
    std::memcpy (block.get(), "\xef\xbb\xbf", 3);
    EXPECT_EQ (juce::String::createStringFromData (block.get(), 3), juce::String());
    juce::MemoryInputStream in (block.get(), 3, false);
    EXPECT_EQ (in.readEntireStreamAsString(), juce::String());
}

// The routines that walk back from the end of a text, on texts that begin with
// continuation bytes (each held in a block of its own size, so a step before
// the start is a read outside it), read the same characters as a walk forward.
TEST (FrameworkText, WalksBackFromTheEndStayWithinTheText)
{
    const auto strays = exactCopy ("\x80\x80");
    const auto stray = exactCopy ("\xbf");
    const auto text = stringOf ("\x80\x80");

    EXPECT_TRUE (text.endsWith (juce::StringRef (strays.get())));
    EXPECT_TRUE (text.endsWith (juce::StringRef (stray.get())));
    EXPECT_TRUE (text.endsWithIgnoreCase (juce::StringRef (stray.get())));
    EXPECT_TRUE (stringOf ("x\x80").endsWith (juce::StringRef (stray.get())));
    EXPECT_FALSE (stringOf ("\xc2\x80").endsWith (juce::StringRef (stray.get())));
    EXPECT_TRUE (text.endsWithChar (substitute));
    EXPECT_EQ (stringOf ("\xbf\xbf  ").trimEnd(), stringOf ("\xbf\xbf"));
    EXPECT_EQ (stringOf ("\xbf\xbf" "ab").trimCharactersAtEnd ("b"), stringOf ("\xbf\xbf" "a"));
    EXPECT_EQ (stringOf ("\x80\x80").trimCharactersAtEnd (juce::String::charToString (substitute)), juce::String());
    EXPECT_EQ (stringOf ("\xbf\xbf" "ab").lastIndexOf ("ab"), 2);
    EXPECT_EQ (stringOf ("\xbf\xbf" "ab").lastIndexOf (juce::StringRef (stray.get())), 1);
    EXPECT_EQ (stringOf ("\xbf\xbf" "AB").lastIndexOfIgnoreCase ("ab"), 2);
    EXPECT_EQ (stringOf ("\x80" "42").getTrailingIntValue(), 42);
    EXPECT_EQ (stringOf ("\x80" "word").indexOfWholeWord ("word"), 1);
    EXPECT_EQ (stringOf ("\xe2\x82\xacword").indexOfWholeWord ("word"), 1);
    EXPECT_EQ (stringOf ("\xbfxword").indexOfWholeWord ("word"), -1);
}

// A path that holds such bytes keeps them: a stray byte is no separator and an
// overlong dot no dot, so nothing of the path is dropped or stepped out of.
TEST (FrameworkText, PathsKeepTheirBytesAndOnlyRealDotsAreResolved)
{
    const struct { const char* what; std::string path; std::string expected; } cases[] {
        { "a stray byte after a dot",      "/t/.\xaf",                        "/t/.\xaf" },
        { "a stray byte that read as '/'", "/t/a\xaf" "b",                    "/t/a\xaf" "b" },
        { "overlong dots",                 "/a/b/\xc0\xae\xc0\xae/c",         "/a/b/\xc0\xae\xc0\xae/c" },
        { "real dots beside strays",       "/a/\x80/../b/./\xbf",             "/a/b/\xbf" },
        { "valid names",                   "/a/Caf\xc3\xa9/../\xe2\x82\xac",  "/a/\xe2\x82\xac" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::File file (stringOf (c.path));
        EXPECT_EQ (std::string (file.getFullPathName().toRawUTF8()), c.expected);
    }

    // File leaves "~name" as it is where no user has that name: a path without a
    // separator, which is its own parent. Asking whether it lies in a folder ends.
    EXPECT_FALSE (juce::File ("/../~saffrel-no-such-user").isAChildOf (juce::File ("/t")));

    juce::StringArray tokens;
    tokens.addTokens (stringOf ("a/\xaf/b\xaf"), "/", {});
    ASSERT_EQ (tokens.size(), 3);
    EXPECT_EQ (tokens[0], stringOf ("a"));
    EXPECT_EQ (std::string (tokens[1].toRawUTF8()), "\xaf");
    EXPECT_EQ (std::string (tokens[2].toRawUTF8()), "b\xaf");
}
