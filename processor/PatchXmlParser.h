#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Turns host chunks and preset files into XML trees for the readers, refusing
// input that the framework's parser could not handle safely: text that is not
// valid UTF-8, a document type declaration, entities other than the built-in
// and numeric ones, a processing instruction inside an element (followed by
// text, it makes the parser loop forever), or elements nested deeper than any
// document of ours (the parser recurses once per level and a crafted block
// would exhaust the stack), or an attribute value whose entities would make
// the parser copy it over and over for hours. Only well-formed structure passes, so the parser
// sees the same elements as this check.
class PatchXmlParser
{
public:
    static constexpr int maxNestingDepth = 64;

    // A block in the framework's binary XML wrapper ("VC2!", length, text);
    // null for anything else.
    static std::unique_ptr<juce::XmlElement> unpackChunk (const void* data, int sizeInBytes);

    // A file as XML text; null when it is missing, unreadable or no XML.
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

    // Text of encoded bytes: UTF-16 with a byte-order mark, otherwise UTF-8
    // (an initial byte-order mark skipped), ending at the first 0. Text that
    // is not strictly valid gives an empty text: UTF-8 with overlong forms,
    // encoded surrogates or code points beyond U+10FFFF (the rule that the
    // menus and listings apply to names), UTF-16 with a surrogate that is not
    // half of a pair, or either cut inside a character.
    static juce::String decodeText (const char* bytes, size_t numBytes);

    // Whether the parser may be run on the text; see the class comment.
    static bool isSafeToParse (const juce::String& text);

private:
    static juce::String decodeUtf16 (const juce::uint8* withByteOrderMark, size_t numBytes);
};
