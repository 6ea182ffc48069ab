#include "tests/pluginhost/PacedSoundDevice.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

PacedSoundDevice::PacedSoundDevice (const juce::File& home)
    : fifo (home.getSiblingFile (home.getFileName() + "-sound.fifo"))
{
    fifo.deleteFile();
    const auto path = fifo.getFullPathName();
    if (::mkfifo (path.toRawUTF8(), 0600) == 0)
        readEnd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK);

    // Without a reader, opening the device would wait for one: then no device
    // opens at all, rather than one that blocks.
    const auto definition = readEnd >= 0 ? "type file; slave.pcm \"null\"; file \"" + path + "\"; format \"raw\""
                                         : juce::String ("type hw; card 999");
    home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { " + definition + " }\n");

    if (readEnd >= 0)
        reader = std::thread ([this] { drain(); });
}

PacedSoundDevice::~PacedSoundDevice()
{
    ending = true;
    if (reader.joinable())
        reader.join();
    if (readEnd >= 0)
        ::close (readEnd);
    fifo.deleteFile();
}

void PacedSoundDevice::drain()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto tick = std::chrono::milliseconds (10);
    // At most a pipe's worth at once, however long a busy machine kept this
    // thread from running.
    constexpr double mostBytes = 65536.0;
    std::vector<char> buffer ((size_t) mostBytes);
    auto last = Clock::now();
    while (! ending)
    {
        std::this_thread::sleep_for (tick);
        const auto now = Clock::now();
        const auto allowed = std::min (mostBytes, bytesPerSecond * std::chrono::duration<double> (now - last).count());
        last = now;
        // Nothing to read (no program plays, or it is between blocks) is no error.
        [[maybe_unused]] const auto taken = ::read (readEnd, buffer.data(), (size_t) allowed);
    }
}
