#pragma once

#include <juce_core/juce_core.h>

// The headless host run as a child process, killed should it not finish in
// good time; its standard output and error together.
struct HostRun
{
    bool finished = false;
    juce::uint32 exitCode = 0;
    juce::String output;
};

inline HostRun runHost (const juce::StringArray& arguments)
{
    juce::StringArray command { SAFFREL_HOST_BINARY };
    command.addArray (arguments);
    juce::ChildProcess host;
    HostRun run;
    if (! host.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.finished = host.waitForProcessToFinish (60000);
    if (! run.finished)
        host.kill();
    run.output = host.readAllProcessOutput();
    run.exitCode = host.getExitCode();
    return run;
}
