#pragma once

#include "tests/WavTestFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files of many gigabytes that take a few kilobytes on disk: the holes read as
// zeros. What a stranger's response pack can hold to make a reader scan for ages.
namespace sparsewav
{
constexpr std::int64_t gigabyte = std::int64_t { 1 } << 30;

// Writes `bytes` at each offset of `pieces` and sets the length; false, with
// nothing left, where the file cannot be made or the system fills the holes.
inline bool writeSparse (const juce::File& file, std::int64_t length,
                         const std::vector<std::pair<std::int64_t, WavTestFiles::Bytes>>& pieces)
{
    const auto path = file.getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate (fd, (off_t) length) == 0;
    for (const auto& [offset, bytes] : pieces)
        ok = ok && ::pwrite (fd, bytes.data(), bytes.size(), (off_t) offset) == (ssize_t) bytes.size();
    struct stat status {};
    ok = ok && ::fstat (fd, &status) == 0 && status.st_blocks * 512 < (1 << 20);
    ::close (fd);
    if (! ok)
        ::unlink (path.c_str());
    return ok;
}

// A RIFF/WAVE header of 12 bytes and nothing but holes after it.
inline bool headerOnly (const juce::File& file, std::int64_t length)
{
    WavTestFiles::Bytes header;
    WavTestFiles::putTag (header, "RIFF");
    WavTestFiles::putU32 (header, 0xFFFFFFF0u);
    WavTestFiles::putTag (header, "WAVE");
    return writeSparse (file, length, { { 0, header } });
}

// A whole response behind two JUNK chunks of 4 GB each that hold nothing.
inline bool behindHugeJunk (const juce::File& file)
{
    using namespace WavTestFiles;
    constexpr std::uint32_t junkBytes = 0xFFFFFFF0u;
    Bytes header;
    putTag (header, "RIFF");
    putU32 (header, 0xFFFFFFF0u);
    putTag (header, "WAVE");
    const auto junkHeader = [] {
        Bytes b;
        putTag (b, "JUNK");
        putU32 (b, junkBytes);
        return b;
    }();
    const std::int64_t second = 12 + 8 + (std::int64_t) junkBytes;
    const std::int64_t response = second + 8 + (std::int64_t) junkBytes;
    Bytes tail = fmtChunk ({});
    const auto data = chunk ("data", pcm16 ({ 16384, 8192, -4096, 0 }));
    tail.insert (tail.end(), data.begin(), data.end());
    return writeSparse (file, response + (std::int64_t) tail.size(),
                        { { 0, header }, { 12, junkHeader }, { second, junkHeader }, { response, tail } });
}
// Both files above in `folder`, "riff10g.wav" of 10 GiB and "junk8g.wav" of
// 8 GiB; nothing where the file system cannot make them sparse.
struct HugeFiles
{
    juce::File headerOnly, behindJunk;
};

inline std::optional<HugeFiles> makeHugeFiles (const juce::File& folder)
{
    HugeFiles files { folder.getChildFile ("riff10g.wav"), folder.getChildFile ("junk8g.wav") };
    if (! headerOnly (files.headerOnly, 10 * gigabyte) || ! behindHugeJunk (files.behindJunk))
        return std::nullopt;
    return files;
}
} // namespace sparsewav
