/*
 * Starts a program with posix_spawn under a substitute HOME, with stdin read from /dev/null and
 * stderr written to a file beside that home, then follows it until it exits. The constructor
 * builds the environment and argument arrays and sets pid to -1 if the spawn fails. hasExited
 * polls waitpid without blocking and caches the raw status, which describeStatus then decodes.
 * waitForExit and waitForErrorOutput poll against deadlines, and the destructor kills and reaps a
 * program that is still running.
 */
#include "tests/pluginhost/SpawnedProgram.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// Shared by every instance to number the stderr files. For example, a third program "/usr/bin/my
// app" writes "my-app-3-stderr.txt"; being atomic, concurrent constructors get distinct numbers.
std::atomic<int> processesStarted { 0 };
}

SpawnedProgram::SpawnedProgram (const juce::StringArray& command, const juce::File& home, const juce::StringPairArray& environment)
    : errorFile (home.getSiblingFile (juce::File (command[0]).getFileNameWithoutExtension().replaceCharacter (' ', '-') + "-"
                                      + juce::String (++processesStarted) + "-stderr.txt"))
{
    // Drops a file left from an earlier run, so errorOutput shows only this run's output.
    errorFile.deleteFile();

    // Keys are compared case-sensitively, as environment variable names are.
    juce::StringPairArray variables (false);
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const auto line = juce::String::fromUTF8 (*entry);
        variables.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    }
    // Without the XDG variables the program falls back to directories under the new HOME; the
    // caller's `environment` is added last, so it can override HOME or restore them.
    for (const auto& unwanted : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        variables.remove (unwanted);
    variables.set ("HOME", home.getFullPathName());
    variables.addArray (environment);

    std::vector<std::string> texts;
    for (int i = 0; i < variables.size(); ++i)
        texts.push_back ((variables.getAllKeys()[i] + "=" + variables.getAllValues()[i]).toStdString());
    // envp and argv point into `texts` and `words`, which must outlive the posix_spawn call.
    std::vector<char*> envp;
    for (auto& t : texts)
        envp.push_back (t.data());
    envp.push_back (nullptr);

    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    // posix_spawn does not search PATH, so command[0] must be a usable path.
    const auto& path = words.front();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // fd 2 goes to the truncated error file and fd 0 to /dev/null; stdout is inherited.
    posix_spawn_file_actions_addopen (&actions, 2, errorFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    if (::posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

SpawnedProgram::~SpawnedProgram()
{
    // SIGKILL followed by a wait, so the child is reaped and not left as a zombie.
    if (started() && ! hasExited())
    {
        ::kill (pid, SIGKILL);
        waitForExit (10000);
    }
}

bool SpawnedProgram::signal (int signalNumber) const
{
    return started() && ::kill (pid, signalNumber) == 0;
}

bool SpawnedProgram::hasExited()
{
    // Once a status is cached the pid has been reaped, so waitpid is not called again; a program
    // that never started counts as exited.
    if (status || ! started())
        return true;
    int raw = 0;
    if (::waitpid (pid, &raw, WNOHANG) == pid)
        status = raw;
    return status.has_value();
}

std::optional<int> SpawnedProgram::waitForExit (int timeoutMs)
{
    // Polls every 20 ms and returns an empty optional if the program is still running at the
    // deadline.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! hasExited() && juce::Time::getMillisecondCounter() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    return status;
}

juce::String SpawnedProgram::errorOutput() const
{
    return errorFile.loadFileAsString();
}

bool SpawnedProgram::waitForErrorOutput (const juce::String& text, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Rereads the whole error file every 50 ms until the text appears or time runs out.
    while (! errorOutput().contains (text))
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

juce::String SpawnedProgram::describeStatus() const
{
    if (! status)
        return "still running";
    // A normal exit with code 3 reads "exit 3"; a SIGKILL death reads "killed by signal 9".
    if (WIFEXITED (*status))
        return "exit " + juce::String (WEXITSTATUS (*status));
    if (WIFSIGNALED (*status))
        return "killed by signal " + juce::String (WTERMSIG (*status));
    return "status " + juce::String (*status);
}
