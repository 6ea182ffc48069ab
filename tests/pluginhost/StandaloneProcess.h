#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

// The Standalone program run as a child with a home folder of the test's own
// and extra environment, its error output kept in a file, so that a test can
// send it signals and read its exit status. Killed if still running at the end.
class StandaloneProcess
{
public:
    StandaloneProcess (const juce::String& program, const juce::File& home, const juce::StringPairArray& environment = {});
    ~StandaloneProcess();

    StandaloneProcess (const StandaloneProcess&) = delete;
    StandaloneProcess& operator= (const StandaloneProcess&) = delete;

    bool started() const noexcept { return pid > 0; }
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
