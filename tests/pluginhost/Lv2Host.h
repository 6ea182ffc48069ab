/*
 * Drives the plug-in through lilv for tests, in a fixed order: load finds the plug-in in its
 * bundle, and instantiate creates it with URID mapping, buffer-size options and bounded block
 * length. instantiateWith then connects each port by kind: audio and control ports to slots
 * indexed by port number, atom ports to one shared input or output sequence. It also activates the
 * instance. Only after that may setDesignated change controls and play or run process blocks. Both
 * of these clear the two sequences before each run. play collects audio outputs, and run decodes
 * patch:Set messages that the plug-in wrote.
 */
#pragma once

// A small LV2 host on lilv, as a DAW loads the plug-in: the world, the plug-in
// found in its bundle, and one instance with its ports connected (silence on
// the audio inputs, each control at its default, an atom sequence each way).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lv2check
{
// Gives each new URI the next id counting up from 1 and keeps the reverse table, so unmap(map(u))
// returns u. Id 0 is never issued and unmaps to an empty string.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        // Only a URI not seen before is inserted. The third distinct URI finds uris.size() at 2
        // and gets 3; a repeat returns its first id.
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    std::string unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string(); }

    // The C feature handed to the plug-in. Its handle is this object, which must stay at its
    // address while the plug-in can still call it.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

inline constexpr double rateHz = 48000.0;
inline constexpr uint32_t blockSamples = 512;
// 64 KiB for each atom buffer, which is also the sequence size offered to the plug-in.
inline constexpr size_t atomCapacityBytes = 1 << 16;

// An atom sequence buffer, aligned as atoms must be.
struct AtomBuffer
{
    // Stored as 64-bit words so that the sequence starts 8-byte aligned; 65536 / 8 gives 8192
    // words.
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacityBytes / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }

    // An empty input sequence.
    void clearAsInput (LV2_URID sequenceType)
    {
        sequence()->atom.type = sequenceType;
        // An empty sequence's atom size counts only the body header, so the plug-in finds no
        // events.
        sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence()->body.unit = 0;
        sequence()->body.pad = 0;
    }

    // Room for the plug-in to write into.
    void clearAsOutput (LV2_URID chunkType)
    {
        sequence()->atom.type = chunkType;
        // The size tells the plug-in how much room it has: the whole buffer after the atom header.
        // If the plug-in leaves the Chunk type in place, run reads nothing back.
        sequence()->atom.size = (uint32_t) (atomCapacityBytes - sizeof (LV2_Atom));
    }
};

// Destroys its instance before its world. The ports of the instance point into audio, controls and
// the two atom buffers, so these must stay in place while it runs.
struct Host
{
    UridMap urids;
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer controlIn, controlOut;

    // Deactivates before freeing, because instantiateWith activates every instance it creates.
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
        // The bundle is given as a file URI ending in a slash.
        auto* bundle = lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uriNode = lilv_new_uri (world, uri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        // False when the bundle holds no plug-in with that URI; instantiate needs a found plug-in.
        return plugin != nullptr;
    }

    // How the host gives its block lengths: as an atom:Int of 4 bytes (as
    // most hosts do), an atom:Int of 8 bytes (a size_t, as Audacity passes
    // them) or an atom:Long.
    enum class LengthForm { int32, int64AsInt, int64AsLong };

    // Holds each length both as 64 and as 32 bits, because the options point into these fields.
    // The struct must therefore outlive the instantiation that reads them.
    struct Lengths
    {
        LengthForm form = LengthForm::int32;
        int64_t maxBlock = blockSamples, minBlock = 1, nominalBlock = blockSamples, sequenceBytes = (int64_t) atomCapacityBytes;
        int32_t maxBlock32 = 0, minBlock32 = 0, nominalBlock32 = 0, sequenceBytes32 = 0;
    };

    // The options as a host with block lengths of that form passes them.
    std::vector<LV2_Options_Option> optionsFor (Lengths& lengths)
    {
        // The narrow copies are refilled from the wide ones on each call, so a caller sets only
        // the 64-bit fields.
        lengths.maxBlock32 = (int32_t) lengths.maxBlock;
        lengths.minBlock32 = (int32_t) lengths.minBlock;
        lengths.nominalBlock32 = (int32_t) lengths.nominalBlock;
        lengths.sequenceBytes32 = (int32_t) lengths.sequenceBytes;
        const bool wide = lengths.form != LengthForm::int32;
        const LV2_URID type = urid (lengths.form == LengthForm::int64AsLong ? LV2_ATOM__Long : LV2_ATOM__Int);
        const auto option = [&] (const char* key, int64_t& value64, int32_t& value32)
        {
            // Points at the wide or the narrow field according to the form. With int64AsInt the
            // type says Int while the size is 8.
            return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urid (key), wide ? (uint32_t) sizeof (int64_t) : (uint32_t) sizeof (int32_t),
                                        type, wide ? static_cast<const void*> (&value64) : static_cast<const void*> (&value32) };
        };
        // The all-zero entry at the end terminates the options array.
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
        // Features and options live on this frame, so they exist only for the instantiation
        // itself.
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        return instantiateWith (features);
    }

    bool instantiateWith (const LV2_Feature* const* features)
    {
        // When lilv refuses, the ports are left unconnected and instance stays null, which the
        // destructor checks.
        instance = lilv_plugin_instantiate (plugin, rateHz, features);
        if (instance == nullptr)
            return false;

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // Every port gets a block-sized audio buffer and a control slot, whatever its kind, so
        // both can be indexed by port number.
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
                // Only the default is asked for; a port without one starts at 0.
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
        // Looks only among input ports. A designated port that is not a control port leaves the
        // controls untouched and returns false.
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
        // Runs 512-sample blocks, with a shorter last one: 1200 samples run as 512, 512 and 176.
        for (size_t start = 0; start < totalSamples; start += blockSamples)
        {
            const auto n = std::min<size_t> (blockSamples, totalSamples - start);
            for (const auto port : ins)
                for (size_t i = 0; i < n; ++i)
                    audio[port][i] = start + i < input.size() ? input[start + i] : 0.0f;
            // Resets both sequences before each run: the input must read as empty and the output
            // must again offer its full room.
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
        // A plug-in that wrote no sequence left the Chunk type in place, so nothing is read.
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
            // Only Set objects that carry both a property and a Float value are kept.
            if (property == nullptr || value == nullptr || value->type != urid (LV2_ATOM__Float))
                continue;
            const auto uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            // Keyed by the part after the last colon of the property URI. A URI without a colon is
            // kept whole, since npos + 1 wraps to 0. Repeated keys are all kept.
            told.emplace (uri.substr (uri.find_last_of (':') + 1), reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }
        return told;
    }
};
}
