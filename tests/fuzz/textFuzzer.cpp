// Offers arbitrary bytes as UTF-8 text to the framework's strings, character
// pointers, string lists, paths, streams and values, under AddressSanitizer and
// UndefinedBehaviorSanitizer. The input is a text, a NUL and a second text; with
// no NUL the second text is the first one's second half, which may begin with a
// continuation byte. Each text is held in a block of its own size, so a read
// before its start or past its end is seen. Beyond staying within memory, every
// reading of a text agrees on its characters, and its bytes survive the copies
// and streams that keep them.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Turns a broken expectation into an abort, which the fuzzer reports as a crash together with the
// input that caused it.
void require (bool condition)
{
    if (! condition)
        std::abort();
}

// NUL-terminated bytes in a block of exactly their size.
struct ExactText
{
    // Allocates size + 1 bytes, so the terminator is the last byte of the block and any read past
    // it leaves the allocation for the sanitizer to see. For an empty text the copy is skipped and
    // only the terminator is written.
    ExactText (const std::uint8_t* data, size_t size) : bytes (std::make_unique<char[]> (size + 1)), numBytes (size)
    {
        if (size > 0)
            std::memcpy (bytes.get(), data, size);
        bytes[size] = 0;
    }

    // A view onto the owned bytes; it is only valid while this ExactText lives.
    juce::CharPointer_UTF8 pointer() const noexcept { return juce::CharPointer_UTF8 (bytes.get()); }

    std::unique_ptr<char[]> bytes;
    // The byte count without the terminator.
    size_t numBytes;
};

// Decodes with the pointer's own increment and gives the reference sequence that every other
// reading is compared with.
std::vector<juce::juce_wchar> charactersForwards (juce::CharPointer_UTF8 text)
{
    std::vector<juce::juce_wchar> characters;
    for (auto p = text; ! p.isEmpty(); ++p)
    {
        // A malformed sequence must not decode to a zero that ends the text before isEmpty does.
        // Reading the character through a copy with getAndAdvance must give the same value as
        // dereferencing it.
        require (*p != 0 && *p == juce::CharPointer_UTF8 (p).getAndAdvance());
        characters.push_back (*p);
    }
    return characters;
}

// Length, stepping both ways and the copies to the other encodings agree.
void checkReadings (const juce::String& text, juce::CharPointer_UTF8 exact)
{
    const auto characters = charactersForwards (exact);
    const auto n = characters.size();
    // The pointer's length, the string's length and the forward walk must give one count. For
    // example, "a" followed by "é" is 3 bytes but 2 characters.
    require (exact.length() == n && (size_t) text.length() == n);
    // The string's own copy must decode to exactly the characters of the input block, invalid
    // bytes included.
    require (charactersForwards (text.getCharPointer()) == characters);

    std::vector<juce::juce_wchar> backwards (n);
    auto p = exact.findTerminatingNull();
    // Fills the vector from its end while stepping back from the terminator, never going before
    // the start. After n steps the pointer must sit exactly at the start, so a leading
    // continuation byte cannot pull it out of the block.
    for (auto i = n; i > 0; --i)
        backwards[i - 1] = *p.stepBackNoFurtherThan (exact);
    require (p == exact && backwards == characters);

    // Each conversion is read before the next, which may move the string's block.
    const auto utf32 = text.toUTF32();
    require (utf32.length() == n && std::equal (characters.begin(), characters.end(), utf32.getAddress()));
    const auto* wide = text.toWideCharPointer();
    require (std::wcslen (wide) == n && std::equal (characters.begin(), characters.end(), wide));
    const juce::String fromUtf16 (text.toUTF16());
    require ((size_t) fromUtf16.length() == n);

    const auto numBytes = text.getNumBytesAsUTF8();
    // The text was cut at its first NUL, so the string's UTF-8 byte count must equal the C length
    // of the exact block.
    require (numBytes == std::strlen (exact.getAddress()));
    // A null destination asks for the size needed, terminator included.
    require (text.copyToUTF8 (nullptr, 0) == numBytes + 1);
    auto copy = std::make_unique<char[]> (numBytes + 1);
    require (text.copyToUTF8 (copy.get(), numBytes + 1) == numBytes + 1);
    require (std::memcmp (copy.get(), exact.getAddress(), numBytes + 1) == 0);
    // Copies into buffers of one byte, about half and the full size. For 5 bytes the limits are 1,
    // 3 and 6. A cut copy must still end in a NUL inside the limit and be a prefix of the input.
    for (size_t limit : { (size_t) 1, numBytes / 2 + 1, numBytes + 1 })
    {
        auto part = std::make_unique<char[]> (limit);
        const auto written = text.copyToUTF8 (part.get(), limit);
        require (written >= 1 && written <= limit && part[written - 1] == 0);
        require (std::memcmp (part.get(), exact.getAddress(), written - 1) == 0);
    }
    // Even an empty text needs room for its terminator, so each reported size must cover at least
    // two bytes.
    for (auto bytes : { text.copyToUTF16 (nullptr, 0), text.copyToUTF32 (nullptr, 0) })
        require (bytes >= 2);
    // Sized in 2-byte units from the reported byte count, then filled with exactly that many
    // bytes.
    auto utf16 = std::make_unique<juce::CharPointer_UTF16::CharType[]> (text.copyToUTF16 (nullptr, 0) / 2);
    require (text.copyToUTF16 (utf16.get(), text.copyToUTF16 (nullptr, 0)) == text.copyToUTF16 (nullptr, 0));
    auto utf32Copy = std::make_unique<juce::CharPointer_UTF32::CharType[]> (n + 1);
    // One 4-byte unit per character plus the terminator. For n = 2 the copy must write exactly 12
    // bytes.
    require (text.copyToUTF32 (utf32Copy.get(), (n + 1) * 4) == (n + 1) * 4);
}

// The string's operations on itself and with another text: whatever they
// return, they stay within both.
void exerciseString (const juce::String& text, const juce::String& other, juce::CharPointer_UTF8 otherExact, std::uint8_t choice)
{
    // Views the exact block rather than the string's copy, so searches by the other text read the
    // input's own bytes and any overrun of them is seen.
    const juce::StringRef otherRef (otherExact);
    const auto length = text.length();
    // An index from 0 to length taken from the choice byte. For length 4 and choice 13, i = 13 % 5
    // = 3. The calls that take an index all get it, including length itself.
    const int i = length > 0 ? (int) choice % (length + 1) : 0;

    // Unsigned, so that the sum of the results wraps.
    unsigned sink = 0;
    sink = sink + text.compare (other) + text.compareIgnoreCase (other) + text.compareNatural (other, (choice & 1) != 0);
    sink = sink + (text == other) + text.equalsIgnoreCase (otherRef) + (text < other) + (text.hashCode() & 1);
    sink = sink + text.startsWith (otherRef) + text.startsWithIgnoreCase (otherRef);
    sink = sink + text.endsWith (otherRef) + text.endsWithIgnoreCase (otherRef);
    sink = sink + text.contains (otherRef) + text.containsIgnoreCase (otherRef) + text.containsWholeWord (otherRef)
                + text.containsWholeWordIgnoreCase (otherRef) + text.containsAnyOf (otherRef) + text.containsOnly (otherRef);
    sink = sink + text.indexOf (otherRef) + text.indexOf (i, otherRef) + text.indexOfIgnoreCase (otherRef)
                + text.lastIndexOf (otherRef) + text.lastIndexOfIgnoreCase (otherRef) + text.indexOfAnyOf (otherRef)
                + text.lastIndexOfAnyOf (otherRef) + text.indexOfWholeWord (otherRef) + text.indexOfWholeWordIgnoreCase (otherRef);
    sink = sink + text.indexOfChar (other[0]) + text.lastIndexOfChar (other.getLastCharacter());
    // choice | 1 keeps the character that is searched for non-zero.
    sink = sink + (int) text[i] + (int) text.getLastCharacter() + text.endsWithChar ((choice | 1)) + text.startsWithChar ((choice | 1));
    sink = sink + text.getTrailingIntValue() + text.getIntValue() + (int) text.getLargeIntValue() + (text.getDoubleValue() > 0.0)
                + text.getHexValue32() + text.isQuotedString();
    // A wildcard's stars are matched by recursion, in time that grows with their number.
    if (other.length() <= 8)
        sink = sink + text.matchesWildcard (other, (choice & 2) != 0);

    // A volatile store keeps the calls that feed the sum; their values themselves are never
    // checked.
    volatile auto keep = sink;
    (void) keep;

    // Every derived string is gathered here so that the final loop can check it. The index i and
    // the other text serve in turn as position, pattern, replacement and character set.
    juce::StringArray results {
        text.substring (i), text.substring (i / 2, i), text.getLastCharacters (i), text.dropLastCharacters (i),
        text.trim(), text.trimStart(), text.trimEnd(), text.trimCharactersAtStart (otherRef), text.trimCharactersAtEnd (otherRef),
        text.toUpperCase(), text.toLowerCase(), text.replace (otherRef, "x"), text.replace (otherRef, otherRef, true),
        text.replaceSection (i / 2, i, otherRef), text.replaceCharacter (text[0], other[0]), text.replaceCharacters (other.substring (0, i), text.substring (0, i)),
        text.removeCharacters (otherRef), text.retainCharacters (otherRef), text.initialSectionContainingOnly (otherRef),
        text.initialSectionNotContaining (otherRef), text.upToFirstOccurrenceOf (otherRef, true, true),
        text.upToLastOccurrenceOf (otherRef, false, false), text.fromFirstOccurrenceOf (otherRef, true, false),
        text.fromLastOccurrenceOf (otherRef, false, true), text.quoted(), text.unquoted(), text.paddedLeft ('x', i + 2),
        text.paddedRight (other[0] == 0 ? 'y' : other[0], i + 2), text.repeatedString (text, choice & 3),
        text + other, text.substring (0, i) + other.substring (i), juce::String (text.getCharPointer(), (size_t) i),
        juce::String (text.toStdString()), juce::String::fromUTF8 (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()),
        juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()),
        juce::File::createLegalFileName (text), juce::File::createLegalPathName (text),
    };
    auto appended = text;
    appended += other;
    appended << otherRef << text;
    // Asks for a small preallocation on a string that has just grown; the result is checked along
    // with the rest.
    appended.preallocateBytes ((size_t) (choice & 15));
    results.add (appended);

    juce::StringArray tokens;
    // Splits on the other text's characters, treating quotes as quotes when bit 2 of choice is
    // set. It then splits on white space and lines, and runs the array's clean-up, sort and
    // duplicate passes over whatever came out.
    tokens.addTokens (text, otherRef, (choice & 4) != 0 ? juce::StringRef ("\"'") : juce::StringRef());
    tokens.addTokens (text, (choice & 8) != 0);
    tokens.addLines (text);
    tokens.removeEmptyStrings();
    tokens.trim();
    tokens.sort ((choice & 16) != 0);
    tokens.sortNatural();
    tokens.removeDuplicates ((choice & 32) != 0);
    results.add (tokens.joinIntoString (otherRef));
    // No result may hold a NUL before its end: the C length of its UTF-8 must equal the byte count
    // the string reports.
    for (const auto& r : results)
        require (r.length() >= 0 && std::strlen (r.toRawUTF8()) == r.getNumBytesAsUTF8());
}

// Paths made of the text: every bit of File's path handling stays within it.
void exercisePaths (const juce::String& text, const juce::String& other)
{
    // A text that does not start with a slash is put under /t, so the File always receives an
    // absolute path.
    const juce::File file (text.startsWithChar ('/') ? text : "/t/" + text);
    juce::StringArray results {
        file.getFullPathName(), file.getFileName(), file.getFileExtension(), file.getFileNameWithoutExtension(),
        file.getParentDirectory().getFullPathName(), file.getChildFile (other).getFullPathName(),
        file.getSiblingFile (other).getFullPathName(), file.withFileExtension (other).getFullPathName(),
        file.getRelativePathFrom (juce::File ("/t/" + other)), juce::File::addTrailingSeparator (text),
    };
    volatile int sink = file.hasFileExtension (other) + file.isAChildOf (juce::File ("/t")) + (file == juce::File ("/t/" + other))
                      + juce::File::isAbsolutePath (text);
    (void) sink;
    for (const auto& r : results)
        require (std::strlen (r.toRawUTF8()) == r.getNumBytesAsUTF8());
}

// Streams and values keep the string's bytes.
void exerciseStreams (const juce::String& text, const std::uint8_t* data, size_t size)
{
    // The reference: the string's UTF-8 bytes without the terminator.
    const std::string bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    {
        juce::MemoryOutputStream out;
        require (out.writeString (text));
        out << text;
        require (out.writeText (text, false, false, "\r\n") && out.writeText (text, true, true, nullptr));
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        // writeString went first, so readString must return exactly the reference bytes. The text
        // written after it is read only as far as a line and the rest.
        require (in.readString().toStdString() == bytes);
        volatile auto sink = in.readNextLine().length() + in.readEntireStreamAsString().length()
                           + out.toString().length() + (int) out.toUTF8().getNumBytesAsUTF8();
        (void) sink;
    }
    {
        juce::MemoryOutputStream out;
        // Writes the string in the var's binary form, which must read back to the same bytes.
        juce::var (text).writeToStream (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        require (juce::var::readFromStream (in).toString().toStdString() == bytes);
    }
    {
        // The raw input, NULs and all, also goes through the calls that build strings from bytes;
        // only the lengths are kept.
        volatile auto sink = juce::String::createStringFromData (data, (int) size).length()
                           + juce::MemoryBlock (data, size).toString().length()
                           + juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size).length();
        (void) sink;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Inputs over 1024 bytes are passed over, which bounds the cost of the searches that each
    // operation runs over both texts.
    if (size > 1024)
        return 0;

    const auto* nul = static_cast<const std::uint8_t*> (std::memchr (data, 0, size));
    const size_t firstSize = nul != nullptr ? (size_t) (nul - data) : size;
    // With a NUL, the first text ends before it and the second starts after it. Without one, the
    // second is the back half: for 7 bytes, the first is all 7 bytes and the second the 4 bytes
    // from offset 3.
    const auto* second = nul != nullptr ? nul + 1 : data + size / 2;
    const size_t secondSize = (size_t) (data + size - second);

    const ExactText first (data, firstSize), otherExact (second, secondSize);
    const juce::String text (first.pointer()), other (otherExact.pointer());
    // The string built from the first block must hold exactly its bytes up to the NUL.
    require (std::strcmp (text.toRawUTF8(), first.bytes.get()) == 0);

    checkReadings (text, first.pointer());
    checkReadings (other, otherExact.pointer());
    // Each text is tried against the other, using the last and the first input byte as the choice;
    // an empty input gives 0.
    exerciseString (text, other, otherExact.pointer(), size > 0 ? data[size - 1] : 0);
    exerciseString (other, text, first.pointer(), size > 0 ? data[0] : 0);
    exercisePaths (text, other);
    exerciseStreams (text, data, size);
    return 0;
}
