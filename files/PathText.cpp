/*
 * Checks byte strings for strict UTF-8. Each multibyte sequence is decoded, and it is rejected
 * when the lead byte, a continuation byte, the length or the decoded value is out of range.
 */
#include "files/PathText.h"

#include <cstring>

bool PathText::isValidUtf8 (const juce::String& path) noexcept
{
    return isValidUtf8 (path.toRawUTF8());
}

bool PathText::isValidUtf8 (const char* bytes) noexcept
{
    // A null pointer counts as the empty string, which is valid.
    return bytes == nullptr || isValidUtf8 (bytes, std::strlen (bytes));
}

bool PathText::isValidUtf8 (const char* bytes, std::size_t numBytes) noexcept
{
    if (bytes == nullptr)
        return numBytes == 0;

    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* const end = p + numBytes;
    while (p < end)
    {
        const unsigned lead = *p++;
        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned code = 0, smallest = 0;
        // 0xc0 and 0xc1 are left out: they could only start overlong two-byte forms.
        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; code = lead & 0x1f; smallest = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; code = lead & 0x0f; smallest = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; code = lead & 0x07; smallest = 0x10000; }
        else
            return false;

        if (end - p < extra)   // cut short
            return false;

        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xc0) != 0x80)   // a continuation byte
                return false;
            code = (code << 6) | (*p & 0x3f);
        }

        // Example: E0 80 80 decodes to 0, which is below 0x800, so this overlong form is refused.
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}
