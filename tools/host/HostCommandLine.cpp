/*
 * Turns the headless host's argument list into a HostCommandLine. The first word picks the
 * command, render and snapshot then take their file operands by position, and every later word is
 * an option followed by its value. Help is checked before anything else, so an invocation that is
 * wrong but also asks for help still gets the usage. Values are checked only as text (keys against
 * parameterInfos, numbers parsed whole, ranges) and no file is opened; the first problem ends
 * parsing with a one-line message, leaving `parsed` partly filled.
 */
#include "tools/host/HostCommandLine.h"

#include "processor/ParamIndex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace
{
// A linear search in table order, so if a key appeared twice the earliest entry's index would be
// the one returned.
std::optional<int> parameterIndexForKey (const std::string& key)
{
    for (const auto& info : parameterInfos)
        if (info.key == key)
            return info.index;
    return std::nullopt;
}

std::optional<float> parseFloat (const std::string& text)
{
    // Without this, empty text would pass the end check below (strtof consumes nothing and the
    // size is zero) and read as 0.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof (text.c_str(), &end);
    // strtof skips leading whitespace, so " 0.5" is taken, but anything left after the number, as
    // in "0.5x" or "1 ", stops `end` short and refuses the value.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

bool asksForHelp (const std::string& word)
{
    return word == "help" || word == "--help" || word == "-h";
}

std::optional<int> parseInt (const std::string& text)
{
    int value = 0;
    const auto* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars (text.data(), last, value);
    // from_chars takes no sign '+' and no leading space, so "+5" or " 5" fail; a value beyond int
    // gives an error code; ptr short of the end refuses "512k".
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}
}

const char* HostCommandLine::usage()
{
    return "usage: saffrel-host params [--set KEY=VALUE]...\n"
           "       saffrel-host render IN.wav|pluck OUT.wav [--layout 1x1|1x2|2x2] [--block N]\n"
           "                    [--state-in FILE] [--program K] [--set KEY=VALUE]... [--state-out FILE]\n"
           "                    [--preset FILE] [--save-preset FILE] [--ir FILE]\n"
           "       saffrel-host snapshot OUT.png [--state-in FILE] [--program K] [--set KEY=VALUE]...\n"
           "                    [--preset FILE] [--ir FILE]\n"
           "       saffrel-host help | --help | -h   (also after a command)";
}

std::optional<std::string> HostCommandLine::parse (const std::vector<std::string>& args, HostCommandLine& parsed)
{
    if (args.empty())
        return std::string ("no command given");

    // "help" as the command or right after one, "--help" and "-h" anywhere
    // after one: a file of such a name is given as ./--help.
    const bool isCommand = args[0] == "params" || args[0] == "render" || args[0] == "snapshot";
    if (asksForHelp (args[0])
        || (isCommand && args.size() > 1 && args[1] == "help")
        || (isCommand && std::any_of (args.begin() + 1, args.end(), [] (const std::string& a) { return a == "--help" || a == "-h"; })))
    {
        parsed.command = Command::help;
        return std::nullopt;
    }

    // The files before the options; one that looks like an option is one
    // given too early (a file of such a name is given as ./-name).
    const auto fileOperands = [&args] (size_t count) {
        // True when there are at least `count` words after the command and none of them is empty
        // or starts with '-': "render in.wav --block 256" fails because args[2] is "--block".
        return args.size() > count
               && std::none_of (args.begin() + 1, args.begin() + 1 + (std::ptrdiff_t) count,
                                [] (const std::string& a) { return a.empty() || a[0] == '-'; });
    };

    size_t next = 1;
    if (args[0] == "params")
        parsed.command = Command::params;
    else if (args[0] == "render")
    {
        parsed.command = Command::render;
        if (! fileOperands (2))
            return std::string ("render needs an input and an output file before its options");
        parsed.inputPath = args[1];
        parsed.outputPath = args[2];
        next = 3;
    }
    else if (args[0] == "snapshot")
    {
        parsed.command = Command::snapshot;
        if (! fileOperands (1))
            return std::string ("snapshot needs an output file before its options");
        parsed.outputPath = args[1];
        next = 2;
    }
    else
        return "unknown command '" + args[0] + "'";

    // Options other than --set simply overwrite their field, so the last of a repeated one wins.
    for (size_t i = next; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const bool renderOnly = option == "--layout" || option == "--block" || option == "--state-out" || option == "--save-preset";
        const bool setOnly = option == "--set";
        // params takes only --set; snapshot takes everything but the four render-only options.
        if (parsed.command == Command::params && ! setOnly)
            return "option " + option + " is only for render and snapshot";
        if (parsed.command == Command::snapshot && renderOnly)
            return "option " + option + " is only for render";
        // Every option takes a value, and ++i consumes it unread as an option, so in "--set
        // --block" the word "--block" is checked as KEY=VALUE.
        if (i + 1 >= args.size())
            return "option " + option + " needs a value";
        const auto& value = args[++i];

        if (option == "--set")
        {
            // Split at the first '=': "mix=0.5" gives key "mix" and value "0.5"; a second '=' ends
            // up in the value and fails parseFloat.
            const auto eq = value.find ('=');
            if (eq == std::string::npos)
                return "--set needs KEY=VALUE, got '" + value + "'";
            const auto key = value.substr (0, eq);
            const auto index = parameterIndexForKey (key);
            if (! index)
                return "unknown parameter key '" + key + "'";
            const auto number = parseFloat (value.substr (eq + 1));
            if (! number)
                return "bad value '" + value.substr (eq + 1) + "' for " + key;
            // Repeated --set entries, even for one key, are all kept in the order given.
            parsed.sets.emplace_back (*index, *number);
        }
        else if (option == "--layout")
        {
            if (value != "1x1" && value != "1x2" && value != "2x2")
                return "unknown layout '" + value + "' (use 1x1, 1x2 or 2x2)";
            parsed.layout = value;
        }
        else if (option == "--block")
        {
            const auto n = parseInt (value);
            if (! n || *n < 1 || *n > 65536)
                return "bad block size '" + value + "' (1 to 65536)";
            parsed.blockSize = *n;
        }
        else if (option == "--program")
        {
            const auto k = parseInt (value);
            // With numPrograms at 24 this accepts 0 to 23.
            if (! k || *k < 0 || *k >= numPrograms)
                return "bad program number '" + value + "' (0 to " + std::to_string (numPrograms - 1) + ")";
            parsed.program = *k;
        }
        else if (option == "--state-in")    parsed.stateIn = value;
        else if (option == "--state-out")   parsed.stateOut = value;
        else if (option == "--preset")      parsed.presetIn = value;
        else if (option == "--save-preset") parsed.presetOut = value;
        else if (option == "--ir")          parsed.irPath = value;
        else
            return "unknown option '" + option + "'";
    }

    return std::nullopt;
}
