#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// FIFOs, sockets and links for the tests of paths that name no regular file,
// and a watchdog that keeps a regression from hanging the suite.
namespace specialfiles
{
inline juce::File makeFifo (const juce::File& file)
{
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
    return file;
}

// A bound socket's name; the socket itself is closed, the name stays.
inline juce::File makeSocket (const juce::File& file)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName();
    EXPECT_LT ((std::size_t) path.getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
    return file;
}

inline juce::File makeLink (const juce::File& link, const juce::File& target)
{
    EXPECT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    return link;
}

// A link whose text is `pointsTo` as it stands (relative or absolute), as `ln -s` makes it.
inline void makeLinkReading (const juce::File& link, const juce::String& pointsTo)
{
    ASSERT_EQ (::symlink (pointsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

inline bool isLink (const juce::File& file)
{
    struct stat status {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
}

// What a link reads, or "" for what is no link.
inline juce::String linkText (const juce::File& link)
{
    char text[4096];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text));
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
}

// The path's own type and mode (a link's, not its target's); 0 for nothing there.
inline mode_t linkStatus (const juce::File& file)
{
    struct stat status {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode : 0;
}

inline bool isFifo (const juce::File& file)
{
    struct stat status {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}

// While it lives, nothing stays blocked on the given FIFOs for long: after
// `patience` it keeps opening and closing their writing ends, which ends each
// open() or read() waiting on them with an end of file, and records that it had
// to. Something still not done after three times as long (reading a device
// without end) ends the run. A call that does not wait on the FIFO returns in
// far less than `patience`, even instrumented on a busy machine.
class Watchdog
{
public:
    static constexpr auto patience = std::chrono::seconds (20);

    explicit Watchdog (std::vector<juce::File> fifosToRelease = {})
        : fifos (std::move (fifosToRelease)), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::scoped_lock lock (mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

    bool hadToRelease() const
    {
        const std::scoped_lock lock (mutex);
        return released;
    }

private:
    void watch()
    {
        std::unique_lock lock (mutex);
        if (wake.wait_for (lock, patience, [this] { return done; }))
            return;

        released = true;
        const auto deadline = std::chrono::steady_clock::now() + 3 * patience;
        while (! wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return done; }))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fputs ("a call on a path that names no regular file never returned\n", stderr);
                std::abort();
            }
            for (const auto& fifo : fifos)
                if (const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
        }
    }

    std::vector<juce::File> fifos;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool done = false, released = false;
    std::thread thread;
};
} // namespace specialfiles
