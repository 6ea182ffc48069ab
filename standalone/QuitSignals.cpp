/*
 * Passes each quit signal's number through a nonblocking pipe to a callback the Linux event loop
 * runs on the message thread, and runs a watchdog thread. The handler, endingStarted() and the
 * destructor each post endingBegun, a file-level semaphore shared by all instances; once woken,
 * the watchdog gives the destructor endingDeadlineMs to post `ended` before it ends the process.
 */
#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };

// Read by the handler, which may run on any thread at any moment.
std::atomic<int> pipeWriteEnd { -1 };
// The handler loads this; a lock-based atomic could deadlock inside a signal handler.
static_assert (std::atomic<int>::is_always_lock_free);

// Posted when the end begins; sem_post may be called from a signal handler.
sem_t endingBegun;

extern "C" void onQuitSignal (int signalNumber)
{
    // write and sem_post may change errno, which the interrupted code must see unchanged.
    const int savedErrno = errno;
    const auto byte = (unsigned char) signalNumber;
    if (const int fd = pipeWriteEnd.load(); fd >= 0)
        (void) ::write (fd, &byte, 1);
    ::sem_post (&endingBegun);
    errno = savedErrno;
}

void waitIgnoringSignals (sem_t& semaphore)
{
    while (::sem_wait (&semaphore) != 0 && errno == EINTR) {}
}
} // namespace

QuitSignals::QuitSignals (const char* programName, Handler onSignal)
    : handler (std::move (onSignal)), name (programName)
{
    ::sem_init (&endingBegun, 0, 0);
    ::sem_init (&ended, 0, 0);
    watchdog = std::thread ([this] { watch(); });

    int ends[2];
    // On failure no handler is installed and isListening() is false, but the watchdog still runs.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    pipeWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        unsigned char byte = 0;
        // Drains every queued byte, so two signals before one callback make two handler calls.
        while (::read (fd, &byte, 1) == 1)
            handler ((int) byte);
    });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = (int) (SA_RESTART | SA_RESETHAND);
    for (const int s : quitSignals)
        ::sigaction (s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    ::sem_post (&ended);
    ::sem_post (&endingBegun);
    // `ended` is posted first, so the watchdog returns at once instead of waiting out the
    // deadline.
    watchdog.join();

    if (readEnd >= 0)
    {
        // Defaults come back before the write end is closed, so no later signal writes to it.
        for (const int s : quitSignals)
            ::signal (s, SIG_DFL);

        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
        ::close (pipeWriteEnd.exchange (-1));
        ::close (readEnd);
    }

    ::sem_destroy (&ended);
    ::sem_destroy (&endingBegun);
}

void QuitSignals::endingStarted()
{
    ::sem_post (&endingBegun);
}

void QuitSignals::watch()
{
    waitIgnoringSignals (endingBegun);

    timespec deadline {};
    ::clock_gettime (CLOCK_REALTIME, &deadline);
    // With 8000 ms: 8 s added and 0 ns; 8500 ms would add 8 s and 500000000 ns.
    deadline.tv_sec += endingDeadlineMs / 1000;
    deadline.tv_nsec += (endingDeadlineMs % 1000) * 1000000L;
    // A sum of 1200000000 ns, say, carries into 1 more second, leaving 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }

    int result = 0;
    // Only EINTR retries; a timeout falls through to the forced end.
    while ((result = ::sem_timedwait (&ended, &deadline)) != 0 && errno == EINTR) {}
    if (result == 0)
        return;

    // Written whole, without the message thread (which is what holds the end up).
    const auto message = std::string (name) + ": the program did not end within " + std::to_string (endingDeadlineMs / 1000)
                       + " s of being asked to (a sound device that does not answer can hold it up); it is ended now\n";
    (void) ::write (STDERR_FILENO, message.data(), message.size());
    ::_exit (1);
}
