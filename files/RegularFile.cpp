/*
 * Reads a file's bytes only when the system reports it as a regular file. openForReading checks
 * the path with stat, opens it non-blocking and checks the open descriptor again with fstat, then
 * hands the descriptor to a DescriptorInputStream that owns it and reads with pread. readAll
 * builds on openForReading to load the whole file into memory. mayBeReplaced tells a writer
 * whether a path is absent or a regular file.
 */
#include "files/RegularFile.h"

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Reads at explicit offsets, so that the position needs no system call.
    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        DescriptorInputStream (int descriptor, std::int64_t lengthBytes) noexcept
            : fd (descriptor), length (lengthBytes) {}

        // The stream owns the descriptor from construction on and closes it here, once.
        ~DescriptorInputStream() override { ::close (fd); }

        // The size fstat reported at open; it is not read again.
        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return position >= length; }
        juce::int64 getPosition() override { return position; }

        // A position past the end is accepted: isExhausted then reports true and pread returns 0,
        // so read gives 0 bytes.
        bool setPosition (juce::int64 newPosition) override
        {
            if (newPosition < 0)
                return false;
            position = newPosition;
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            auto* out = static_cast<char*> (destination);
            int done = 0;

            // pread may return fewer bytes than asked, so it is called again for the rest; EINTR
            // retries, while end of file (0) or another error stops with what was read so far.
            while (done < maxBytes)
            {
                const auto got = ::pread (fd, out + done, (std::size_t) (maxBytes - done), (off_t) position);

                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;

                done += (int) got;
                position += got;
            }

            return done;
        }

    private:
        int fd;
        std::int64_t length;
        std::int64_t position = 0;
    };
}

std::unique_ptr<juce::InputStream> RegularFile::openForReading (const juce::File& file, std::int64_t maxBytes)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return nullptr;

    struct stat status {};

    // stat follows links, so a link to a regular file passes. With maxBytes 1000, a file of 1001
    // bytes gives null.
    if (::stat (path.toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size > maxBytes)
        return nullptr;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size > maxBytes)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<DescriptorInputStream> (fd, (std::int64_t) status.st_size);
}

bool RegularFile::readAll (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    auto stream = openForReading (file, maxBytes);

    if (stream == nullptr)
        return false;

    const auto length = stream->getTotalLength();

    // read takes an int count, so a file over INT_MAX bytes is refused even when maxBytes allows
    // it.
    if (length > std::numeric_limits<int>::max())
        return false;

    bytes.setSize ((std::size_t) length);

    // An empty file succeeds with an empty block and no read; a short read, as from a file that
    // shrank after the fstat, empties the block and fails.
    if (length > 0 && stream->read (bytes.getData(), (int) length) != (int) length)
    {
        bytes.reset();
        return false;
    }

    return true;
}

bool RegularFile::mayBeReplaced (const juce::File& file)
{
    struct stat status {};

    // A path that names nothing (a dangling link included) is free to write.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;

    // A folder, FIFO, device or socket gives false; a link to a regular file gives true, because
    // stat follows it.
    return S_ISREG (status.st_mode);
}
