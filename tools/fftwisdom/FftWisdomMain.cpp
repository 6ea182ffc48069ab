// Plans RealFft's transforms for the convolvers' lengths by timing them, in a
// process that never took the kept wisdom, and writes FFTW's wisdom of those
// plans: the text that resources/FftWisdom.txt keeps.

#include "dsp/convolution/RealFft.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const usage = "usage: saffrel-fftwisdom [--measure|--patient] OUT.txt\n"
                          "  plans the convolvers' transforms by timing them (--patient, the default,\n"
                          "  tries more algorithms than --measure) and writes FFTW's wisdom to OUT.txt";
}

int main (int argc, char* argv[])
{
    auto planning = RealFft::Planning::patient;
    std::string outputPath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--measure")
            planning = RealFft::Planning::measured;
        else if (argument == "--patient")
            planning = RealFft::Planning::patient;
        else if (outputPath.empty() && ! argument.starts_with ("-"))
            outputPath = argument;
        else
        {
            std::fprintf (stderr, "saffrel-fftwisdom: unexpected argument '%s'\n%s\n", argv[i], usage);
            return 2;
        }
    }

    if (outputPath.empty())
    {
        std::fprintf (stderr, "saffrel-fftwisdom: no output file given\n%s\n", usage);
        return 2;
    }

    // The objects stay alive until the export, as the plug-in's do.
    std::vector<std::unique_ptr<RealFft>> transforms;

    for (const int length : RealFft::wisdomLengths)
        transforms.push_back (std::make_unique<RealFft> (length, planning));

    const auto wisdom = RealFft::exportWisdom();

    if (wisdom.empty())
    {
        std::fprintf (stderr, "saffrel-fftwisdom: FFTW exported no wisdom\n");
        return 1;
    }

    std::ofstream out (outputPath, std::ios::binary | std::ios::trunc);
    out << wisdom;
    out.close();

    if (! out)
    {
        std::fprintf (stderr, "saffrel-fftwisdom: cannot write %s\n", outputPath.c_str());
        return 1;
    }

    std::printf ("wrote the wisdom of %zu transform lengths into %s\n", transforms.size(), outputPath.c_str());
    return 0;
}
