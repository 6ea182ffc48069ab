#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

// A file system of its own (tmpfs, a few hundred kilobytes) mounted on a
// folder, for the tests of a disk that runs full; unmounted with this object.
// Mounting needs the right to (the superuser, in a container that allows it):
// without it isMounted() is false and the test skips.
class SmallDisk
{
public:
    SmallDisk (const juce::File& mountPoint, int sizeKiB)
        : folder (mountPoint)
    {
        folder.createDirectory();
        const auto options = "size=" + std::to_string (sizeKiB) + "k";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    bool isMounted() const noexcept { return mounted; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Fills the disk with one file until a write fails for want of space,
    // then gives `freeBytes` (a multiple of the 4096-byte page) back.
    bool fill (std::int64_t freeBytes) const
    {
        const auto path = file (fillerName).getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;

        const std::vector<char> page (4096, 'f');
        std::int64_t size = 0;
        bool full = false;
        while (! full)
        {
            const auto written = ::write (fd, page.data(), page.size());
            if (written > 0)
                size += written;
            else if (written < 0 && errno == ENOSPC)
                full = true;
            else if (written == 0 || errno != EINTR)
                break;
        }
        const bool ok = full && size >= freeBytes && ::ftruncate (fd, size - freeBytes) == 0;
        return ::close (fd) == 0 && ok;
    }

    // Gives all the space back.
    bool empty() const { return file (fillerName).deleteFile(); }

    static constexpr const char* fillerName = "filler";

private:
    juce::File folder;
    bool mounted = false;
};
