#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Reads a RIFF/WAVE file of 16-, 24- or 32-bit integer or 32-bit float samples
// (little-endian, any channel count) into doubles, interleaved as in the file.
// Integers map to [-1, 1] with both extremes exact; floats are kept as they are.
//
// Besides the plain tags 1 (integer) and 3 (float), an extensible header (tag
// 0xFFFE) is read when its sub-format is integer PCM or IEEE float: its samples
// are then read as under the sub-format's own tag. Where it gives fewer valid
// bits than the container holds, the sample is the container's top valid bits
// (left-justified, the bits below are padding) and maps to [-1, 1] by the
// valid bits, so that 24 bits in a 32-bit container read as a 24-bit file.
//
// The "fmt " and "data" chunks are found by following the RIFF structure, as
// other programs read it: chunk by chunk from the first, each by its id and
// size (an odd size followed by a pad byte), so that the text of a metadata
// chunk (a comment that says "data", an iXML document) is never taken for a
// chunk. Where the sizes do not add up (a chunk runs past the end of the
// file) or the structure holds no "fmt " and "data" chunk within the bound,
// the tags are looked for at every byte offset instead, the first occurrence
// of each taken, so that such a file loads as it always did. Both end
// searchLimitBytes into the file: a file whose chunks lie further in is
// refused as no WAV file, so that no file (a sparse one of many gigabytes,
// huge chunks of padding) costs more to refuse than reading those first bytes.
//
// Message thread only: a load allocates the sample array.
class WavReader
{
public:
    using FourCC = std::array<char, 4>;

    // The fields of the canonical 44-byte header, as read from the file.
    struct Header
    {
        FourCC riffId {};
        std::uint32_t riffSize = 0;
        FourCC waveId {};
        FourCC fmtId {};
        std::uint32_t fmtSize = 0;
        std::uint16_t formatTag = 0;
        std::uint16_t numChannels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t byteRate = 0;
        std::uint16_t blockAlign = 0;
        std::uint16_t bitsPerSample = 0;
        FourCC dataId {};
        std::uint32_t dataSize = 0;

        // An extensible header's extension size, valid bits and the tag of its
        // sub-format; for a plain header 0, the depth and the tag itself.
        std::uint16_t extensionSize = 0;
        std::uint16_t validBitsPerSample = 0;
        std::uint16_t sampleFormatTag = 0;
    };

    static constexpr std::uint16_t integerFormatTag = 1;
    static constexpr std::uint16_t floatFormatTag = 3;
    static constexpr std::uint16_t extensibleFormatTag = 0xFFFE;
    // The chunk search reads the file in blocks of this size; it takes a chunk
    // header only when all eight of its bytes lie within the first
    // searchLimitBytes of the file, and the byte search a tag only when its four do.
    // Recorders and editors put a few kilobytes of chunks (broadcast and iXML
    // metadata, cue points, peak data, a picture) before the samples; 4 MiB takes
    // all of those with room to spare and is scanned in a few milliseconds.
    static constexpr int searchBlockBytes = 1 << 16;
    static constexpr std::int64_t searchLimitBytes = std::int64_t { 4 } << 20;

    WavReader() = default;

    WavReader (const WavReader&) = delete;
    WavReader& operator= (const WavReader&) = delete;

    // How many leading frames to decode, told from the header once it is read;
    // a negative number means all of them.
    using FrameLimit = std::function<int (const Header&)>;

    // `path` is the UTF-8 text of the file name; a relative path is taken from
    // the current working directory. Only a regular file (or a link to one) is
    // opened. With a limit, only the leading frames are decoded, read in blocks,
    // while getNumFramesInFile() still tells the file's length. False on any
    // failure, with nothing loaded.
    bool loadFile (const char* path, const FrameLimit& framesToDecode = {});

    // The same parse without reading samples: true for a tag of 1 or 3 (or an
    // extensible header of either sub-format), at least one sample and a depth
    // of 16, 24 or 32 bits. Fills the header and leaves nothing loaded.
    bool checkFile (const char* path);

    // Load and check on a seekable stream of known length.
    bool loadFromStream (juce::InputStream& stream, const FrameLimit& framesToDecode = {});
    bool checkStream (juce::InputStream& stream);

    bool isLoaded() const noexcept { return loaded; }
    void unload() noexcept;

    // 1, 1, 0 and null unless loaded.
    int getSampleRate() const noexcept { return loaded ? (int) header.sampleRate : 1; }
    int getNumChannels() const noexcept { return loaded ? (int) header.numChannels : 1; }
    // The samples decoded, over all channels.
    int getNumSamples() const noexcept { return loaded ? numSamples : 0; }
    // Whole frames in the file, decoded or not; 0 unless loaded.
    int getNumFramesInFile() const noexcept { return loaded ? numFramesInFile : 0; }
    const double* getSamples() const noexcept { return loaded ? samples.get() : nullptr; }

    // 0 unless loaded and 0 <= index < getNumSamples().
    double getSample (int index) const noexcept
    {
        return loaded && index >= 0 && index < numSamples ? samples[(std::size_t) index] : 0.0;
    }

    // What the last load or check read, also after a failure.
    const Header& getHeader() const noexcept { return header; }

private:
    bool parse (juce::InputStream& stream, bool readSamples, const FrameLimit& framesToDecode);
    bool readSampleFormat (juce::InputStream& stream, std::int64_t fmtOffset);
    bool readSampleData (juce::InputStream& stream, std::int64_t start);

    Header header;
    bool loaded = false;
    int numSamples = 0;
    int numFramesInFile = 0;
    std::unique_ptr<double[]> samples;
};
