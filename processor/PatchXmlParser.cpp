#include "processor/PatchXmlParser.h"

#include "files/PathText.h"
#include "files/RegularFile.h"
#include "processor/PatchXmlFormat.h"
#include "processor/PresetFiles.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startsWith (const char* p, const char* prefix) noexcept { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

// `prefix` is lower-case ASCII.
bool startsWithIgnoringCase (const char* p, const char* prefix) noexcept
{
    for (; *prefix != 0; ++p, ++prefix)
        if ((*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p) != *prefix)
            return false;
    return true;
}

const char* skipPast (const char* p, const char* terminator) noexcept
{
    const char* found = std::strstr (p, terminator);
    return found != nullptr ? found + std::strlen (terminator) : nullptr;
}

int digitValue (char c, int base) noexcept
{
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

// p is at '&'. Accepts the built-in entities and numeric ones naming a valid
// character; returns the position after the ';', or null.
const char* skipEntity (const char* p) noexcept
{
    ++p;
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase (p, name))
            return p + std::strlen (name);

    if (*p != '#')
        return nullptr;
    ++p;
    int base = 10;
    if (*p == 'x' || *p == 'X')
    {
        base = 16;
        ++p;
    }

    long code = 0;
    int digits = 0;
    for (; *p != ';'; ++p)
    {
        const int d = digitValue (*p, base);
        if (d < 0 || ++digits > 7)
            return nullptr;
        code = code * base + d;
    }

    if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return nullptr;
    return p + 1;
}

// The parser builds an attribute's value piece by piece, copying all of it
// again at each entity: a value may cost at most this many bytes copied (a
// few milliseconds), where one of megabytes of entities would take hours.
constexpr std::size_t maxAttributeCopyBytes = std::size_t { 1 } << 26;

// p is at an opening quote.
const char* skipQuoted (const char* p) noexcept
{
    const char* const start = p;
    const char quote = *p++;
    std::size_t entities = 0;
    while (*p != quote)
    {
        if (*p == 0)
            return nullptr;
        if (*p == '&')
            ++entities;
        p = *p == '&' ? skipEntity (p) : p + 1;
        if (p == nullptr)
            return nullptr;
    }
    if (entities * (std::size_t) (p - start) > maxAttributeCopyBytes)
        return nullptr;
    return p + 1;
}

// Comments and processing instructions before the root element.
const char* skipIgnorable (const char* p) noexcept
{
    if (startsWith (p, "<!--"))
        return skipPast (p + 4, "-->");
    if (startsWith (p, "<?"))
        return skipPast (p + 2, "?>");
    return p;
}
}

bool PatchXmlParser::isSafeToParse (const juce::String& text)
{
    const char* p = text.toRawUTF8();

    for (;;)
    {
        while (isBlank (*p))
            ++p;
        const char* next = skipIgnorable (p);
        if (next == nullptr)
            return false;
        if (next == p)
            break;
        p = next;
    }

    if (p[0] != '<' || ! isNameChar (p[1]))
        return false;

    // p is at the '<' of a start tag.
    for (int depth = 0;;)
    {
        for (++p; isNameChar (*p); ++p) {}

        bool opened = false;
        for (;;)
        {
            while (isBlank (*p))
                ++p;
            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                break;
            }
            if (*p == '>')
            {
                ++p;
                opened = true;
                break;
            }
            if (! isNameChar (*p))
                return false;
            while (isNameChar (*p))
                ++p;
            while (isBlank (*p))
                ++p;
            if (*p++ != '=')
                return false;
            while (isBlank (*p))
                ++p;
            if (*p != '"' && *p != '\'')
                return false;
            if ((p = skipQuoted (p)) == nullptr)
                return false;
        }

        if (opened && ++depth > maxNestingDepth)
            return false;
        if (depth == 0)
            return true;

        // Content up to the next start tag, or to the close of the root. A
        // processing instruction here is refused: followed by text it sends
        // the parser round in a loop that never ends.
        for (;;)
        {
            if (*p == 0)
                return false;
            if (*p == '&')
            {
                if ((p = skipEntity (p)) == nullptr)
                    return false;
                continue;
            }
            if (*p != '<')
            {
                ++p;
                continue;
            }
            if (startsWith (p, "<![CDATA["))
            {
                if ((p = skipPast (p + 9, "]]>")) == nullptr)
                    return false;
                continue;
            }
            if (startsWith (p, "<!--"))
            {
                if ((p = skipPast (p + 4, "-->")) == nullptr)
                    return false;
                continue;
            }
            if (p[1] == '/')
            {
                // The parser takes everything up to the next '>' as the end tag.
                if ((p = std::strchr (p, '>')) == nullptr)
                    return false;
                ++p;
                if (--depth == 0)
                    return true;
                continue;
            }
            if (isNameChar (p[1]))
                break;
            return false;
        }
    }
}

juce::String PatchXmlParser::decodeText (const char* bytes, size_t numBytes)
{
    if (bytes == nullptr || numBytes == 0)
        return {};

    const auto* data = reinterpret_cast<const juce::uint8*> (bytes);
    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return decodeUtf16 (data, numBytes);

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        bytes += 3;
        numBytes -= 3;
    }

    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    const auto length = end != nullptr ? (size_t) (end - bytes) : numBytes;
    // The strict rule of the menus and listings: the framework's own check
    // takes overlong forms, which would decode to other characters, so that a
    // stored path would open another file.
    if (length == 0 || length > (size_t) std::numeric_limits<int>::max() || ! PathText::isValidUtf8 (bytes, length))
        return {};

    // Valid UTF-8 never reads past its own last byte while it is decoded.
    return juce::String::fromUTF8 (bytes, (int) length);
}

juce::String PatchXmlParser::decodeUtf16 (const juce::uint8* data, size_t numBytes)
{
    // The framework's decoder takes each unit for a character, a surrogate
    // pair as two: decoded here, a surrogate only as half of its pair.
    const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data);
    const auto unitAt = [data, bigEndian] (size_t i) -> juce::juce_wchar {
        return bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8);
    };

    std::u32string characters;
    size_t i = 2;
    for (; i + 1 < numBytes; i += 2)
    {
        auto unit = unitAt (i);
        if (unit == 0)
            break;
        if (unit >= 0xdc00 && unit <= 0xdfff)
            return {};
        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            if (i + 3 >= numBytes)
                return {};
            const auto low = unitAt (i + 2);
            if (low < 0xdc00 || low > 0xdfff)
                return {};
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }
        characters.push_back ((char32_t) unit);
    }

    // A text cut inside a unit is no text.
    if (characters.empty() || (i + 1 == numBytes))
        return {};
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (characters.c_str())));
}

std::unique_ptr<juce::XmlElement> PatchXmlParser::parseText (const juce::String& text)
{
    if (! isSafeToParse (text))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> PatchXmlParser::unpackChunk (const void* data, int sizeInBytes)
{
    // The layout of the framework's copyXmlToBinary, read without its
    // getXmlFromBinary, whose decoding may run past the end of a block that
    // ends inside a multi-byte character.
    if (data == nullptr || sizeInBytes <= PatchXmlFormat::chunkHeaderBytes
        || juce::ByteOrder::littleEndianInt (data) != (juce::uint32) PatchXmlFormat::chunkMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + PatchXmlFormat::chunkHeaderBytes;
    return parseText (decodeText (text, (size_t) juce::jmin (sizeInBytes - PatchXmlFormat::chunkHeaderBytes, length)));
}

std::unique_ptr<juce::XmlElement> PatchXmlParser::parseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! RegularFile::readAll (file, PresetFiles::maxFileBytes, bytes))
        return nullptr;
    return parseText (decodeText (static_cast<const char*> (bytes.getData()), bytes.getSize()));
}
