#include "dsp/cabinet/WavReader.h"
#include "tests/SparseWavFiles.h"
#include "tests/TempFolder.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace WavTestFiles;

namespace
{
    void expectNothingLoaded (const WavReader& reader)
    {
        EXPECT_FALSE (reader.isLoaded());
        EXPECT_EQ (reader.getSampleRate(), 1);
        EXPECT_EQ (reader.getNumChannels(), 1);
        EXPECT_EQ (reader.getNumSamples(), 0);
        EXPECT_EQ (reader.getSamples(), nullptr);
        EXPECT_EQ (reader.getSample (0), 0.0);
    }

    void overwriteU32 (Bytes& bytes, std::size_t offset, std::uint32_t value)
    {
        Bytes v;
        putU32 (v, value);
        std::memcpy (bytes.data() + offset, v.data(), 4);
    }

    // Offset of the data chunk's size field in the canonical layout.
    constexpr std::size_t canonicalDataSizeOffset = 40;
}

TEST (WavReader, GettersBeforeAnyLoad)
{
    WavReader reader;
    expectNothingLoaded (reader);
    EXPECT_EQ (reader.getSample (-1), 0.0);
}

struct DecodingCase
{
    const char* name;
    Format format;
    Bytes data;
    std::vector<double> expected;
};

TEST (WavReader, DecodesEveryDepthWithExactExtremes)
{
    const DecodingCase cases[] {
        { "int16", { 1, 1, 44100, 16 }, pcm16 ({ 32767, 0, -32768, 1, -1 }), { 1.0, 0.0, -1.0, 1.0 / 32767.0, -0x1p-15 } },
        { "int24", { 1, 1, 44100, 24 }, pcm24 ({ 0x7FFFFF, 0x000001, 0xFFFFFF, 0x800000 }),
          { 1.0, 1.0 / 8388607.0, -0x1p-23, -1.0 } },
        { "int32", { 1, 1, 44100, 32 }, pcm32 ({ 2147483647, -2147483648LL, 1, -1 }),
          { 1.0, -1.0, 1.0 / 2147483647.0, -0x1p-31 } },
        // Floats are taken as they are, beyond ±1 too.
        { "float32", { 3, 1, 44100, 32 }, float32 ({ 1.5f, -2.25f, 0.1f, -1.0e6f }),
          { 1.5, -2.25, (double) 0.1f, -1.0e6 } },
        // A float tag with 16 or 24 bits is read as integers.
        { "float tag, 16 bits", { 3, 1, 44100, 16 }, pcm16 ({ 32767, -32768 }), { 1.0, -1.0 } },
        { "float tag, 24 bits", { 3, 1, 44100, 24 }, pcm24 ({ 0x7FFFFF, 0x800000 }), { 1.0, -1.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempWav file (wav (c.format, c.data));
        WavReader reader;

        EXPECT_TRUE (reader.checkFile (file.utf8Path().c_str()));
        ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
        ASSERT_EQ (reader.getNumSamples(), (int) c.expected.size());

        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (reader.getSample ((int) i), c.expected[i]) << "sample " << i;
    }
}

TEST (WavReader, StereoStaysInterleavedAndUnloadRestoresTheDefaults)
{
    const TempWav file (wav ({ 1, 2, 48000, 16 }, pcm16 ({ 100, -100, 200, -200, 300, -300 })));
    WavReader reader;
    ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));

    EXPECT_TRUE (reader.isLoaded());
    EXPECT_EQ (reader.getSampleRate(), 48000);
    EXPECT_EQ (reader.getNumChannels(), 2);
    ASSERT_EQ (reader.getNumSamples(), 6);
    ASSERT_NE (reader.getSamples(), nullptr);

    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ (reader.getSample (2 * frame), 100.0 * (frame + 1) / 32767.0);
        EXPECT_EQ (reader.getSample (2 * frame + 1), -100.0 * (frame + 1) * 0x1p-15);
        EXPECT_EQ (reader.getSamples()[2 * frame], reader.getSample (2 * frame));
    }

    EXPECT_EQ (reader.getSample (-1), 0.0);
    EXPECT_EQ (reader.getSample (6), 0.0);

    reader.unload();
    expectNothingLoaded (reader);
}

TEST (WavReader, CheckFillsTheHeaderWithoutLoading)
{
    const TempWav file (wav ({ 1, 2, 96000, 24 }, pcm24 ({ 1, 2, 3, 4 })));
    WavReader reader;

    // A check after a load leaves nothing loaded.
    ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
    ASSERT_TRUE (reader.checkFile (file.utf8Path().c_str()));
    expectNothingLoaded (reader);

    const auto& h = reader.getHeader();
    EXPECT_EQ (std::string (h.riffId.data(), 4), "RIFF");
    EXPECT_EQ (std::string (h.waveId.data(), 4), "WAVE");
    EXPECT_EQ (std::string (h.fmtId.data(), 4), "fmt ");
    EXPECT_EQ (std::string (h.dataId.data(), 4), "data");
    EXPECT_EQ (h.fmtSize, 16u);
    EXPECT_EQ (h.formatTag, 1);
    EXPECT_EQ (h.numChannels, 2);
    EXPECT_EQ (h.sampleRate, 96000u);
    EXPECT_EQ (h.byteRate, 96000u * 6u);
    EXPECT_EQ (h.blockAlign, 6);
    EXPECT_EQ (h.bitsPerSample, 24);
    EXPECT_EQ (h.dataSize, 12u);
}

namespace
{
    // A chunk followed by the pad byte that an odd size takes.
    Bytes paddedChunk (const char* tag, Bytes payload)
    {
        auto b = chunk (tag, payload);
        if (payload.size() % 2 != 0)
            b.push_back (0);
        return b;
    }

    Bytes textOf (const std::string& text, bool terminated = true)
    {
        Bytes b (text.begin(), text.end());
        if (terminated)
            b.push_back (0);
        return b;
    }

    // A "LIST" chunk of type "INFO" holding text entries ("ICMT", "ISFT" ...).
    Bytes infoList (const std::vector<std::pair<const char*, std::string>>& entries)
    {
        Bytes payload { 'I', 'N', 'F', 'O' };
        for (const auto& [id, text] : entries)
        {
            const auto entry = paddedChunk (id, textOf (text));
            payload.insert (payload.end(), entry.begin(), entry.end());
        }
        return paddedChunk ("LIST", payload);
    }

    // A broadcast-wave chunk: its 256-byte description first, 602 bytes in all.
    Bytes bextChunk (const std::string& description)
    {
        Bytes payload (602, 0);
        std::copy (description.begin(), description.end(), payload.begin());
        return chunk ("bext", payload);
    }

    std::uint32_t u32At (const Bytes& b, std::size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
               | ((std::uint32_t) b[at + 3] << 24);
    }

    bool tagAt (const Bytes& b, std::size_t at, const char* tag)
    {
        return at + 4 <= b.size() && std::memcmp (b.data() + at, tag, 4) == 0;
    }

    struct Reading
    {
        std::uint16_t channels = 0;
        std::uint32_t rate = 0;
        std::vector<double> samples;
    };

    // The samples of a file, given where its format and data chunks begin, as
    // any reader decodes plain integer and float samples; nothing for a format
    // that the project does not read or a file without a whole frame.
    std::optional<Reading> decodeAt (const Bytes& b, std::size_t fmt, std::size_t data)
    {
        if (fmt + 24 > b.size() || data + 8 > b.size())
            return std::nullopt;
        const auto tag = (int) (b[fmt + 8] | (b[fmt + 9] << 8));
        Reading r;
        r.channels = (std::uint16_t) (b[fmt + 10] | (b[fmt + 11] << 8));
        r.rate = u32At (b, fmt + 12);
        const auto align = (std::size_t) (b[fmt + 20] | (b[fmt + 21] << 8));
        const int bits = b[fmt + 22] | (b[fmt + 23] << 8);
        if ((tag != 1 && tag != 3) || (bits != 16 && bits != 24 && bits != 32) || r.channels == 0
            || align != r.channels * (std::size_t) bits / 8)
            return std::nullopt;

        const auto start = data + 8;
        const auto frames = std::min<std::size_t> (u32At (b, data + 4), b.size() - start) / align;
        if (frames == 0)
            return std::nullopt;
        for (std::size_t i = 0; i < frames * r.channels; ++i)
        {
            const auto* p = b.data() + start + i * (std::size_t) (bits / 8);
            double v = 0.0;
            if (bits == 16)
            {
                const auto x = (std::int16_t) (p[0] | (p[1] << 8));
                v = x > 0 ? x / 32767.0 : x / 32768.0;
            }
            else if (bits == 24)
            {
                auto x = (std::int32_t) (p[0] | (p[1] << 8) | (p[2] << 16));
                if (x >= (1 << 23))
                    x -= 1 << 24;
                v = x > 0 ? x / 8388607.0 : x / 8388608.0;
            }
            else if (tag == 3)
                v = std::bit_cast<float> (u32At (b, start + i * 4));
            else
            {
                const auto x = (std::int32_t) u32At (b, start + i * 4);
                v = x > 0 ? x / 2147483647.0 : x / 2147483648.0;
            }
            r.samples.push_back (v);
        }
        return r;
    }

    // Where a file's first "fmt " and "data" chunks begin as RIFF readers find
    // them: from the first chunk on, each chunk's size (and the pad byte after
    // an odd one) leading to the next. Nothing when a chunk runs past the end
    // or either chunk is missing.
    std::optional<std::pair<std::size_t, std::size_t>> chunksBySize (const Bytes& b)
    {
        std::optional<std::size_t> fmt, data;
        for (std::size_t at = 12; at + 8 <= b.size() && ! (fmt && data);)
        {
            if (! fmt && tagAt (b, at, "fmt "))
                fmt = at;
            else if (! data && tagAt (b, at, "data"))
                data = at;
            else
            {
                const std::size_t size = u32At (b, at + 4);
                at += 8 + size + size % 2;
                if (at > b.size())
                    return std::nullopt;
            }
        }
        if (! fmt || ! data)
            return std::nullopt;
        return std::pair { *fmt, *data };
    }

    // Where the first bytes "fmt " and "data" stand, wherever that is.
    std::optional<std::pair<std::size_t, std::size_t>> chunksByTag (const Bytes& b)
    {
        const auto first = [&b] (const char* tag) {
            return (std::size_t) (std::search (b.begin(), b.end(), tag, tag + 4) - b.begin());
        };
        const auto fmt = first ("fmt "), data = first ("data");
        if (fmt >= b.size() || data >= b.size())
            return std::nullopt;
        return std::pair { fmt, data };
    }

    // A file as other programs read it, by its chunk sizes; where those do not
    // add up, as the project always read it, by the first tags.
    std::optional<Reading> referenceReading (const Bytes& b)
    {
        if (b.size() < 12 || ! tagAt (b, 0, "RIFF") || ! tagAt (b, 8, "WAVE"))
            return std::nullopt;
        const auto chunks = chunksBySize (b) ? chunksBySize (b) : chunksByTag (b);
        return chunks ? decodeAt (b, chunks->first, chunks->second) : std::nullopt;
    }

    // The reader loads and checks a file exactly when the reference reads it,
    // and then with its samples to the bit.
    void expectReadAsTheReference (const Bytes& bytes)
    {
        const auto expected = referenceReading (bytes);
        WavReader reader;
        juce::MemoryInputStream checked (bytes.data(), bytes.size(), false);
        EXPECT_EQ (reader.checkStream (checked), expected.has_value());
        juce::MemoryInputStream loaded (bytes.data(), bytes.size(), false);
        ASSERT_EQ (reader.loadFromStream (loaded), expected.has_value());
        if (! expected)
            return;
        EXPECT_EQ (reader.getNumChannels(), expected->channels);
        EXPECT_EQ (reader.getSampleRate(), (int) expected->rate);
        ASSERT_EQ (reader.getNumSamples(), (int) expected->samples.size());
        // Compared as bits: a misread float may be a NaN.
        for (int i = 0; i < reader.getNumSamples(); ++i)
            ASSERT_EQ (std::bit_cast<std::uint64_t> (reader.getSample (i)),
                       std::bit_cast<std::uint64_t> (expected->samples[(std::size_t) i]))
                << "sample " << i << ": " << reader.getSample (i) << " read, " << expected->samples[(std::size_t) i] << " expected";
    }

    void putU32At (Bytes& bytes, std::size_t at, std::uint32_t value)
    {
        Bytes v;
        putU32 (v, value);
        std::copy (v.begin(), v.end(), bytes.begin() + (std::ptrdiff_t) at);
    }
}

// Recorders and editors put metadata chunks before and between the format and
// the samples, whose text may hold the bytes of either tag. Every file is read
// as a reader that follows chunk sizes reads it; where the sizes do not add up,
// as the first tags in the file give it, which is how such files always loaded.
TEST (WavReader, ChunksAreFollowedBySizeAndTheirTextIsNeverTakenForAChunk)
{
    const Format floats { 3, 1, 48000, 32 };
    const auto fmt = fmtChunk (floats);
    const auto samples = float32 (uniformNoise<float> (480, 49u, 2.8f));
    const auto data = chunk ("data", samples);
    const auto saysBoth = infoList ({ { "INAM", "Cab 4x12" }, { "ICMT", "metadata: fmt and data" } });
    const auto ixml = paddedChunk ("iXML", textOf ("<?xml version=\"1.0\"?><BWFXML><metadata><NOTE>room</NOTE></metadata></BWFXML>"));

    // A chunk whose size runs past the end of the file, holding `text`.
    const auto lyingChunk = [] (const char* tag, const std::string& text) {
        auto b = chunk (tag, textOf (text));
        putU32At (b, 4, 0x7ffffff0u);
        return b;
    };
    // Zeros that bring the next chunk's header to `offset`, after `before` bytes.
    const auto junkUpTo = [] (std::size_t offset, std::size_t before) { return chunk ("JUNK", Bytes (offset - before - 8)); };

    const auto stereo16 = pcm16 ({ 32767, -32768, 1000, -1000, 7, -7 });
    const Format stereo { 1, 2, 44100, 16 };

    auto riffSizeLies = riff ({ fmt, data });
    putU32At (riffSizeLies, 4, 0xffffffffu);
    auto dataSizeLies = riff ({ fmt, data });
    putU32At (dataSizeLies, 40, 0xffffffffu);

    // Whether the sizes lead from chunk to chunk to both, as other readers go.
    const struct { const char* name; Bytes file; bool bySizes; } cases[] {
        { "canonical", riff ({ fmt, data }), true },
        { "LIST/INFO saying fmt and data, before the format", riff ({ saysBoth, fmt, data }), true },
        { "LIST/INFO saying fmt and data, between", riff ({ fmt, saysBoth, data }), true },
        { "iXML holding <metadata>, between", riff ({ fmt, ixml, data }), true },
        { "bext \"Cab IR, data by studio A\", before the format",
          riff ({ bextChunk ("Cab IR, data by studio A"), fmt, data }), true },
        { "ISFT \"softfmt \", before the format", riff ({ infoList ({ { "ISFT", "softfmt " } }), fmt, data }), true },
        { "odd-sized chunks and their pad bytes",
          riff ({ paddedChunk ("note", textOf ("abcd")), fmt, paddedChunk ("labl", textOf ("xy")), data }), true },
        { "an odd-sized chunk saying data, and its pad byte",
          riff ({ fmt, paddedChunk ("JUNK", textOf ("data!", false)), data }), true },
        { "fact, cue and PEAK chunks between",
          riff ({ fmt, chunk ("fact", pcm32 ({ 480 })), chunk ("cue ", pcm32 ({ 0 })), chunk ("PEAK", Bytes (24, 0x64)), data }),
          true },
        { "metadata without the tags",
          riff ({ infoList ({ { "INAM", "Cab" } }), fmt, infoList ({ { "ICMT", "room" } }), data }), true },
        { "16-bit stereo with LIST/INFO between", riff ({ fmtChunk (stereo), saysBoth, chunk ("data", stereo16) }), true },
        { "samples before the format", riff ({ data, saysBoth, fmt }), true },
        { "chunks after the samples", riff ({ fmt, data, saysBoth }), true },
        { "a RIFF size that lies", riffSizeLies, true },
        { "a data size beyond the file", dataSizeLies, true },
        // The header cut by the search's first read block, behind a chunk that says both tags.
        { "a data chunk across a read block",
          riff ({ fmt, saysBoth, junkUpTo (WavReader::searchBlockBytes - 4, 12 + fmt.size() + saysBoth.size()), data }), true },
        { "a format chunk across a read block",
          riff ({ saysBoth, junkUpTo (WavReader::searchBlockBytes - 2, 12 + saysBoth.size()), fmt, data }), true },
        // Once the tags are found in the text, the rest is found from chunk to chunk.
        { "200 kB of padding behind a chunk that says both", riff ({ saysBoth, fmt, chunk ("JUNK", Bytes (200000)), data }), true },
        // The sizes that do not add up: the first tags are taken, as they always were.
        { "a chunk that runs past the end, without the tags", riff ({ fmt, lyingChunk ("LIST", "room"), data }), false },
        { "a chunk that runs past the end, saying data", riff ({ fmt, lyingChunk ("JUNK", "data"), data }), false },
        { "an odd-sized chunk without its pad byte", riff ({ fmt, chunk ("note", textOf ("abcd")), data }), false },
        { "an odd-sized chunk saying data, without its pad byte",
          riff ({ fmt, chunk ("JUNK", textOf ("data!", false)), data }), false },
        { "a chunk that says data, then one that runs past the end",
          riff ({ fmt, saysBoth, lyingChunk ("LIST", "x"), data }), false },
        // No samples by either reading.
        { "the tags in text only", riff ({ saysBoth }), false },
        { "no data chunk", riff ({ fmt, infoList ({ { "ICMT", "room" } }) }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (chunksBySize (c.file).has_value(), c.bySizes);
        expectReadAsTheReference (c.file);
    }
}

// Where the tags' first occurrences and the chunks differ, the chunks hold: the
// format and the 480 samples that the file was made with.
TEST (WavReader, MetadataThatSaysTheTagsGivesTheSamplesTheFileWasMadeWith)
{
    const auto x = uniformNoise<float> (480, 7u, 2.8f);
    const auto data = chunk ("data", float32 (x));
    const auto fmt = fmtChunk ({ 3, 1, 48000, 32 });
    const auto comment = infoList ({ { "ICMT", "metadata: fmt and data" } });

    for (const auto& file : { riff ({ comment, fmt, data }), riff ({ fmt, comment, data }) })
    {
        WavReader reader;
        juce::MemoryInputStream stream (file.data(), file.size(), false);
        ASSERT_TRUE (reader.loadFromStream (stream));
        EXPECT_EQ (reader.getSampleRate(), 48000);
        ASSERT_EQ (reader.getNumSamples(), 480);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (reader.getSample (i), (double) x[(std::size_t) i]) << i;
    }
}

TEST (WavReader, ChunkSearchFindsTagsAcrossItsReadBlocks)
{
    // A "data" tag starting a few bytes either side of a read-block boundary, and
    // a format chunk placed after the data chunk across the next boundary.
    constexpr int boundary = WavReader::searchBlockBytes;
    const auto samples = pcm16 ({ 32767, -32768, 0 });

    for (int dataOffset = boundary - 4; dataOffset <= boundary + 1; ++dataOffset)
    {
        SCOPED_TRACE (dataOffset);
        constexpr int junkPayloadStart = 12 + 24 + 8;
        const TempWav file (riff ({ fmtChunk ({}), chunk ("JUNK", Bytes ((std::size_t) (dataOffset - junkPayloadStart))),
                                    chunk ("data", samples) }));
        WavReader reader;
        ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
        ASSERT_EQ (reader.getNumSamples(), 3);
        EXPECT_EQ (reader.getSample (1), -1.0);
    }

    for (int fmtOffset = 2 * boundary - 2; fmtOffset <= 2 * boundary; ++fmtOffset)
    {
        SCOPED_TRACE (fmtOffset);
        constexpr int junkPayloadStart = 12 + 8 + 6 + 8;
        const TempWav file (riff ({ chunk ("data", samples), chunk ("JUNK", Bytes ((std::size_t) (fmtOffset - junkPayloadStart))),
                                    fmtChunk ({ 1, 1, 22050, 16 }) }));
        WavReader reader;
        ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
        EXPECT_EQ (reader.getSampleRate(), 22050);
        // More bytes follow the samples now; the data size still counts.
        EXPECT_EQ (reader.getNumSamples(), 3);
    }
}

namespace
{
    // A stream over bytes that counts what is read of it.
    class CountingStream final : public juce::InputStream
    {
    public:
        explicit CountingStream (std::unique_ptr<juce::InputStream> source) : inner (std::move (source)) {}

        juce::int64 getTotalLength() override { return inner->getTotalLength(); }
        bool isExhausted() override { return inner->isExhausted(); }
        juce::int64 getPosition() override { return inner->getPosition(); }
        bool setPosition (juce::int64 position) override { return inner->setPosition (position); }
        int read (void* destination, int maxBytes) override
        {
            const int got = inner->read (destination, maxBytes);
            bytesRead += std::max (got, 0);
            return got;
        }

        std::int64_t bytesRead = 0;

    private:
        std::unique_ptr<juce::InputStream> inner;
    };

    // Bytes held by the stream that reads them.
    std::unique_ptr<juce::InputStream> memoryOf (const Bytes& bytes)
    {
        return std::make_unique<juce::MemoryInputStream> (bytes.data(), bytes.size(), false);
    }
}

TEST (WavReader, ChunkSearchTakesOnlyTagsWithinItsLimitAndReadsNoFurther)
{
    constexpr auto limit = WavReader::searchLimitBytes;
    static_assert (limit == 4 * 1024 * 1024);
    constexpr std::int64_t junkPayloadStart = 12 + 24 + 8;
    const auto samples = pcm16 ({ 32767, -32768 });

    // The "data" tag ending on the limit's last byte, and one byte later.
    for (const auto& [dataOffset, taken] : { std::pair { limit - 4, true }, std::pair { limit - 3, false } })
    {
        SCOPED_TRACE (dataOffset);
        const auto bytes = riff ({ fmtChunk ({}), chunk ("JUNK", Bytes ((std::size_t) (dataOffset - junkPayloadStart))),
                                   chunk ("data", samples) });
        CountingStream stream (memoryOf (bytes));
        WavReader reader;
        EXPECT_EQ (reader.loadFromStream (stream), taken);
        if (taken)
            EXPECT_EQ (reader.getSample (1), -1.0);
        else
            // The 12-byte header, then the search up to the limit.
            EXPECT_LE (stream.bytesRead, 12 + limit);
    }

    // The "fmt " tag in the same places, behind the data chunk.
    for (const auto& [fmtOffset, taken] : { std::pair { limit - 4, true }, std::pair { limit - 3, false } })
    {
        SCOPED_TRACE (fmtOffset);
        constexpr std::int64_t junkAfterData = 12 + 8 + 4 + 8;
        const auto bytes = riff ({ chunk ("data", samples), chunk ("JUNK", Bytes ((std::size_t) (fmtOffset - junkAfterData))),
                                   fmtChunk ({ 1, 1, 22050, 16 }) });
        WavReader reader;
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        EXPECT_EQ (reader.checkStream (stream), taken);
    }
}

// Files of gigabytes that hold a few kilobytes: the search reads its limit of
// them, no more, and refuses them as files that are no WAV files.
TEST (WavReader, HugeSparseFilesAreRefusedAfterReadingTheSearchLimit)
{
    const TempFolder folder;
    const auto huge = sparsewav::makeHugeFiles (folder.path());
    if (! huge)
        GTEST_SKIP() << "this file system makes no sparse files";

    for (const auto& file : { huge->headerOnly, huge->behindJunk })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_GT (file.getSize(), 8 * sparsewav::gigabyte);
        WavReader reader;
        EXPECT_FALSE (reader.checkFile (file.getFullPathName().toRawUTF8()));
        EXPECT_FALSE (reader.loadFile (file.getFullPathName().toRawUTF8()));
        expectNothingLoaded (reader);

        CountingStream stream (file.createInputStream());
        EXPECT_FALSE (reader.checkStream (stream));
        EXPECT_LE (stream.bytesRead, 12 + WavReader::searchLimitBytes);
    }
}

struct CountCase
{
    const char* name;
    Bytes file;
    int expectedSamples;
};

TEST (WavReader, SampleCountIsWholeFramesAndNeverBeyondTheFile)
{
    const Bytes trailer = chunk ("LIST", Bytes (8));

    auto claimsMore = [] (Format f, const Bytes& data, std::uint32_t claimedBytes) {
        auto bytes = wav (f, data);
        overwriteU32 (bytes, canonicalDataSizeOffset, claimedBytes);
        return bytes;
    };

    const CountCase cases[] {
        // 10 bytes of 4-byte frames: two whole frames, though more bytes follow.
        { "partial frame", riff ({ fmtChunk ({ 1, 2, 44100, 16 }), chunk ("data", pcm16 ({ 1, 2, 3, 4, 5 })), trailer }), 4 },
        { "claims 4 GB, holds 3", claimsMore ({}, pcm16 ({ 1, 2, 3 }), 0xFFFFFFF0u), 3 },
        { "stereo claims more, holds 2.5 frames", claimsMore ({ 1, 2, 44100, 16 }, pcm16 ({ 1, 2, 3, 4, 5 }), 1000), 4 },
        { "24-bit claims more, holds 7 bytes", claimsMore ({ 1, 1, 44100, 24 }, Bytes (7), 3000), 2 },
        // A block align of 1 doubles the claimed count; the file still bounds it.
        { "block align below the frame", wav ({ 1, 2, 44100, 16, 1 }, pcm16 ({ 1, 2, 3, 4 })), 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempWav file (c.file);
        WavReader reader;
        ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
        EXPECT_EQ (reader.getNumSamples(), c.expectedSamples);
        EXPECT_TRUE (reader.checkFile (file.utf8Path().c_str()));
    }

    // The samples that are there read as written.
    const TempWav file (claimsMore ({}, pcm16 ({ 32767, 0, -32768 }), 0xFFFFFFF0u));
    WavReader reader;
    ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
    EXPECT_EQ (reader.getSample (0), 1.0);
    EXPECT_EQ (reader.getSample (2), -1.0);
}

struct FailureCase
{
    const char* name;
    Bytes file;
};

namespace
{
// Each file fails the load and the check, and a reader that held `good` is left empty.
void expectAllRefused (std::span<const FailureCase> cases, const Bytes& good)
{
    const TempWav goodFile (good);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempWav file (c.file);
        WavReader reader;
        ASSERT_TRUE (reader.loadFile (goodFile.utf8Path().c_str()));

        EXPECT_FALSE (reader.loadFile (file.utf8Path().c_str()));
        expectNothingLoaded (reader);
        EXPECT_FALSE (reader.checkFile (file.utf8Path().c_str()));
        expectNothingLoaded (reader);
    }
}
}

TEST (WavReader, RefusedFilesFailLoadAndCheckAndLeaveNothingLoaded)
{
    const auto samples = pcm16 ({ 1, 2, 3, 4 });
    auto notRiff = wav ({}, samples);
    notRiff[3] = 'X';
    auto notWave = wav ({}, samples);
    notWave[11] = 'X';
    Bytes dataTagAtTheEnd = riff ({ fmtChunk ({}) });
    putTag (dataTagAtTheEnd, "data");
    Bytes fmtTagAtTheEnd = riff ({ chunk ("data", samples) });
    putTag (fmtTagAtTheEnd, "fmt ");
    putU32 (fmtTagAtTheEnd, 16);

    const FailureCase cases[] {
        { "8-bit", wav ({ 1, 1, 44100, 8 }, { 0x80, 0x7f }) },
        { "12-bit", wav ({ 1, 1, 44100, 12 }, samples) },
        { "format tag 2", wav ({ 2, 1, 44100, 16 }, samples) },
        { "no data chunk", riff ({ fmtChunk ({}), chunk ("LIST", samples) }) },
        { "no format chunk", riff ({ chunk ("data", samples) }) },
        { "not RIFF", notRiff },
        { "not WAVE", notWave },
        { "empty file", {} },
        { "shorter than the RIFF header", { 'R', 'I', 'F', 'F' } },
        { "block align 0", wav ({ 1, 1, 44100, 16, 0 }, samples) },
        { "no channels", wav ({ 1, 0, 44100, 16, 2 }, samples) },
        { "no samples", wav ({}, {}) },
        { "frame larger than the data", wav ({ 1, 2, 44100, 16 }, pcm16 ({ 1 })) },
        { "data tag without its size", dataTagAtTheEnd },
        { "format chunk cut short", fmtTagAtTheEnd },
    };

    expectAllRefused (cases, wav ({}, samples));
}

TEST (WavReader, ExtensibleHeadersReadAsThePlainTags)
{
    // Both extremes of every depth, then noise.
    auto x = uniformNoise<float> (600, 21, 1.0f);
    x[0] = 1.0f;
    x[1] = -1.0f;

    for (const auto& pair : plainAndExtensiblePairs (x, 48000))
    {
        SCOPED_TRACE (pair.name);
        const TempWav plainFile (pair.plain), extensibleFile (pair.extensible);
        WavReader plain, extensible;
        ASSERT_TRUE (plain.loadFile (plainFile.utf8Path().c_str()));
        EXPECT_TRUE (extensible.checkFile (extensibleFile.utf8Path().c_str()));
        ASSERT_TRUE (extensible.loadFile (extensibleFile.utf8Path().c_str()));

        EXPECT_EQ (extensible.getHeader().formatTag, WavReader::extensibleFormatTag);
        EXPECT_EQ (extensible.getNumChannels(), plain.getNumChannels());
        EXPECT_EQ (extensible.getSampleRate(), 48000);
        ASSERT_EQ (extensible.getNumSamples(), 600);
        EXPECT_EQ (extensible.getSample (0), 1.0);
        EXPECT_EQ (extensible.getSample (1), -1.0);
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ (extensible.getSample (i), plain.getSample (i)) << "sample " << i;
    }
}

struct ValidBitsCase
{
    const char* name;
    Format format;
    Extension extension;
    Bytes data;
    std::vector<double> expected;
};

TEST (WavReader, FewerValidBitsThanTheContainerTakeItsTopBits)
{
    // The low bits are padding, set here to show that they are dropped; the
    // valid bits scale as a file of that depth would.
    const ValidBitsCase cases[] {
        { "20 in 24", { 1, 1, 44100, 24 }, { 1, 20 }, pcm24 ({ 0x7FFFFF, 0x800000, 0x00001F, 0xFFFFF0, 0x00000F }),
          { 1.0, -1.0, 1.0 / 524287.0, -0x1p-19, 0.0 } },
        { "12 in 16", { 1, 1, 44100, 16 }, { 1, 12 }, pcm16 ({ 0x7FF0, -0x8000, 0x001A, -0x0010 }),
          { 1.0, -1.0, 1.0 / 2047.0, -0x1p-11 } },
        { "24 in 32", { 1, 1, 44100, 32 }, { 1, 24 }, pcm32 ({ 0x7FFFFF00, -2147483648LL, 0x000001FF, -256 }),
          { 1.0, -1.0, 1.0 / 8388607.0, -0x1p-23 } },
        // A float sub-format below 32 bits reads as integers, as the plain float tag does.
        { "float sub-format, 20 in 24", { 1, 1, 44100, 24 }, { 3, 20 }, pcm24 ({ 0x7FFFF0, 0x800000 }), { 1.0, -1.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempWav file (extensibleWav (c.format, c.extension, c.data));
        WavReader reader;
        ASSERT_TRUE (reader.loadFile (file.utf8Path().c_str()));
        ASSERT_EQ (reader.getNumSamples(), (int) c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (reader.getSample ((int) i), c.expected[i]) << "sample " << i;
    }
}

TEST (WavReader, ExtensibleHeadersOfOtherSubFormatsOrBadExtensionsAreRefused)
{
    const Format pcm24 { 1, 1, 44100, 24 };
    const auto samples = WavTestFiles::pcm24 ({ 1, 2, 3, 4 });
    // Ambisonic B-format PCM: the tag of PCM, another GUID.
    const std::array<std::uint8_t, 14> ambisonicTail { 0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                                       0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00 };
    // A plain 18-byte chunk (extension size 0) under the extensible tag.
    Format tagged = pcm24;
    tagged.formatTag = WavReader::extensibleFormatTag;
    auto shortFields = fmtFields (tagged);
    putU16 (shortFields, 0);
    // The data first, the format chunk last, its extension cut off by the end of the file.
    auto cutExtension = extensibleFmtChunk (pcm24, {});
    cutExtension.resize (cutExtension.size() - 10);

    const FailureCase cases[] {
        { "ADPCM sub-format", extensibleWav (pcm24, { 2 }, samples) },
        { "ambisonic sub-format", extensibleWav (pcm24, { 1, -1, 22, ambisonicTail }, samples) },
        { "extension size 0", extensibleWav (pcm24, { 1, -1, 0 }, samples) },
        { "extension size 21", extensibleWav (pcm24, { 1, -1, 21 }, samples) },
        { "18-byte format chunk", riff ({ chunk ("fmt ", shortFields), chunk ("data", samples) }) },
        { "extension cut off", riff ({ chunk ("data", samples), cutExtension }) },
        { "no valid bits", extensibleWav (pcm24, { 1, 0 }, samples) },
        { "more valid bits than the container", extensibleWav (pcm24, { 1, 32 }, samples) },
        { "float with 24 valid bits in 32", extensibleWav ({ 1, 1, 44100, 32 }, { 3, 24 }, float32 ({ 0.5f })) },
        { "8-bit", extensibleWav ({ 1, 1, 44100, 8 }, {}, { 0x80, 0x7f }) },
    };

    expectAllRefused (cases, extensibleWav (pcm24, {}, samples));
}

TEST (WavReader, PathsThatAreNoFileFail)
{
    const TempWav good (wav ({}, pcm16 ({ 1 })));
    const auto missing = good.getFile().getSiblingFile ("missing.wav").getFullPathName().toStdString();
    const auto folder = good.getFile().getParentDirectory().getFullPathName().toStdString();

    for (const char* path : { missing.c_str(), folder.c_str(), "", (const char*) nullptr })
    {
        SCOPED_TRACE (path == nullptr ? "null" : path);
        WavReader reader;
        EXPECT_FALSE (reader.loadFile (path));
        EXPECT_FALSE (reader.checkFile (path));
        expectNothingLoaded (reader);
    }
}

TEST (WavReader, PathsAreUtf8AndRelativeToTheWorkingDirectory)
{
    const juce::String name = juce::CharPointer_UTF8 ("R\xc3\xa9ponse \xe9\x9f\xb3.wav");
    const TempWav file (wav ({ 1, 1, 32000, 16 }, pcm16 ({ 32767 })), name);
    WavReader reader;
    ASSERT_TRUE (reader.loadFile (file.getPath().toRawUTF8()));
    EXPECT_EQ (reader.getSampleRate(), 32000);

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (file.getFile().getParentDirectory().setAsCurrentWorkingDirectory());
    const bool loadedRelative = reader.loadFile (name.toRawUTF8());
    const bool checkedRelative = reader.checkFile (("./" + name).toRawUTF8());
    previous.setAsCurrentWorkingDirectory();

    EXPECT_TRUE (loadedRelative);
    EXPECT_TRUE (checkedRelative);
}

TEST (WavReader, StreamsParseLikeFiles)
{
    const auto bytes = wav ({ 3, 2, 44100, 32 }, float32 ({ 0.5f, -0.5f, 2.0f, -2.0f }));
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    WavReader reader;

    EXPECT_TRUE (reader.checkStream (stream));
    ASSERT_TRUE (reader.loadFromStream (stream));
    ASSERT_EQ (reader.getNumSamples(), 4);
    EXPECT_EQ (reader.getSample (2), 2.0);

    juce::MemoryInputStream empty (nullptr, 0, false);
    EXPECT_FALSE (reader.loadFromStream (empty));
    expectNothingLoaded (reader);
}

TEST (WavReader, FrameLimitDecodesOnlyTheLeadingFramesAndKeepsTheFileLength)
{
    // 24-bit stereo frames (3 f, -3 f - 1); a 1000-frame file, and one whose data
    // chunk claims more than the file holds (cut to the 400 whole frames that are there).
    std::vector<int> values;
    for (int f = 0; f < 1000; ++f)
    {
        values.push_back (3 * f);
        values.push_back (-3 * f - 1);
    }
    auto shortened = wav ({ 1, 2, 48000, 24 }, pcm24 (values));
    shortened.resize (44 + 400 * 6 + 4);
    const TempWav whole (wav ({ 1, 2, 48000, 24 }, pcm24 (values))), cut (shortened);

    struct Case
    {
        const TempWav& file;
        int limit, framesInFile, decodedFrames;
    };
    for (const auto& c : { Case { whole, 10, 1000, 10 }, Case { whole, 0, 1000, 0 }, Case { whole, 999, 1000, 999 },
                           Case { whole, 1000, 1000, 1000 }, Case { whole, 5000, 1000, 1000 }, Case { whole, -1, 1000, 1000 },
                           Case { cut, 300, 400, 300 }, Case { cut, 401, 400, 400 } })
    {
        SCOPED_TRACE (testing::Message() << c.framesInFile << " frames, limit " << c.limit);
        WavReader reader;
        int headerRate = 0;
        ASSERT_TRUE (reader.loadFile (c.file.utf8Path().c_str(), [&] (const WavReader::Header& h) {
            headerRate = (int) h.sampleRate;
            return c.limit;
        }));
        EXPECT_EQ (headerRate, 48000);
        EXPECT_EQ (reader.getNumFramesInFile(), c.framesInFile);
        ASSERT_EQ (reader.getNumSamples(), 2 * c.decodedFrames);
        for (int f = 0; f < c.decodedFrames; ++f)
        {
            ASSERT_EQ (reader.getSample (2 * f), 3.0 * f / 8388607.0) << f;
            ASSERT_EQ (reader.getSample (2 * f + 1), (-3.0 * f - 1.0) / 8388608.0) << f;
        }
        EXPECT_EQ (reader.getSample (2 * c.decodedFrames), 0.0);
    }
}
