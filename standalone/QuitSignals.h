#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed
// terminal) into a call on the message thread, so that the program can end as
// it does when its window is closed. The handler only writes the signal's
// number into a pipe that the message loop watches; it resets itself, so a
// second signal of the same kind ends the program at once, as it would have
// without this. One at a time; message thread only.
class QuitSignals
{
public:
    using Handler = std::function<void (int signalNumber)>;

    explicit QuitSignals (Handler onSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    bool isListening() const noexcept { return readEnd >= 0; }

private:
    Handler handler;
    int readEnd = -1;
};
