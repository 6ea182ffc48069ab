// A small LV2 host on lilv, as a DAW would load the plug-in: it reads the
// values that the plug-in tells the host (patch:Set messages on its control
// output) in the blocks after activation.

#include "processor/ParamIndex.h"

#include "tests/pluginhost/Lv2Host.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using lv2check::Host;

int failures = 0;

void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}
}

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: saffrel-lv2-values-check BUNDLE_DIR URI" << std::endl;
        return 2;
    }

    Host host;
    check (host.load (argv[1], argv[2]), std::string ("the plug-in ") + argv[2] + " in " + argv[1]);
    if (failures == 0)
        check (host.instantiate(), "instantiating the plug-in");
    if (failures != 0)
        return 1;

    // The first block after activation tells the host every value once, each
    // the value the plug-in plays: its default.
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

    // Nothing changed since: the next blocks tell nothing.
    for (int block = 0; block < 3; ++block)
        check (host.run().empty(), "nothing told again in block " + std::to_string (block + 2));

    std::cout << (failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
