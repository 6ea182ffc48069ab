// A small LV2 host on lilv, as a DAW would load the plug-in. "values" reads
// the values that the plug-in tells the host (patch:Set messages on its
// control output) in the blocks after activation; "render" plays a phrase
// through instances made with the block lengths in each numeric form hosts
// pass and compares the output with the headless host's render of it;
// "refusals" leaves out what the plug-in needs and reads what it says.

#include "processor/ParamIndex.h"
#include "tools/host/PluckSynth.h"

#include "tests/pluginhost/Lv2Host.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace lv2check;

int failures = 0;

void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

constexpr const char* pluginName = "Corvanta Saffrel:";

// The samples of a 32-bit float WAV file (as the headless host writes it),
// one vector per channel; empty when the file is not one.
std::vector<std::vector<float>> readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto read32 = [&] (size_t at) { uint32_t v = 0; std::memcpy (&v, bytes.data() + at, 4); return v; };
    const auto read16 = [&] (size_t at) { uint16_t v = 0; std::memcpy (&v, bytes.data() + at, 2); return v; };
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return {};

    uint16_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = read32 (at + 4);
        const auto body = at + 8;
        if (body + size > bytes.size())
            return {};
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            channels = read16 (body + 2);
            bits = read16 (body + 14);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0 && channels > 0 && bits == 32)
        {
            const size_t frames = size / (4u * channels);
            std::vector<std::vector<float>> samples (channels, std::vector<float> (frames));
            for (size_t f = 0; f < frames; ++f)
                for (size_t c = 0; c < channels; ++c)
                    std::memcpy (&samples[c][f], bytes.data() + body + 4 * (f * channels + c), 4);
            return samples;
        }
        at = body + size + (size & 1);
    }
    return {};
}

// What the code run writes on the error output, read back from a file that
// stands in for it meanwhile.
std::string errorOutputOf (const std::function<void()>& run)
{
    std::fflush (stderr);
    std::cerr.flush();
    auto* capture = std::tmpfile();
    const int saved = ::dup (STDERR_FILENO);
    ::dup2 (::fileno (capture), STDERR_FILENO);
    run();
    std::fflush (stderr);
    std::cerr.flush();
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);

    std::string text;
    std::rewind (capture);
    for (int c; (c = std::fgetc (capture)) != EOF;)
        text += (char) c;
    std::fclose (capture);
    return text;
}

int report()
{
    std::cout << (failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed") << std::endl;
    return failures == 0 ? 0 : 1;
}

// The first block after activation tells the host every value once, each the
// value the plug-in plays: its default. Nothing changed since: the next blocks
// tell nothing.
int checkValuesTold (Host& host)
{
    check (host.instantiate(), "instantiating the plug-in");
    if (failures != 0)
        return 1;

    const auto first = host.run();
    std::cout << "values told in the first block: " << first.size() << std::endl;
    check (first.size() == parameterInfos.size(), "45 values told in the first block, found " + std::to_string (first.size()));
    for (const auto& info : parameterInfos)
    {
        const std::string key (info.key);
        const auto [from, to] = first.equal_range (key);
        check (std::distance (from, to) == 1, key + " told once in the first block");
        if (from != to)
            check (std::abs (from->second - info.defaultValue) < 1.0e-6f,
                   key + " told as " + std::to_string (from->second) + ", plays " + std::to_string (info.defaultValue));
    }

    for (int block = 0; block < 3; ++block)
        check (host.run().empty(), "nothing told again in block " + std::to_string (block + 2));
    return report();
}

// The phrase the headless host renders as "pluck", through instances made
// with the block lengths in each form, offline (free-wheeling) as that host
// renders: every output sample equals the headless host's to the bit.
int checkRenders (const std::string& bundle, const std::string& uri, const std::string& referencePath)
{
    const auto reference = readFloatWav (referencePath);
    check (reference.size() == 2 && ! reference[0].empty(), "a stereo 32-bit float render of the headless host in " + referencePath);
    if (failures != 0)
        return 1;
    float peak = 0.0f;
    for (const auto& channel : reference)
        for (const auto sample : channel)
            peak = std::max (peak, std::abs (sample));
    check (peak > 0.01f, "the headless host's render holds sound, its peak is " + std::to_string (peak));

    const auto phrase = PluckSynth::render();
    const struct { Host::LengthForm form; const char* name; } forms[] {
        { Host::LengthForm::int32, "4-byte atom:Int" },
        { Host::LengthForm::int64AsInt, "8-byte atom:Int" },
        { Host::LengthForm::int64AsLong, "atom:Long" },
    };
    for (const auto& [form, name] : forms)
    {
        Host host;
        const std::string what = std::string ("block lengths as ") + name;
        check (host.load (bundle, uri), "the plug-in " + uri + " in " + bundle);
        const bool made = host.instantiate (form);
        check (made, what + ": the plug-in instantiates");
        if (! made)
            continue;
        check (host.setDesignated (LV2_CORE__freeWheeling, 1.0f), what + ": a free-wheeling port");

        const auto output = host.play (phrase, reference[0].size());
        check (output.size() == reference.size(), what + ": " + std::to_string (reference.size()) + " outputs");
        size_t differing = 0, first = 0;
        double largest = 0.0;
        for (size_t c = 0; c < std::min (output.size(), reference.size()); ++c)
            for (size_t i = 0; i < reference[c].size(); ++i)
                if (std::memcmp (&output[c][i], &reference[c][i], sizeof (float)) != 0)
                {
                    if (differing++ == 0)
                        first = i;
                    largest = std::max (largest, std::abs ((double) output[c][i] - reference[c][i]));
                }
        std::cout << what << ": " << differing << " of " << 2 * reference[0].size() << " samples differ from the headless host's" << std::endl;
        check (differing == 0, what + ": the render equals the headless host's, but " + std::to_string (differing)
                                   + " samples differ (the first at " + std::to_string (first) + ", by up to " + std::to_string (largest) + ")");
    }
    return report();
}

// A host that leaves out a required feature or option, or gives a maximum
// block length that is none, gets no instance and one line on the error
// output that names what is missing.
int checkRefusals (const std::string& bundle, const std::string& uri)
{
    struct Case
    {
        const char* what;
        const char* named;
        std::function<void (Host&, Host::Lengths&, std::vector<LV2_Options_Option>&, std::vector<const LV2_Feature*>&)> change;
    };
    const Case cases[] {
        { "no URID map", LV2_URID__map, [] (Host&, Host::Lengths&, auto&, auto& features) { features.erase (features.begin()); } },
        { "no options", LV2_OPTIONS__options, [] (Host&, Host::Lengths&, auto&, auto& features) { features.erase (features.begin() + 1); } },
        { "no bounded block length", LV2_BUF_SIZE__boundedBlockLength, [] (Host&, Host::Lengths&, auto&, auto& features) { features.erase (features.begin() + 2); } },
        { "no maximum block length", LV2_BUF_SIZE__maxBlockLength, [] (Host&, Host::Lengths&, auto& options, auto&) { options.erase (options.begin()); } },
        { "a 3-byte maximum block length", LV2_BUF_SIZE__maxBlockLength, [] (Host&, Host::Lengths&, auto& options, auto&) { options[0].size = 3; } },
        { "a maximum block length of 0", LV2_BUF_SIZE__maxBlockLength, [] (Host&, Host::Lengths& lengths, auto&, auto&) { lengths.maxBlock32 = 0; } },
        { "a maximum block length as a string", LV2_BUF_SIZE__maxBlockLength, [] (Host& host, Host::Lengths&, auto& options, auto&) { options[0].type = host.urid (LV2_ATOM__String); } },
    };
    for (const auto& c : cases)
    {
        Host host;
        check (host.load (bundle, uri), "the plug-in " + uri + " in " + bundle);
        Host::Lengths lengths;
        auto options = host.optionsFor (lengths);
        const LV2_Feature mapFeature { LV2_URID__map, &host.urids.feature };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        std::vector<const LV2_Feature*> features { &mapFeature, &optionsFeature, &boundedFeature };
        c.change (host, lengths, options, features);
        optionsFeature.data = options.data();
        features.push_back (nullptr);

        bool made = true;
        const auto said = errorOutputOf ([&] { made = host.instantiateWith (features.data()); });
        std::cout << c.what << ": " << said;
        check (! made, std::string (c.what) + ": no instance");

        // A debug build of the framework prints its banner there as well: the
        // plug-in's own lines are those that begin with its name.
        std::vector<std::string> ownLines;
        for (size_t start = 0; start < said.size();)
        {
            const auto end = std::min (said.find ('\n', start), said.size());
            if (said.compare (start, std::strlen (pluginName), pluginName) == 0)
                ownLines.push_back (said.substr (start, end - start));
            start = end + 1;
        }
        check (ownLines.size() == 1, std::string (c.what) + ": one line of the plug-in's on the error output, found " + std::to_string (ownLines.size()));
        check (! ownLines.empty() && ownLines[0].find (c.named) != std::string::npos,
               std::string (c.what) + ": the plug-in's line names " + c.named + ", the error output says \"" + said + "\"");
    }
    return report();
}
}

int main (int argc, char* argv[])
{
    const std::string mode = argc >= 4 ? argv[3] : "";
    if (argc < 4 || (mode == "render" && argc < 5) || (mode != "values" && mode != "render" && mode != "refusals"))
    {
        std::cerr << "usage: saffrel-lv2-values-check BUNDLE_DIR URI values|refusals\n"
                     "       saffrel-lv2-values-check BUNDLE_DIR URI render HEADLESS_RENDER.wav" << std::endl;
        return 2;
    }

    if (mode == "render")
        return checkRenders (argv[1], argv[2], argv[4]);
    if (mode == "refusals")
        return checkRefusals (argv[1], argv[2]);

    Host host;
    check (host.load (argv[1], argv[2]), std::string ("the plug-in ") + argv[2] + " in " + argv[1]);
    if (failures != 0)
        return 1;
    return checkValuesTold (host);
}
