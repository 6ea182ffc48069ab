// A small LV2 host on lilv, as a DAW would load the plug-in. "values" reads
// the values that the plug-in tells the host (patch:Set messages on its
// control output) in the blocks after activation; "render" plays a phrase
// through instances made with the block lengths in each numeric form hosts
// pass and compares the output with the headless host's render of it;
// "refusals" leaves out what the plug-in needs and reads what it says.

#include "processor/ParamIndex.h"
#include "tools/host/PluckSynth.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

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
int failures = 0;

void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    std::string unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string(); }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

constexpr double rateHz = 48000.0;
constexpr const char* pluginName = "Corvanta Saffrel:";
constexpr uint32_t blockSamples = 512;
constexpr size_t atomCapacityBytes = 1 << 16;

// An atom sequence buffer, aligned as atoms must be.
struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }

    // An empty input sequence.
    void clearAsInput (LV2_URID sequenceType)
    {
        sequence()->atom.type = sequenceType;
        sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence()->body.unit = 0;
        sequence()->body.pad = 0;
    }

    // Room for the plug-in to write into.
    void clearAsOutput (LV2_URID chunkType)
    {
        sequence()->atom.type = chunkType;
        sequence()->atom.size = (uint32_t) (atomCapacityBytes - sizeof (LV2_Atom));
    }
};

struct Host
{
    UridMap urids;
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer controlIn, controlOut;

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    LV2_URID urid (const char* uri) { return urids.map (uri); }

    bool load (const std::string& bundlePath, const std::string& uri)
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uriNode = lilv_new_uri (world, uri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        return plugin != nullptr;
    }

    // How the host gives its block lengths: as an atom:Int of 4 bytes (as
    // most hosts do), an atom:Int of 8 bytes (a size_t, as Audacity passes
    // them) or an atom:Long.
    enum class LengthForm { int32, int64AsInt, int64AsLong };

    struct Lengths
    {
        LengthForm form = LengthForm::int32;
        int64_t maxBlock = blockSamples, minBlock = 1, nominalBlock = blockSamples, sequenceBytes = (int64_t) atomCapacityBytes;
        int32_t maxBlock32 = 0, minBlock32 = 0, nominalBlock32 = 0, sequenceBytes32 = 0;
    };

    // The options as a host with block lengths of that form passes them.
    std::vector<LV2_Options_Option> optionsFor (Lengths& lengths)
    {
        lengths.maxBlock32 = (int32_t) lengths.maxBlock;
        lengths.minBlock32 = (int32_t) lengths.minBlock;
        lengths.nominalBlock32 = (int32_t) lengths.nominalBlock;
        lengths.sequenceBytes32 = (int32_t) lengths.sequenceBytes;
        const bool wide = lengths.form != LengthForm::int32;
        const LV2_URID type = urid (lengths.form == LengthForm::int64AsLong ? LV2_ATOM__Long : LV2_ATOM__Int);
        const auto option = [&] (const char* key, int64_t& value64, int32_t& value32)
        {
            return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urid (key), wide ? (uint32_t) sizeof (int64_t) : (uint32_t) sizeof (int32_t),
                                        type, wide ? static_cast<const void*> (&value64) : static_cast<const void*> (&value32) };
        };
        return { option (LV2_BUF_SIZE__maxBlockLength, lengths.maxBlock, lengths.maxBlock32),
                 option (LV2_BUF_SIZE__minBlockLength, lengths.minBlock, lengths.minBlock32),
                 option (LV2_BUF_SIZE__nominalBlockLength, lengths.nominalBlock, lengths.nominalBlock32),
                 option (LV2_BUF_SIZE__sequenceSize, lengths.sequenceBytes, lengths.sequenceBytes32),
                 { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    }

    bool instantiate (LengthForm form = LengthForm::int32)
    {
        Lengths lengths;
        lengths.form = form;
        auto options = optionsFor (lengths);
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        return instantiateWith (features);
    }

    bool instantiateWith (const LV2_Feature* const* features)
    {
        instance = lilv_plugin_instantiate (plugin, rateHz, features);
        if (instance == nullptr)
            return false;

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        audio.assign (numPorts, std::vector<float> (blockSamples, 0.0f));
        controls.assign (numPorts, 0.0f);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[i].data());
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* fallback = nullptr;
                lilv_port_get_range (plugin, port, &fallback, nullptr, nullptr);
                controls[i] = fallback != nullptr ? lilv_node_as_float (fallback) : 0.0f;
                lilv_node_free (fallback);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
                lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, inputClass) ? controlIn.sequence() : controlOut.sequence());
        }

        for (auto* node : { audioClass, controlClass, atomClass, inputClass })
            lilv_node_free (node);
        lilv_instance_activate (instance);
        return true;
    }

    // The plug-in's ports of one kind and direction, in index order.
    std::vector<uint32_t> ports (const char* kind, const char* direction) const
    {
        auto* kindClass = lilv_new_uri (world, kind);
        auto* directionClass = lilv_new_uri (world, direction);
        std::vector<uint32_t> found;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, kindClass) && lilv_port_is_a (plugin, port, directionClass))
                found.push_back (i);
        }
        lilv_node_free (kindClass);
        lilv_node_free (directionClass);
        return found;
    }

    // Sets the control input port with the given designation (lv2:freeWheeling, say).
    bool setDesignated (const char* designation, float value)
    {
        auto* designationNode = lilv_new_uri (world, designation);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        const auto* port = lilv_plugin_get_port_by_designation (plugin, inputClass, designationNode);
        const bool found = port != nullptr && lilv_port_is_a (plugin, port, controlClass);
        if (found)
            controls[lilv_port_get_index (plugin, port)] = value;
        for (auto* node : { designationNode, inputClass, controlClass })
            lilv_node_free (node);
        return found;
    }

    // Plays every channel of the input through both audio inputs, block by
    // block as the headless host does, into one buffer per audio output.
    std::vector<std::vector<float>> play (const std::vector<float>& input, size_t totalSamples)
    {
        const auto ins = ports (LV2_CORE__AudioPort, LV2_CORE__InputPort);
        const auto outs = ports (LV2_CORE__AudioPort, LV2_CORE__OutputPort);
        std::vector<std::vector<float>> output (outs.size(), std::vector<float> (totalSamples, 0.0f));
        for (size_t start = 0; start < totalSamples; start += blockSamples)
        {
            const auto n = std::min<size_t> (blockSamples, totalSamples - start);
            for (const auto port : ins)
                for (size_t i = 0; i < n; ++i)
                    audio[port][i] = start + i < input.size() ? input[start + i] : 0.0f;
            controlIn.clearAsInput (urid (LV2_ATOM__Sequence));
            controlOut.clearAsOutput (urid (LV2_ATOM__Chunk));
            lilv_instance_run (instance, (uint32_t) n);
            for (size_t c = 0; c < outs.size(); ++c)
                std::copy_n (audio[outs[c]].begin(), n, output[c].begin() + (std::ptrdiff_t) start);
        }
        return output;
    }

    // One block of silence; the values the plug-in told the host, by key.
    std::multimap<std::string, float> run()
    {
        controlIn.clearAsInput (urid (LV2_ATOM__Sequence));
        controlOut.clearAsOutput (urid (LV2_ATOM__Chunk));
        lilv_instance_run (instance, blockSamples);

        const LV2_URID objectType = urid (LV2_ATOM__Object), setType = urid (LV2_PATCH__Set);
        const LV2_URID propertyKey = urid (LV2_PATCH__property), valueKey = urid (LV2_PATCH__value);
        std::multimap<std::string, float> told;
        auto* sequence = controlOut.sequence();
        if (sequence->atom.type != urid (LV2_ATOM__Sequence))
            return told;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != objectType)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != setType)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, propertyKey, &property, valueKey, &value, 0);
            if (property == nullptr || value == nullptr || value->type != urid (LV2_ATOM__Float))
                continue;
            const auto uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            told.emplace (uri.substr (uri.find_last_of (':') + 1), reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }
        return told;
    }
};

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
