#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

// A program the checks run (the Standalone, a window manager, a JACK server)
// as a child with a home folder of the check's own and extra environment, its
// error output kept in a file beside that home, so that a check can send it
// signals and read its exit status. Killed if still running at the end.
class SpawnedProgram
{
public:
    SpawnedProgram (const juce::StringArray& command, const juce::File& home, const juce::StringPairArray& environment = {});
    ~SpawnedProgram();

    SpawnedProgram (const SpawnedProgram&) = delete;
    SpawnedProgram& operator= (const SpawnedProgram&) = delete;

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }
    bool signal (int signalNumber) const;

    // The raw wait status once the program has ended within timeoutMs.
    std::optional<int> waitForExit (int timeoutMs);
    bool hasExited();

    // Waits until the error output holds `text`.
    bool waitForErrorOutput (const juce::String& text, int timeoutMs) const;
    juce::String errorOutput() const;

    // "exit 0", "killed by signal 15", "still running".
    juce::String describeStatus() const;

private:
    juce::File errorFile;
    pid_t pid = -1;
    std::optional<int> status;
};
