#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };

// Read by the handler, which may run on any thread at any moment.
std::atomic<int> pipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal (int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = (unsigned char) signalNumber;
    if (const int fd = pipeWriteEnd.load(); fd >= 0)
        (void) ::write (fd, &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (Handler onSignal)
    : handler (std::move (onSignal))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    pipeWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        unsigned char byte = 0;
        while (::read (fd, &byte, 1) == 1)
            handler ((int) byte);
    });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) (SA_RESTART | SA_RESETHAND);
    for (const int s : quitSignals)
        ::sigaction (s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (const int s : quitSignals)
        ::signal (s, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (pipeWriteEnd.exchange (-1));
    ::close (readEnd);
}
