#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>

// Work that a benchmark must time in a fresh process: the benchmark starts its
// own program again with `--child NAME`, and the program's main runs the
// command registered under NAME (once the framework is initialised, as in a
// host) instead of the benchmarks, and exits with what it returns.
class ChildCommands
{
public:
    using Command = int (*)();

    static constexpr const char* flag = "--child";

    // For a static object in the benchmark's source.
    static bool add (const char* name, Command command)
    {
        commands()[name] = command;
        return true;
    }

    // The exit status of the command the arguments name, or nothing when the
    // program was not started as a child.
    static std::optional<int> runFromArguments (int argc, char** argv)
    {
        if (argc != 3 || std::strcmp (argv[1], flag) != 0)
            return std::nullopt;

        const auto found = commands().find (argv[2]);
        return found != commands().end() ? found->second() : 2;
    }

private:
    static std::map<std::string, Command>& commands()
    {
        static std::map<std::string, Command> registered;
        return registered;
    }
};
