#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <bit>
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

    inline Bytes fmtChunk (const Format& f)
    {
        const auto align = f.blockAlign >= 0 ? (std::uint32_t) f.blockAlign : (std::uint32_t) (f.numChannels * f.bitsPerSample / 8);
        Bytes p;
        putU16 (p, f.formatTag);
        putU16 (p, f.numChannels);
        putU32 (p, f.sampleRate);
        putU32 (p, f.sampleRate * align);
        putU16 (p, align);
        putU16 (p, f.bitsPerSample);
        return chunk ("fmt ", p);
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
