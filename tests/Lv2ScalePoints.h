#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The scale points that the built LV2 bundle's dsp.ttl offers a host, read as a
// host reads them: each label with its value as written (six digits), parsed to
// the float a host would send.
namespace lv2test
{
struct ScalePoint
{
    std::string label;
    std::string written;
    float value;
};

inline juce::File dspTtl() { return juce::File (SAFFREL_LV2_DSP_TTL); }

// Parameter key to its scale points, in the order the file lists them.
inline std::map<std::string, std::vector<ScalePoint>> readScalePoints (const juce::File& ttl)
{
    std::map<std::string, std::vector<ScalePoint>> points;
    const auto text = ttl.loadFileAsString().toStdString();

    // One block per parameter: "plug:key" then "a lv2:Parameter", up to the blank line.
    static const std::regex block (R"re(plug:(\w+)\s+a lv2:Parameter\s*;([\s\S]*?)\n\s*\n)re");
    static const std::regex point (R"re(rdfs:label\s+"([^"]*)"\s*;\s*rdf:value\s+([^\s;]+)\s*;)re");
    for (std::sregex_iterator b (text.begin(), text.end(), block), end; b != end; ++b)
    {
        const std::string body = (*b)[2];
        for (std::sregex_iterator p (body.begin(), body.end(), point); p != end; ++p)
        {
            const std::string written = (*p)[2];
            points[(*b)[1]].push_back ({ (*p)[1], written, std::strtof (written.c_str(), nullptr) });
        }
    }
    return points;
}

// The items of each stepped parameter in the order of their positions.
inline const std::map<std::string, std::vector<std::string>>& steppedItems()
{
    static const std::map<std::string, std::vector<std::string>> items {
        { "inChannel", { "Input L", "Input R", "Sum L + R", "Stereo" } },
        { "ampType", { "A", "B", "C" } },
        { "cabType1", { "Black Tolex (2 x 12)", "Red Tolex(1 x 12)", "Blonde Vintage (1 x 10)", "Iron Grill (1 x 10)", "Cloth Grill (1 x 8)" } },
        { "cabType2", { "Black Tolex (2 x 12)", "Red Tolex(1 x 12)", "Blonde Vintage (1 x 10)", "Iron Grill (1 x 10)", "Cloth Grill (1 x 8)" } },
        { "micType1", { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" } },
        { "micType2", { "Dynamic 57", "Dynamic 441", "Condenser 1", "Ribbon 1" } },
    };
    return items;
}

// The position of a label among its parameter's items, or -1.
inline int positionOf (const std::string& key, const std::string& label)
{
    const auto& list = steppedItems().at (key);
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k] == label)
            return (int) k;
    return -1;
}
}
