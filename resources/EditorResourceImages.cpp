#include "resources/EditorResourceImages.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

// Written by the artwork generator as an assembler file: the PNG files laid end
// to end from saffrelImageData, and for each catalogue entry its byte offset
// and byte count.
extern "C" const char saffrelImageData[];
extern "C" const std::int32_t saffrelImageTable[2 * numEditorImages];

namespace
{
std::uint32_t bigEndian32 (const unsigned char* p) noexcept
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

// The framework's PNG reader (built here on the system libpng) crashes on a
// damaged file instead of failing, so bytes are only handed over when every
// chunk is within bounds and has a matching checksum, from IHDR to IEND.
bool isCompletePng (const char* bytes, int size) noexcept
{
    constexpr unsigned char signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (bytes == nullptr || size < 8 + 25 + 12 || std::memcmp (bytes, signature, 8) != 0)
        return false;

    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    const auto total = (std::size_t) size;
    std::size_t pos = 8;
    bool first = true;

    while (pos + 12 <= total)
    {
        const std::size_t length = bigEndian32 (data + pos);
        if (length > total - pos - 12)
            return false;

        const auto* type = data + pos + 4;
        if (first && std::memcmp (type, "IHDR", 4) != 0)
            return false;
        first = false;

        if (crc32 (0L, type, (uInt) (length + 4)) != bigEndian32 (type + 4 + length))
            return false;

        pos += 12 + length;
        if (std::memcmp (type, "IEND", 4) == 0)
            return pos == total;
    }
    return false;
}

struct PngBytes
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto& bytes = *static_cast<PngBytes*> (png_get_io_ptr (png));
    if (count > bytes.size - bytes.position)
        png_error (png, "read past the end");
    std::memcpy (out, bytes.data + bytes.position, count);
    bytes.position += count;
}

// Quiet: a failure ends the read through the jump set in decodeTopRows.
void onPngError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void onPngWarning (png_structp, png_const_charp) {}
}

juce::Image EditorResourceImages::Entry::decode() const
{
    if (! isCompletePng (data, size))
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::Image EditorResourceImages::Entry::decodeCached() const
{
    if (! isCompletePng (data, size))
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

juce::Point<int> EditorResourceImages::Entry::dimensions() const noexcept
{
    if (! isCompletePng (data, size))
        return {};

    // The signature, then IHDR's length and type; its first fields are the width and height.
    const auto* header = reinterpret_cast<const unsigned char*> (data) + 16;
    return { (int) bigEndian32 (header), (int) bigEndian32 (header + 4) };
}

int EditorResourceImages::Entry::decodeTopRows (juce::Image& into, int rows) const
{
    const auto pngSize = dimensions();
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    // Bit depth 8, colour type 6 (RGBA), no interlacing: then libpng's rows
    // need no transformation, as in the framework's reader.
    if (pngSize.x <= 0 || pngSize.y <= 0 || bytes[24] != 8 || bytes[25] != 6 || bytes[28] != 0)
        return 0;
    if (! into.isValid())
        into = juce::Image (juce::Image::ARGB, pngSize.x, pngSize.y, false);
    if (into.getFormat() != juce::Image::ARGB || into.getBounds() != juce::Rectangle<int> (pngSize.x, pngSize.y))
        return 0;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return 0;
    }

    PngBytes source { bytes, (std::size_t) size };
    std::vector<unsigned char> row ((std::size_t) pngSize.x * 4);
    const juce::Image::BitmapData pixels (into, juce::Image::BitmapData::writeOnly);
    const int wanted = juce::jlimit (0, pngSize.y, rows);
    volatile int decoded = 0;

    if (setjmp (png_jmpbuf (png)) == 0)
    {
        png_set_read_fn (png, &source, readPngBytes);
        png_read_info (png, info);
        for (int y = 0; y < wanted; ++y)
        {
            png_read_row (png, row.data(), nullptr);
            auto* dest = pixels.getLinePointer (y);
            const auto* src = row.data();
            // The framework reader's conversion, pixel by pixel.
            for (int x = 0; x < pngSize.x; ++x, dest += pixels.pixelStride, src += 4)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
            decoded = y + 1;
        }
    }
    else
    {
        decoded = 0;
    }

    png_destroy_read_struct (&png, &info, nullptr);
    return decoded;
}

EditorResourceImages::Entry EditorResourceImages::get (EditorImageId id) noexcept
{
    const auto index = (int) id;

    if (index < 0 || index >= numEditorImages)
        return {};

    return { saffrelImageData + saffrelImageTable[2 * index], (int) saffrelImageTable[2 * index + 1] };
}

EditorResourceImages::Entry EditorResourceImages::micImage (int index) noexcept
{
    if (index < 0 || index >= numMicImages)
        return {};

    return get ((EditorImageId) (firstMicImage + index));
}

std::vector<juce::Image> EditorResourceImages::decodeSideBySide (std::span<const Entry> entries)
{
    std::vector<juce::Image> images (entries.size());
    const auto count = (unsigned) entries.size();
    const int workers = (int) juce::jlimit (1u, juce::jmax (1u, count), std::thread::hardware_concurrency());

    const auto decodeShare = [&images, entries, workers] (int first)
    {
        for (auto i = (size_t) first; i < entries.size(); i += (size_t) workers)
            images[i] = entries[i].decode();
    };

    std::vector<std::thread> threads;
    int started = 1;

    try
    {
        for (; started < workers; ++started)
            threads.emplace_back (decodeShare, started);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: this one decodes the shares left over.
    }

    for (int w = started; w < workers; ++w)
        decodeShare (w);

    decodeShare (0);

    for (auto& thread : threads)
        thread.join();

    return images;
}
