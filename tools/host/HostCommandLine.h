#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The headless host's command line, parsed without touching any file.
struct HostCommandLine
{
    // help: the usage was asked for ("help", "--help" or "-h").
    enum class Command { params, render, snapshot, help };

    static constexpr int numPrograms = 24;

    Command command = Command::params;
    std::string inputPath;      // a WAV file or the word "pluck"
    std::string outputPath;     // a WAV file, or for snapshot a PNG file
    std::string layout;         // "1x1", "1x2", "2x2" or empty for the file's own
    int blockSize = 512;
    std::string stateIn, stateOut;
    std::optional<int> program;
    std::vector<std::pair<int, float>> sets;   // parameter index and value, in order
    std::string presetIn, presetOut, irPath;

    // Fills `parsed` or returns a one-line error: a wrong invocation.
    static std::optional<std::string> parse (const std::vector<std::string>& args, HostCommandLine& parsed);
    static const char* usage();
};
