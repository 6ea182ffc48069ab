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
#include <map>
#include <string>
#include <vector>

namespace lv2check
{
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

inline constexpr double rateHz = 48000.0;
inline constexpr uint32_t blockSamples = 512;
inline constexpr size_t atomCapacityBytes = 1 << 16;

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

    bool instantiate()
    {
        static int32_t maxBlock = blockSamples, minBlock = 1, sequenceBytes = (int32_t) atomCapacityBytes;
        const LV2_URID intType = urid (LV2_ATOM__Int);
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceBytes },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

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
}
