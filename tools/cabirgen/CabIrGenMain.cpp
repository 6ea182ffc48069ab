// Renders the built-in cabinet impulse responses and writes them as one raw
// little-endian table, with an assembler file that embeds it in the plug-in.
//
//   saffrel-cabirgen --table FILE [--assembly FILE.S] [--summary]
//
// Set s = (cabinet - 1) * 16 + family * 8 + placement holds six responses:
// distance 0 at positions 0, 0.5, 1, then distance 1 at the same positions.
// Family 0 is rendered at 88200 Hz, family 1 at 96000 Hz, from the same models.

#include "MikedCabinetModel.h"
#include "ResponseRenderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numCabinets = 5;
constexpr int numFamilies = 2;
constexpr int placementsPerFamily = 8;
constexpr int responsesPerSet = 6;
constexpr int numSets = numCabinets * numFamilies * placementsPerFamily;
constexpr int numResponses = numSets * responsesPerSet;
constexpr int taps = ResponseRenderer::taps;
constexpr double familyRatesHz[numFamilies] { 88200.0, 96000.0 };

// Placement index within a family to microphone (1 "Dynamic 57", 2 "Dynamic 441",
// 3 "Condenser 1", 4 "Ribbon 1") and angle (1 straight, 2 angled).
constexpr int microphoneOfPlacement[placementsPerFamily] { 3, 3, 2, 2, 1, 1, 4, 4 };

MicPlacement placementOf (int response)
{
    const int set = response / responsesPerSet;
    const int k = response % responsesPerSet;
    const int placement = set % placementsPerFamily;
    return { set / (numFamilies * placementsPerFamily) + 1, microphoneOfPlacement[placement], placement % 2 + 1,
             0.5 * (k % 3), (double) (k / 3) };
}

int familyOf (int response) { return response / responsesPerSet / placementsPerFamily % numFamilies; }

// Every response peaks between 0.87 and 0.91 at a tap between 28 and 43, runs
// to the last tap, stays below 0.013 from tap 4096 on, and its taps sum to
// between -0.55 and 0.17 (little DC).
bool meetsEnvelope (const double* r, std::string& why)
{
    const auto peakAt = (int) (std::max_element (r, r + taps, [] (double a, double b) { return std::abs (a) < std::abs (b); }) - r);
    const double peak = std::abs (r[peakAt]);
    double late = 0.0, sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        sum += r[i];
        if (i >= taps / 2)
            late = std::max (late, std::abs (r[i]));
    }
    why = "peak " + std::to_string (peak) + " at " + std::to_string (peakAt) + ", late " + std::to_string (late)
        + ", sum " + std::to_string (sum) + ", last " + std::to_string (r[taps - 1]);
    return peak >= 0.87 && peak <= 0.91 && peakAt >= 28 && peakAt <= 43 && late < 0.013 && sum >= -0.55
        && sum <= 0.17 && r[taps - 1] != 0.0;
}

void renderAll (std::vector<double>& table)
{
    std::atomic<int> next { 0 };
    auto worker = [&]
    {
        ResponseRenderer renderers[numFamilies] { ResponseRenderer (familyRatesHz[0]), ResponseRenderer (familyRatesHz[1]) };
        for (int set = next++; set < numSets; set = next++)
        {
            // The six placements of a set are blended with one another, so they are rendered together.
            std::vector<MikedCabinetModel> models;
            std::vector<double*> outs;
            for (int r = set * responsesPerSet; r < (set + 1) * responsesPerSet; ++r)
            {
                models.emplace_back (placementOf (r));
                outs.push_back (table.data() + (size_t) r * taps);
            }
            renderers[familyOf (set * responsesPerSet)].renderAligned (models, outs);
        }
    };

    // Each set is rendered alone, so the number of workers does not change the result.
    const int workers = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i)
        threads.emplace_back (worker);
    worker();
    for (auto& t : threads)
        t.join();
}

bool writeTable (const std::string& path, const std::vector<double>& table)
{
    std::vector<unsigned char> bytes (table.size() * sizeof (double));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto bits = std::bit_cast<std::uint64_t> (table[i]);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + (size_t) b] = (unsigned char) (bits >> (8 * b));
    }
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return (bool) out;
}

std::string quotedForAssembler (const std::string& path)
{
    std::string quoted;
    for (const char c : path)
    {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

bool writeAssembly (const std::string& path, const std::string& tablePath)
{
    // The raw table from saffrelCabinetIrData, aligned for vector loads, and its
    // byte count as the assembler saw it.
    std::ofstream out (path, std::ios::trunc);
    out << "/* Written by saffrel-cabirgen. */\n"
        << "    .section .rodata.saffrel_cabinet_ir,\"a\",@progbits\n"
        << "    .balign 64\n"
        << "    .globl saffrelCabinetIrData\n"
        << "    .hidden saffrelCabinetIrData\n"
        << "    .type saffrelCabinetIrData, @object\n"
        << "saffrelCabinetIrData:\n"
        << "    .incbin \"" << quotedForAssembler (std::filesystem::absolute (tablePath).string()) << "\"\n"
        << ".LcabinetIrEnd:\n"
        << "    .size saffrelCabinetIrData, . - saffrelCabinetIrData\n\n"
        << "    .balign 8\n"
        << "    .globl saffrelCabinetIrBytes\n"
        << "    .hidden saffrelCabinetIrBytes\n"
        << "    .type saffrelCabinetIrBytes, @object\n"
        << "saffrelCabinetIrBytes:\n"
        << "    .quad .LcabinetIrEnd - saffrelCabinetIrData\n"
        << "    .size saffrelCabinetIrBytes, 8\n\n"
        << "    .section .note.GNU-stack,\"\",@progbits\n";
    return (bool) out;
}

// Level in dB of a response at one frequency.
double levelDb (const double* r, double rate, double hz)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const double angle = -2.0 * 3.14159265358979323846 * hz * i / rate;
        re += r[i] * std::cos (angle);
        im += r[i] * std::sin (angle);
    }
    return 10.0 * std::log10 (re * re + im * im);
}

void printSummary (const std::vector<double>& table)
{
    static constexpr const char* micNames[] { "57", "441", "condenser", "ribbon" };
    std::printf ("cab mic angle pos dist family peak@tap      100 Hz   1 kHz   4 kHz   8 kHz\n");
    for (int r = 0; r < numResponses; ++r)
    {
        const auto p = placementOf (r);
        const double* response = table.data() + (size_t) r * taps;
        const double rate = familyRatesHz[familyOf (r)];
        const auto peakAt = std::max_element (response, response + taps, [] (double a, double b) { return std::abs (a) < std::abs (b); }) - response;
        std::printf ("%d %-9s %d %.1f %.0f %d %+.3f@%-3d %7.1f %7.1f %7.1f %7.1f\n", p.cabinet, micNames[p.microphone - 1], p.angle,
                     p.position, p.distance, familyOf (r), response[peakAt], (int) peakAt, levelDb (response, rate, 100.0),
                     levelDb (response, rate, 1000.0), levelDb (response, rate, 4000.0), levelDb (response, rate, 8000.0));
    }
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "cabirgen: %s\n", message.c_str());
    return 1;
}
}

int main (int argc, char* argv[])
{
    std::string tablePath, assemblyPath;
    bool summary = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--table" && i + 1 < argc)
            tablePath = argv[++i];
        else if (arg == "--assembly" && i + 1 < argc)
            assemblyPath = argv[++i];
        else if (arg == "--summary")
            summary = true;
        else
            return fail ("usage: saffrel-cabirgen --table FILE [--assembly FILE.S] [--summary]");
    }
    if (tablePath.empty())
        return fail ("no --table file given");

    std::vector<double> table ((size_t) numResponses * taps);
    renderAll (table);

    int faults = 0;
    for (int r = 0; r < numResponses; ++r)
        if (std::string why; ! meetsEnvelope (table.data() + (size_t) r * taps, why))
        {
            const auto p = placementOf (r);
            std::fprintf (stderr, "cabirgen: cabinet %d, microphone %d, angle %d, position %.1f, distance %.0f, family %d: %s\n",
                          p.cabinet, p.microphone, p.angle, p.position, p.distance, familyOf (r), why.c_str());
            ++faults;
        }

    if (summary)
        printSummary (table);
    if (faults > 0)
        return fail (std::to_string (faults) + " responses outside their envelope");

    if (! writeTable (tablePath, table))
        return fail ("cannot write " + tablePath);
    // Always rewritten with the table: the assembler does not track .incbin files.
    if (! assemblyPath.empty() && ! writeAssembly (assemblyPath, tablePath))
        return fail ("cannot write " + assemblyPath);
    return 0;
}
