#pragma once

#include <functional>
#include <thread>

#include <semaphore.h>

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed
// terminal) into a call on the message thread, so that the program can end as
// it does when its window is closed. The handler only writes the signal's
// number into a pipe that the message loop watches; it resets itself, so a
// second signal of the same kind ends the program at once, as it would have
// without this.
//
// It also makes sure the end comes: from a signal, or from endingStarted(),
// the program has endingDeadlineMs to destroy this object (the last step of
// its orderly end). A sound device that never answers can hold the message
// thread up beyond that; the process is then ended there and then, with
// what it says on its error output and exit status 1.
// One at a time; message thread only.
class QuitSignals
{
public:
    using Handler = std::function<void (int signalNumber)>;

    static constexpr int endingDeadlineMs = 8000;

    // `name` begins what is said on the error output.
    QuitSignals (const char* name, Handler onSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    bool isListening() const noexcept { return readEnd >= 0; }

    // The orderly end has begun (a closed window, say): the deadline runs.
    void endingStarted();

private:
    void watch();

    Handler handler;
    const char* name;
    int readEnd = -1;
    sem_t ended {};
    std::thread watchdog;
};
