#include "files/SafeFileWriter.h"

#include "files/FolderBounds.h"
#include "files/RegularFile.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The system's own limit before a chain of links counts as a loop.
constexpr int maxLinkHops = 40;
constexpr int maxNameAttempts = 16;
constexpr mode_t newFileMode = 0644;
constexpr mode_t permissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

// The path at the end of the chain of links that starts at `path` (`path`
// itself when it is no link); empty for a chain that never ends. Paths stay
// as the system reads them: a ".." after a linked folder means what it means
// to the system, not what it would mean as text.
std::string followLinks (std::string path)
{
    for (int hop = 0; hop <= maxLinkHops; ++hop)
    {
        struct stat status {};
        if (::lstat (path.c_str(), &status) != 0 || ! S_ISLNK (status.st_mode))
            return path;

        char linked[PATH_MAX];
        const auto length = ::readlink (path.c_str(), linked, sizeof (linked));
        if (length <= 0 || (std::size_t) length >= sizeof (linked))
            return {};

        std::string next (linked, (std::size_t) length);
        if (next.front() != '/')
            next = path.substr (0, path.rfind ('/') + 1) + next;
        path = std::move (next);
    }
    return {};
}

// A path that names nothing may be written; an existing file only when the
// system lets the user write it and its mode holds a write bit.
bool mayWrite (const std::string& path, const struct stat& status, bool exists)
{
    return ! exists || (::access (path.c_str(), W_OK) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0);
}

// ".sfl", eight hex digits, ".tmp": 16 bytes, so that a target name of the
// longest legal length still leaves room for it.
std::string temporaryName()
{
    return ".sfl" + juce::String::toHexString ((juce::uint32) juce::Random().nextInt()).paddedLeft ('0', 8).toStdString() + ".tmp";
}

// The temporary file from its creation on: closed and removed unless it was
// renamed onto its target.
class PendingFile
{
public:
    explicit PendingFile (const std::string& folder)
    {
        for (int attempt = 0; attempt < maxNameAttempts && fd < 0; ++attempt)
        {
            path = folder + temporaryName();
            fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }

    ~PendingFile()
    {
        if (fd >= 0)
            ::close (fd);
        if (created() && ! renamed)
            ::unlink (path.c_str());
    }

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    bool created() const noexcept { return fd >= 0 || closed; }
    int descriptor() const noexcept { return fd; }

    bool writeAll (const void* data, std::size_t numBytes, const SafeFileWriter::WriteCall& write)
    {
        const auto* bytes = static_cast<const char*> (data);
        std::size_t done = 0;

        while (done < numBytes)
        {
            const auto written = write (fd, bytes + done, numBytes - done);
            if (written < 0 && errno == EINTR)
                continue;
            // A short write is followed by another for the rest; one that
            // writes nothing, fails or claims more than it was given ends the save.
            if (written <= 0 || (std::size_t) written > numBytes - done)
                return false;
            done += (std::size_t) written;
        }
        return true;
    }

    // On the disk, of the size written, and closed without an error.
    bool finish (std::size_t numBytes)
    {
        struct stat status {};
        const bool synced = ::fsync (fd) == 0 && ::fstat (fd, &status) == 0 && status.st_size == (off_t) numBytes;
        const bool closedOk = ::close (fd) == 0;
        fd = -1;
        closed = true;
        return synced && closedOk;
    }

    bool renameOnto (const std::string& target)
    {
        renamed = ::rename (path.c_str(), target.c_str()) == 0;
        return renamed;
    }

private:
    std::string path;
    int fd = -1;
    bool closed = false, renamed = false;
};
} // namespace

bool SafeFileWriter::replaceWithData (const juce::File& file, const void* data, std::size_t numBytes)
{
    return replaceWithData (file, data, numBytes, file.getParentDirectory());
}

bool SafeFileWriter::replaceWithData (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& within)
{
    return replaceWithData (file, data, numBytes, within, [] (int descriptor, const void* bytes, std::size_t count)
                            { return ::write (descriptor, bytes, count); });
}

bool SafeFileWriter::replaceWithData (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& within,
                                      const WriteCall& write)
{
    const auto named = FolderBounds::nativePath (file).string();
    const auto target = followLinks (named);
    if (target.empty())
        return false;

    // A link is written through only to a file that is there and inside the
    // folder: a stranger's link must not make a save replace or create a file
    // elsewhere.
    const bool throughLink = target != named;
    std::error_code error;
    if (throughLink && ! std::filesystem::exists (std::filesystem::path (target), error))
        return false;
    if (! FolderBounds (within).holdsLocation (std::filesystem::path (target)))
        return false;

    // Renaming onto a FIFO, a device or a folder would destroy it.
    if (! RegularFile::mayBeReplaced (juce::File (target)))
        return false;
    struct stat old {};
    const bool exists = ::stat (target.c_str(), &old) == 0;
    if (! mayWrite (target, old, exists))
        return false;

    PendingFile temporary (target.substr (0, target.rfind ('/') + 1));
    if (! temporary.created())
        return false;

    // The new file takes the old one's place, so it takes its mode and, where
    // the system allows, its owner; a system that keeps neither still saves.
    if (exists)
    {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void) ::fchown (temporary.descriptor(), old.st_uid, old.st_gid);
        (void) ::fchmod (temporary.descriptor(), old.st_mode & permissionBits);
    }

    return temporary.writeAll (data, numBytes, write) && temporary.finish (numBytes) && temporary.renameOnto (target);
}
