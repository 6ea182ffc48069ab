#include "dsp/cabinet/WavReader.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace
{
    using FourCC = WavReader::FourCC;

    constexpr FourCC fmtTag { 'f', 'm', 't', ' ' };
    constexpr FourCC dataTag { 'd', 'a', 't', 'a' };
    constexpr FourCC riffTag { 'R', 'I', 'F', 'F' };
    constexpr FourCC waveTag { 'W', 'A', 'V', 'E' };

    constexpr int riffHeaderBytes = 12;
    constexpr int fmtChunkBytes = 24;
    constexpr int dataHeaderBytes = 8;
    // Every chunk's header: its id and the size of what follows.
    constexpr int chunkHeaderBytes = 8;
    // After the plain fields of an extensible format chunk: extension size,
    // valid bits, channel mask and the sub-format's GUID.
    constexpr int extensionBytes = 24;
    constexpr std::uint16_t minExtensionSize = 22;
    constexpr std::uint32_t minExtensibleFmtSize = 16 + 2 + minExtensionSize;
    // The sub-format GUIDs of integer PCM and IEEE float after their first two
    // bytes, which hold the tag that a plain header would.
    constexpr std::array<std::uint8_t, 14> subFormatGuidTail { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    // Whole samples of every depth (2, 3 and 4 bytes) fit a decode block exactly.
    constexpr int decodeBlockBytes = 12 * 4096;

    // Little-endian fields, whatever the host's byte order.
    std::uint16_t readU16 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
    }

    std::uint32_t readU32 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
               | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
    }

    FourCC readTag (const std::uint8_t* p) noexcept
    {
        FourCC tag;
        std::memcpy (tag.data(), p, tag.size());
        return tag;
    }

    bool readAt (juce::InputStream& stream, std::int64_t position, std::uint8_t* destination, int numBytes)
    {
        return stream.setPosition (position) && stream.read (destination, numBytes) == numBytes;
    }

    struct ChunkOffsets
    {
        std::int64_t fmt = -1;
        std::int64_t data = -1;
    };

    // Both tags have a 't' for their third byte, so the search goes from one 't'
    // to the next and tests the two tags around each: a short gap is stepped
    // over byte by byte, a longer one with the system's byte search, which skips
    // many bytes at a time, so that neither bytes that hold no 't' (the holes of
    // a sparse file) nor bytes that hold many cost more than a few nanoseconds
    // each. Notes the first offset of each tag that starts among the `count`
    // bytes, at `start` in the stream; true once both are known.
    bool findTagsIn (const std::uint8_t* bytes, int count, std::int64_t start, ChunkOffsets& found) noexcept
    {
        static_assert (fmtTag[2] == 't' && dataTag[2] == 't');
        constexpr int thirdByte = 2;
        constexpr int shortGapBytes = 16;
        const auto* end = bytes + count - (4 - thirdByte - 1);

        for (const auto* t = bytes + thirdByte; t < end; ++t)
        {
            const auto* stepped = std::min (t + shortGapBytes, end);
            while (t < stepped && *t != 't')
                ++t;
            if (t == stepped)
            {
                if (t == end)
                    break;
                t = static_cast<const std::uint8_t*> (std::memchr (t, 't', (std::size_t) (end - t)));
                if (t == nullptr)
                    break;
            }

            const auto* tag = t - thirdByte;
            if (found.fmt < 0 && std::memcmp (tag, fmtTag.data(), 4) == 0)
                found.fmt = start + (tag - bytes);
            else if (found.data < 0 && std::memcmp (tag, dataTag.data(), 4) == 0)
                found.data = start + (tag - bytes);
            if (found.fmt >= 0 && found.data >= 0)
                return true;
        }
        return false;
    }

    // The RIFF structure from the first chunk on: each chunk's id and size, the
    // size rounded up to a whole word for the pad byte after an odd one. The
    // first "fmt " and "data" chunks it meets are the file's; it fails where the
    // sizes do not add up (a chunk that runs past the end of the file), and then
    // the byte search is what the reader goes by.
    struct ChunkWalk
    {
        std::int64_t next = riffHeaderBytes;
        std::int64_t fileLength = 0;
        ChunkOffsets found;
        bool failed = false;

        bool succeeded() const noexcept { return ! failed && found.fmt >= 0 && found.data >= 0; }
        bool finished() const noexcept { return failed || succeeded(); }

        // Follows every chunk header that lies whole among the `count` bytes at
        // `start` in the stream; a header cut by their end waits for the next block.
        void follow (const std::uint8_t* bytes, int count, std::int64_t start) noexcept
        {
            while (! finished() && next >= start && next + chunkHeaderBytes <= start + count)
            {
                const auto* header = bytes + (next - start);
                if (found.fmt < 0 && std::memcmp (header, fmtTag.data(), 4) == 0)
                    found.fmt = next;
                else if (found.data < 0 && std::memcmp (header, dataTag.data(), 4) == 0)
                    found.data = next;
                if (succeeded())
                    return;

                const std::int64_t size = readU32 (header + 4);
                next += chunkHeaderBytes + size + (size & 1);
                if (next > fileLength)
                    failed = true;
            }
        }
    };

    // The chunks by the walk, read in blocks up to the search limit, and at the
    // same time by the byte search: the first offsets of both tags, tested at
    // every byte. The walk's chunks when it finds both; where it fails or stops
    // at the limit, the byte search's, so that a file the search took before
    // the walk is read as it was. Consecutive blocks overlap by seven bytes: no
    // tag and no chunk header is cut by a block's end. Once the byte search is
    // done, only the walk goes on, from header to header. False when neither
    // finds both before the stream or the limit ends.
    bool findChunks (juce::InputStream& stream, ChunkOffsets& found)
    {
        constexpr int overlapBytes = chunkHeaderBytes - 1;
        ChunkWalk walk;
        walk.fileLength = stream.getTotalLength();
        bool searched = false;

        std::vector<std::uint8_t> block ((std::size_t) WavReader::searchBlockBytes);
        std::int64_t blockStart = 0;
        int held = 0;

        if (! stream.setPosition (blockStart))
            return false;

        for (;;)
        {
            const auto unread = WavReader::searchLimitBytes - (blockStart + held);
            const int wanted = (int) std::min<std::int64_t> (WavReader::searchBlockBytes - held, unread);
            const int got = wanted > 0 ? stream.read (block.data() + held, wanted) : 0;

            if (got <= 0)
                break;

            held += got;
            walk.follow (block.data(), held, blockStart);
            if (! searched)
                searched = findTagsIn (block.data(), held, blockStart, found);

            if (walk.succeeded())
            {
                found = walk.found;
                return true;
            }
            if (searched && walk.failed)
                return true;

            if (searched && walk.next > blockStart + held)
            {
                // Only the walk is left: straight on to its next header.
                blockStart = walk.next;
                held = 0;
                if (! stream.setPosition (blockStart))
                    break;
                continue;
            }

            const int kept = std::min (held, overlapBytes);
            std::memmove (block.data(), block.data() + held - kept, (std::size_t) kept);
            blockStart += held - kept;
            held = kept;
        }

        return searched;
    }

    int bytesPerSampleOf (std::uint16_t bitsPerSample) noexcept
    {
        return bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32 ? bitsPerSample / 8 : 0;
    }

    // Positive integers divide by the largest value, the others scale by a power
    // of two, so that both extremes map to exactly ±1. Both are computed and one
    // is selected by a mask: the signs of noise-like samples defeat a branch, which
    // compilers bring back for a plain conditional.
    template <int bits>
    double fromInteger (std::int32_t v) noexcept
    {
        constexpr double largest = (double) ((1LL << (bits - 1)) - 1);
        constexpr double scale = 1.0 / (double) (1LL << (bits - 1));
        const double x = (double) v;
        const auto positive = std::bit_cast<std::uint64_t> (x / largest);
        const auto other = std::bit_cast<std::uint64_t> (x * scale);
        const auto takePositive = std::uint64_t { 0 } - static_cast<std::uint64_t> (v > 0);
        return std::bit_cast<double> ((positive & takePositive) | (other & ~takePositive));
    }

    double fromInt16 (const std::uint8_t* p) noexcept
    {
        return fromInteger<16> (static_cast<std::int16_t> (readU16 (p)));
    }

    double fromInt24 (const std::uint8_t* p) noexcept
    {
        // Shifted to the top and back: the arithmetic shift extends the sign.
        const auto raw = static_cast<std::uint32_t> (p[0] | (p[1] << 8) | (p[2] << 16));
        return fromInteger<24> (static_cast<std::int32_t> (raw << 8) >> 8);
    }

    double fromInt32 (const std::uint8_t* p) noexcept
    {
        return fromInteger<32> (static_cast<std::int32_t> (readU32 (p)));
    }

    double fromFloat32 (const std::uint8_t* p) noexcept
    {
        return static_cast<double> (std::bit_cast<float> (readU32 (p)));
    }

    // A sample in the top `validBits` bits of its container, mapped by those bits
    // as fromInteger maps a sample of that depth; the padding bits are dropped.
    template <int containerBytes>
    struct LeftJustified
    {
        explicit LeftJustified (int validBits) noexcept
            : shift (32 - validBits),
              largest ((double) ((1LL << (validBits - 1)) - 1)),
              scale (1.0 / (double) (1LL << (validBits - 1)))
        {
        }

        double operator() (const std::uint8_t* p) const noexcept
        {
            std::uint32_t raw = 0;
            for (int k = 0; k < containerBytes; ++k)
                raw |= static_cast<std::uint32_t> (p[k]) << (8 * (4 - containerBytes + k));
            // At the top of 32 bits: the arithmetic shift extends the sign.
            const auto v = static_cast<std::int32_t> (raw) >> shift;
            return v > 0 ? (double) v / largest : (double) v * scale;
        }

        int shift;
        double largest, scale;
    };

    template <int bytesPerSample, typename Decode>
    bool decodeAll (juce::InputStream& stream, double* destination, int count, const Decode& decode)
    {
        constexpr int samplesPerBlock = decodeBlockBytes / bytesPerSample;
        std::vector<std::uint8_t> block ((std::size_t) decodeBlockBytes);

        for (int done = 0; done < count;)
        {
            const int n = std::min (samplesPerBlock, count - done);
            const int numBytes = n * bytesPerSample;

            if (stream.read (block.data(), numBytes) != numBytes)
                return false;

            for (int i = 0; i < n; ++i)
                destination[done + i] = decode (block.data() + i * bytesPerSample);

            done += n;
        }

        return true;
    }

    // Only a regular file is opened: a FIFO or a device would block or never end.
    std::unique_ptr<juce::InputStream> openForReading (const char* path)
    {
        if (path == nullptr || *path == 0)
            return nullptr;

        // JUCE asserts on relative paths: resolve them here.
        const auto text = juce::String::fromUTF8 (path);
        const auto file = juce::File::isAbsolutePath (text) ? juce::File (text)
                                                            : juce::File::getCurrentWorkingDirectory().getChildFile (text);
        return RegularFile::openForReading (file);
    }
}

bool WavReader::loadFile (const char* path, const FrameLimit& framesToDecode)
{
    unload();
    auto stream = openForReading (path);
    return stream != nullptr && parse (*stream, true, framesToDecode);
}

bool WavReader::checkFile (const char* path)
{
    unload();
    auto stream = openForReading (path);
    return stream != nullptr && parse (*stream, false, {});
}

bool WavReader::loadFromStream (juce::InputStream& stream, const FrameLimit& framesToDecode)
{
    return parse (stream, true, framesToDecode);
}

bool WavReader::checkStream (juce::InputStream& stream)
{
    return parse (stream, false, {});
}

void WavReader::unload() noexcept
{
    samples.reset();
    loaded = false;
    numSamples = 0;
    numFramesInFile = 0;
}

bool WavReader::parse (juce::InputStream& stream, bool readSamples, const FrameLimit& framesToDecode)
{
    unload();

    const auto totalLength = stream.getTotalLength();

    if (totalLength <= 0)
        return false;

    std::uint8_t bytes[fmtChunkBytes];

    if (! readAt (stream, 0, bytes, riffHeaderBytes))
        return false;

    header.riffId = readTag (bytes);
    header.riffSize = readU32 (bytes + 4);
    header.waveId = readTag (bytes + 8);

    if (header.riffId != riffTag || header.waveId != waveTag)
        return false;

    ChunkOffsets chunks;

    if (! findChunks (stream, chunks))
        return false;

    // A tag too close to the end for its fields is a truncated file.
    if (! readAt (stream, chunks.fmt, bytes, fmtChunkBytes))
        return false;

    header.fmtId = readTag (bytes);
    header.fmtSize = readU32 (bytes + 4);
    header.formatTag = readU16 (bytes + 8);
    header.numChannels = readU16 (bytes + 10);
    header.sampleRate = readU32 (bytes + 12);
    header.byteRate = readU32 (bytes + 16);
    header.blockAlign = readU16 (bytes + 20);
    header.bitsPerSample = readU16 (bytes + 22);

    if (! readSampleFormat (stream, chunks.fmt))
        return false;

    if (! readAt (stream, chunks.data, bytes, dataHeaderBytes))
        return false;

    header.dataId = readTag (bytes);
    header.dataSize = readU32 (bytes + 4);

    const std::int64_t samplesStart = chunks.data + dataHeaderBytes;
    const int bytesPerSample = bytesPerSampleOf (header.bitsPerSample);

    if (header.blockAlign == 0 || header.numChannels == 0 || bytesPerSample == 0)
        return false;

    // Whole frames by the data size, but never more than the file holds after the
    // data offset: a size field cannot make the reader allocate beyond the file.
    const std::int64_t channels = header.numChannels;
    const std::int64_t claimed = (std::int64_t) (header.dataSize / header.blockAlign) * channels;
    const std::int64_t held = (totalLength - samplesStart) / bytesPerSample / channels * channels;
    const std::int64_t count = std::min (claimed, held);

    if (count <= 0 || count > std::numeric_limits<int>::max())
        return false;

    numSamples = (int) count;
    numFramesInFile = (int) (count / channels);

    if (! readSamples)
        return true;

    // The leading frames only: memory follows what the caller keeps, not the file.
    if (framesToDecode)
        if (const int limit = framesToDecode (header); limit >= 0 && limit < numFramesInFile)
            numSamples = (int) ((std::int64_t) limit * channels);

    if (! readSampleData (stream, samplesStart))
    {
        unload();
        return false;
    }

    loaded = true;
    return true;
}

bool WavReader::readSampleFormat (juce::InputStream& stream, std::int64_t fmtOffset)
{
    header.extensionSize = 0;
    header.validBitsPerSample = header.bitsPerSample;
    header.sampleFormatTag = header.formatTag;

    if (header.formatTag == extensibleFormatTag)
    {
        std::uint8_t bytes[extensionBytes];

        if (header.fmtSize < minExtensibleFmtSize || ! readAt (stream, fmtOffset + fmtChunkBytes, bytes, extensionBytes))
            return false;

        header.extensionSize = readU16 (bytes);
        header.validBitsPerSample = readU16 (bytes + 2);
        header.sampleFormatTag = readU16 (bytes + 8);

        if (header.extensionSize < minExtensionSize
            || std::memcmp (bytes + 10, subFormatGuidTail.data(), subFormatGuidTail.size()) != 0)
            return false;
    }

    if (header.sampleFormatTag != integerFormatTag && header.sampleFormatTag != floatFormatTag)
        return false;

    // A float has no padding bits to drop: it fills its container.
    const bool isFloat = header.sampleFormatTag == floatFormatTag && header.bitsPerSample == 32;
    return isFloat ? header.validBitsPerSample == header.bitsPerSample
                   : header.validBitsPerSample >= 1 && header.validBitsPerSample <= header.bitsPerSample;
}

bool WavReader::readSampleData (juce::InputStream& stream, std::int64_t start)
{
    if (! stream.setPosition (start))
        return false;

    // Not zeroed: every entry is written, or the load fails.
    samples.reset (new (std::nothrow) double[(std::size_t) numSamples]);

    if (samples == nullptr)
        return false;

    auto* destination = samples.get();

    const int validBits = header.validBitsPerSample;

    if (validBits < header.bitsPerSample)
    {
        switch (header.bitsPerSample)
        {
            case 16: return decodeAll<2> (stream, destination, numSamples, LeftJustified<2> (validBits));
            case 24: return decodeAll<3> (stream, destination, numSamples, LeftJustified<3> (validBits));
            case 32: return decodeAll<4> (stream, destination, numSamples, LeftJustified<4> (validBits));
            default: return false;
        }
    }

    switch (header.bitsPerSample)
    {
        case 16: return decodeAll<2> (stream, destination, numSamples, [] (const std::uint8_t* p) { return fromInt16 (p); });
        case 24: return decodeAll<3> (stream, destination, numSamples, [] (const std::uint8_t* p) { return fromInt24 (p); });
        case 32:
            return header.sampleFormatTag == floatFormatTag
                       ? decodeAll<4> (stream, destination, numSamples, [] (const std::uint8_t* p) { return fromFloat32 (p); })
                       : decodeAll<4> (stream, destination, numSamples, [] (const std::uint8_t* p) { return fromInt32 (p); });
        default: return false;
    }
}
