#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Path texts as the system hands them over. A juce::String made from a file
// name or a command line keeps the bytes as they came, valid UTF-8 or not,
// and opens the same file; but states and presets store text, and a name
// that is not valid UTF-8 would come back from them as another name. Such a
// path is refused where it would be stored, and a state or preset whose text
// is not valid UTF-8 is refused as a whole.
class PathText
{
public:
    // Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past
    // U+10FFFF, as a decoder would otherwise turn those into other bytes.
    static bool isValidUtf8 (const juce::String& path) noexcept;
    // Up to the first 0 byte.
    static bool isValidUtf8 (const char* bytes) noexcept;
    // Exactly `numBytes` bytes; a 0 byte among them is a character like any other.
    static bool isValidUtf8 (const char* bytes, std::size_t numBytes) noexcept;
};
