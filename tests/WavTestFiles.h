#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Builds small RIFF/WAVE files byte by byte, so that tests can shape every field
// (and get them wrong on purpose), and writes them to temporary files.
namespace WavTestFiles
{
    using Bytes = std::vector<std::uint8_t>;

    inline void putU16 (Bytes& b, std::uint32_t v)
    {
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) ((v >> 8) & 0xff));
    }

    inline void putU32 (Bytes& b, std::uint32_t v)
    {
        putU16 (b, v);
        putU16 (b, v >> 16);
    }

    inline void putTag (Bytes& b, const char* tag)
    {
        for (int k = 0; k < 4; ++k)
            b.push_back ((std::uint8_t) tag[k]);
    }

    // A chunk: tag, size of the payload, payload (not padded, so that tests
    // place every byte where they want it).
    inline Bytes chunk (const char* tag, const Bytes& payload)
    {
        Bytes b;
        putTag (b, tag);
        putU32 (b, (std::uint32_t) payload.size());
        b.insert (b.end(), payload.begin(), payload.end());
        return b;
    }

    struct Format
    {
        std::uint16_t formatTag = 1;
        std::uint16_t numChannels = 1;
        std::uint32_t sampleRate = 44100;
        std::uint16_t bitsPerSample = 16;
        int blockAlign = -1; // -1: channels x bytes per sample
    };

    // The 16 bytes of a plain format chunk's payload.
    inline Bytes fmtFields (const Format& f)
    {
        const auto align = f.blockAlign >= 0 ? (std::uint32_t) f.blockAlign : (std::uint32_t) (f.numChannels * f.bitsPerSample / 8);
        Bytes p;
        putU16 (p, f.formatTag);
        putU16 (p, f.numChannels);
        putU32 (p, f.sampleRate);
        putU32 (p, f.sampleRate * align);
        putU16 (p, align);
        putU16 (p, f.bitsPerSample);
        return p;
    }

    inline Bytes fmtChunk (const Format& f) { return chunk ("fmt ", fmtFields (f)); }

    // The GUID of the integer PCM and IEEE float sub-formats after their first
    // two bytes (which hold the plain tag): xxxxxxxx-0000-0010-8000-00aa00389b71.
    inline constexpr std::array<std::uint8_t, 14> waveSubFormatGuidTail { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

    // What an extensible format chunk (tag 0xFFFE) adds to the plain fields.
    struct Extension
    {
        std::uint16_t subFormatTag = 1;
        int validBits = -1; // -1: the container's depth
        std::uint16_t extensionSize = 22;
        std::array<std::uint8_t, 14> guidTail = waveSubFormatGuidTail;
    };

    // The 24 bytes after the plain fields: extension size, valid bits, channel
    // mask (the first channels' speakers), sub-format GUID.
    inline Bytes extensionFields (const Format& f, const Extension& e)
    {
        Bytes p;
        putU16 (p, e.extensionSize);
        putU16 (p, e.validBits >= 0 ? (std::uint32_t) e.validBits : f.bitsPerSample);
        putU32 (p, (1u << f.numChannels) - 1);
        putU16 (p, e.subFormatTag);
        p.insert (p.end(), e.guidTail.begin(), e.guidTail.end());
        return p;
    }

    // `f` with tag 0xFFFE and the extension `e`; f.formatTag is not used.
    inline Bytes extensibleFmtChunk (Format f, const Extension& e)
    {
        f.formatTag = 0xFFFE;
        auto payload = fmtFields (f);
        const auto extension = extensionFields (f, e);
        payload.insert (payload.end(), extension.begin(), extension.end());
        return chunk ("fmt ", payload);
    }

    // "RIFF", size, "WAVE", then the chunks in order.
    inline Bytes riff (const std::vector<Bytes>& chunks)
    {
        Bytes body;
        putTag (body, "WAVE");
        for (const auto& c : chunks)
            body.insert (body.end(), c.begin(), c.end());
        Bytes b;
        putTag (b, "RIFF");
        putU32 (b, (std::uint32_t) body.size());
        b.insert (b.end(), body.begin(), body.end());
        return b;
    }

    // The canonical layout: format chunk, then the data chunk.
    inline Bytes wav (const Format& f, const Bytes& data)
    {
        return riff ({ fmtChunk (f), chunk ("data", data) });
    }

    inline Bytes extensibleWav (const Format& f, const Extension& e, const Bytes& data)
    {
        return riff ({ extensibleFmtChunk (f, e), chunk ("data", data) });
    }

    // Little-endian integers of `bytesPerValue` bytes (two's complement, truncated).
    template <typename Integer>
    Bytes packed (const std::vector<Integer>& values, int bytesPerValue)
    {
        Bytes b;
        for (auto v : values)
            for (int k = 0; k < bytesPerValue; ++k)
                b.push_back ((std::uint8_t) (((std::uint32_t) v >> (8 * k)) & 0xff));
        return b;
    }

    inline Bytes pcm16 (const std::vector<int>& values) { return packed (values, 2); }
    inline Bytes pcm24 (const std::vector<int>& values) { return packed (values, 3); }
    inline Bytes pcm32 (const std::vector<std::int64_t>& values) { return packed (values, 4); }

    inline Bytes float32 (const std::vector<float>& values)
    {
        std::vector<std::uint32_t> bits;
        for (auto v : values)
            bits.push_back (std::bit_cast<std::uint32_t> (v));
        return packed (bits, 4);
    }

    // A 32-bit float file of `channels` interleaved channels.
    inline Bytes floatWav (const std::vector<float>& interleaved, int channels, std::uint32_t rate)
    {
        return wav ({ 3, (std::uint16_t) channels, rate, 32 }, float32 (interleaved));
    }

    // The same samples with a plain header (tag 1 or 3) and with an extensible
    // one: 24-bit, 24 bits in 32-bit containers (stereo, the padding bits set,
    // which the reader drops), 32-bit integer, 32-bit float, and 24-bit in three
    // channels. `x` (within ±1, a multiple of six long) gives the samples.
    struct HeaderPair
    {
        const char* name;
        Bytes plain, extensible;
    };

    inline std::vector<HeaderPair> plainAndExtensiblePairs (const std::vector<float>& x, std::uint32_t rate)
    {
        std::vector<int> v24;
        std::vector<std::int64_t> v32, in32;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            // Scaled as the reader maps back, so that ±1 are the extremes.
            v24.push_back ((int) std::lround (x[i] * (x[i] > 0 ? 8388607.0 : 8388608.0)));
            v32.push_back (std::llround (x[i] * (x[i] > 0 ? 2147483647.0 : 2147483648.0)));
            in32.push_back ((std::int64_t) (((std::uint32_t) v24.back() << 8) | ((i * 37) & 0xff)));
        }
        constexpr std::uint16_t mono = 1;
        return {
            { "24-bit", wav ({ 1, mono, rate, 24 }, pcm24 (v24)), extensibleWav ({ 1, mono, rate, 24 }, {}, pcm24 (v24)) },
            { "24 bits in 32, stereo", wav ({ 1, 2, rate, 24 }, pcm24 (v24)),
              extensibleWav ({ 1, 2, rate, 32 }, { 1, 24 }, pcm32 (in32)) },
            { "32-bit integer", wav ({ 1, mono, rate, 32 }, pcm32 (v32)), extensibleWav ({ 1, mono, rate, 32 }, {}, pcm32 (v32)) },
            { "32-bit float", wav ({ 3, mono, rate, 32 }, float32 (x)), extensibleWav ({ 1, mono, rate, 32 }, { 3 }, float32 (x)) },
            { "three channels", wav ({ 1, 3, rate, 24 }, pcm24 (v24)), extensibleWav ({ 1, 3, rate, 24 }, {}, pcm24 (v24)) },
        };
    }

    // Writes a canonical file whose data chunk is extended with zeros to
    // `dataBytes`; the zeros are a hole in the file where the file system allows,
    // so that even a very long file takes no room and is quick to make.
    inline bool writeExtendedWithSilence (const juce::File& file, Bytes canonical, std::uint32_t dataBytes)
    {
        constexpr std::size_t riffSizeOffset = 4, dataSizeOffset = 40, headerBytes = 44;
        Bytes sizes;
        putU32 (sizes, dataBytes + (std::uint32_t) (headerBytes - 8));
        putU32 (sizes, dataBytes);
        std::copy (sizes.begin(), sizes.begin() + 4, canonical.begin() + riffSizeOffset);
        std::copy (sizes.begin() + 4, sizes.end(), canonical.begin() + dataSizeOffset);

        if (! file.replaceWithData (canonical.data(), canonical.size()))
            return false;
        std::error_code error;
        std::filesystem::resize_file (file.getFullPathName().toStdString(), headerBytes + dataBytes, error);
        return ! error;
    }

    // A file in its own temporary folder, removed with this object.
    class TempWav
    {
    public:
        explicit TempWav (const Bytes& bytes, const juce::String& name = "response.wav")
            // A fresh name per object: tests run in parallel processes.
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("saffrel-wav-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
            file = folder.getChildFile (name);
            // Writing no data would delete the file instead of leaving it empty.
            if (bytes.empty())
                file.create();
            else
                file.replaceWithData (bytes.data(), bytes.size());
        }

        ~TempWav() { folder.deleteRecursively(); }

        TempWav (const TempWav&) = delete;
        TempWav& operator= (const TempWav&) = delete;

        const juce::File& getFile() const noexcept { return file; }
        juce::String getPath() const { return file.getFullPathName(); }
        std::string utf8Path() const { return getPath().toStdString(); }

    private:
        juce::File folder, file;
    };
}
