// Loads the plug-in through JUCE's hosting and checks what a DAW sees:
// its names, layouts, parameters, audio and state.

#include "processor/ParamIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
int failures = 0;

void check (bool condition, const juce::String& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

std::unique_ptr<juce::AudioPluginInstance> create (juce::AudioPluginFormat& format,
                                                   const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    check (instance != nullptr, "creating an instance: " + error);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

// The plug-in's libraries this process has mapped, read from /proc/self/maps:
// which copy of the plug-in a host actually loaded, whatever its search found.
juce::StringArray loadedPluginLibraries()
{
    juce::StringArray libraries;
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (const auto path = line.find ('/'); path != std::string::npos)
        {
            const juce::String file (line.substr (path));
            if (file.endsWith (".so") && file.fromLastOccurrenceOf ("/", false, false).contains ("Corvanta Saffrel"))
                libraries.addIfNotAlreadyThere (file);
        }
    return libraries;
}

void checkLoadedFrom (const juce::File& bundle)
{
    const auto libraries = loadedPluginLibraries();
    bool inBundle = ! libraries.isEmpty();
    for (const auto& library : libraries)
        inBundle = inBundle && juce::File (library).isAChildOf (bundle);
    const auto loaded = libraries.isEmpty() ? juce::String ("none") : libraries.joinIntoString (", ");
    check (inBundle, "the plug-in's library is loaded from " + bundle.getFullPathName() + " alone (loaded: " + loaded + ")");
    std::cout << "loaded: " << loaded << std::endl;
}

// JUCE's LV2 wrapper publishes the default layout only; VST3 negotiates all three.
void checkLayoutsAndAudio (juce::AudioPluginInstance& plugin, bool fixedLayout)
{
    struct Layout { int ins, outs; bool supported; };
    for (auto layout : { Layout { 2, 2, true }, Layout { 1, 2, ! fixedLayout }, Layout { 1, 1, ! fixedLayout }, Layout { 2, 1, false } })
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.ins));
        buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.outs));
        const bool accepted = plugin.setBusesLayout (buses);
        const juce::String name = juce::String (layout.ins) + "x" + juce::String (layout.outs);
        check (accepted == layout.supported, "layout " + name + " accepted: " + juce::String ((int) accepted));
        if (! accepted)
            continue;

        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (juce::jmax (layout.ins, layout.outs), 512);
        juce::MidiBuffer midi;
        double energy = 0.0;
        bool finite = true;
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, c < layout.ins ? 0.3f * std::sin (0.05f * (float) (block * 512 + i)) : 0.0f);
            plugin.processBlock (buffer, midi);
            for (int c = 0; c < layout.outs; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float s = buffer.getSample (c, i);
                    finite = finite && std::isfinite (s);
                    energy += (double) s * s;
                }
        }
        plugin.releaseResources();
        check (finite, "finite output in layout " + name);
        check (energy > 0.0, "audible output in layout " + name);
    }
}

void checkParameters (juce::AudioPluginInstance& plugin)
{
    // The wrappers may add their own bypass and program parameters after ours.
    const auto& parameters = plugin.getParameters();
    check (parameters.size() >= 45 && parameters.size() <= 47, "45 parameters of ours, found " + juce::String (parameters.size()));
    for (const auto& info : parameterInfos)
    {
        const juce::String name (info.key.data(), info.key.size());
        bool found = false;
        if (auto* p = findParameter (plugin, name))
        {
            found = true;
            check (std::abs (p->getDefaultValue() - info.defaultValue) < 1.0e-5f,
                   "default of " + name + ": " + juce::String (p->getDefaultValue()));
            check (std::abs (p->getValue() - info.defaultValue) < 1.0e-5f,
                   "value of " + name + ": " + juce::String (p->getValue()));
        }
        check (found, "parameter " + name);
    }
}

// Twenty blocks of a sine into both channels; the output of both, one after the other.
std::vector<float> renderSine (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (block * 512 + i)));
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
    }
    return out;
}

// A rate that no filter can run at, passed through the format's own layer: the
// output stays finite and silent, and the next valid preparation sounds as always.
void checkUnusableRates (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    // A preparation carries something of the one before into the spring's lines:
    // the reference is prepared at the rate that an unusable one stands for first.
    auto reference = create (format, description);
    if (reference == nullptr)
        return;
    reference->prepareToPlay (44100.0, 512);
    reference->prepareToPlay (48000.0, 512);
    const auto expected = renderSine (*reference);
    reference->releaseResources();
    check (std::any_of (expected.begin(), expected.end(), [] (float x) { return x != 0.0f; }), "audible output at 48000 Hz");

    for (double rate : { 0.0, std::numeric_limits<double>::quiet_NaN(), -48000.0, std::numeric_limits<double>::infinity() })
    {
        const auto name = "at the rate " + juce::String (rate);
        auto plugin = create (format, description);
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (rate, 512);
        const auto out = renderSine (*plugin);
        check (std::all_of (out.begin(), out.end(), [] (float x) { return x == 0.0f; }), "silence " + name);
        plugin->releaseResources();

        plugin->prepareToPlay (48000.0, 512);
        check (renderSine (*plugin) == expected, "48000 Hz after preparing " + name + " sounds as always");
        plugin->releaseResources();
    }
}

// Block `block` of a sine whose phase differs between the channels, so that a
// stereo response shows on both.
void fillStereoSine (juce::AudioBuffer<float>& buffer, int block)
{
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (block * n + i) + (float) c));
}

// Rendering offline (VST3's offline processing, LV2's free-wheeling port), a
// cabinet change that the host makes between two blocks is heard from the first
// frame of the next one, and the same render repeats to the bit.
void checkOfflineCabinetChange (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    constexpr double rateHz = 48000.0;
    constexpr int blockSamples = 512;
    constexpr int changeBlock = 188;   // frame 96256, 2.005 s
    constexpr int numBlocks = 470;     // about 5 s

    const auto renderOffline = [&] (bool withChange) -> std::vector<float>
    {
        auto plugin = create (format, description);
        if (plugin == nullptr)
            return {};
        auto* cabinet = findParameter (*plugin, "cabType1");
        check (cabinet != nullptr, "cabType1 found for the offline render");
        if (cabinet == nullptr)
            return {};

        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rateHz, blockSamples);
        juce::AudioBuffer<float> buffer (2, blockSamples);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int block = 0; block < numBlocks; ++block)
        {
            if (withChange && block == changeBlock)
                cabinet->setValue (1.0f);
            fillStereoSine (buffer, block);
            plugin->processBlock (buffer, midi);
            // Interleaved, so that a frame's index is its position over 2.
            for (int i = 0; i < blockSamples; ++i)
                for (int c = 0; c < 2; ++c)
                    out.push_back (buffer.getSample (c, i));
        }
        plugin->releaseResources();
        return out;
    };

    const auto unchanged = renderOffline (false);
    const std::vector<std::vector<float>> changed { renderOffline (true), renderOffline (true), renderOffline (true) };
    if (unchanged.empty() || changed[0].size() != unchanged.size())
        return check (false, "offline renders made");

    const auto mismatch = std::mismatch (unchanged.begin(), unchanged.end(), changed[0].begin());
    const int changeFrame = changeBlock * blockSamples;
    const int heardFrame = mismatch.first == unchanged.end() ? -1 : (int) (mismatch.first - unchanged.begin()) / 2;
    std::cout << "offline: cabType1 changed at frame " << changeFrame << ", first heard at frame " << heardFrame
              << " (" << juce::String ((heardFrame - changeFrame) * 1000.0 / rateHz, 1) << " ms later)" << std::endl;
    check (heardFrame >= changeFrame && heardFrame < changeFrame + blockSamples,
           "the offline change is heard within the block it was made for");

    float largestDifference = 0.0f;
    for (size_t r = 1; r < changed.size(); ++r)
        for (size_t i = 0; i < unchanged.size(); ++i)
            largestDifference = std::max (largestDifference, std::abs (changed[r][i] - changed[0][i]));
    std::cout << "offline: largest difference between three renders: " << largestDifference << std::endl;
    check (changed[1] == changed[0] && changed[2] == changed[0], "three offline renders are bit-identical");
}

// In real time the same change is left to the plug-in's 50 ms timer, and the
// blocks never wait for it: rendered beside an unchanged instance while the
// message loop runs, the change is heard within a generous deadline.
void checkRealTimeCabinetChange (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    constexpr int blockSamples = 512;
    auto changed = create (format, description);
    auto unchanged = create (format, description);
    if (changed == nullptr || unchanged == nullptr)
        return;
    auto* cabinet = findParameter (*changed, "cabType1");
    check (cabinet != nullptr, "cabType1 found for the real-time render");
    if (cabinet == nullptr)
        return;

    for (auto* plugin : { changed.get(), unchanged.get() })
        plugin->prepareToPlay (48000.0, blockSamples);
    juce::AudioBuffer<float> a (2, blockSamples), b (2, blockSamples);
    juce::MidiBuffer midi;
    const auto renderBoth = [&] (int block)
    {
        fillStereoSine (a, block);
        fillStereoSine (b, block);
        changed->processBlock (a, midi);
        unchanged->processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + blockSamples, b.getReadPointer (c)))
                return true;
        return false;
    };

    int block = 0;
    for (; block < 20; ++block)
        renderBoth (block);
    cabinet->setValue (1.0f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool heard = false;
    while (! heard && juce::Time::getMillisecondCounterHiRes() - start < 20000.0)
    {
        heard = renderBoth (block++);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    std::cout << "real time: cabType1 change heard after " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start)
              << " ms of wall time" << std::endl;
    check (heard, "in real time the cabinet change is heard once the timer has run");
    changed->releaseResources();
    unchanged->releaseResources();
}

void checkStateRoundTrip (juce::AudioPluginFormat& format, const juce::PluginDescription& description, bool checkHostValue)
{
    auto first = create (format, description);
    auto second = create (format, description);
    if (first == nullptr || second == nullptr)
        return;

    auto* gain = findParameter (*first, "ampGain");
    auto* restored = findParameter (*second, "ampGain");
    check (gain != nullptr && restored != nullptr, "ampGain found for the state round trip");
    if (gain == nullptr || restored == nullptr)
        return;
    gain->setValueNotifyingHost (0.75f);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    check (state.getSize() > 0, "state is not empty");

    second->setStateInformation (state.getData(), (int) state.getSize());

    // LV2 hosts learn parameter values from the plug-in's output during a block,
    // delivered on the message thread.
    second->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        second->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    second->releaseResources();
    // The restored instance saves the same state again.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    check (again == state, "the restored instance saves the same state");

    // JUCE's LV2 host does not read parameter values back after a state restore.
    if (! checkHostValue)
        return;
    check (std::abs (restored->getValue() - 0.75f) < 1.0e-4f,
           "state round trip of ampGain: " + juce::String (restored->getValue()));
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 3)
    {
        std::cerr << "usage: saffrel-plugin-check vst3 BUNDLE | lv2 BUNDLE_DIR URI" << std::endl;
        return 2;
    }

    const juce::String kind (argv[1]);
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier (argv[2]);
    auto bundle = juce::File (identifier);

    if (kind == "vst3")
    {
        // The build knows the library's folder inside the bundle; hosts load the bundle.
        while (bundle.exists() && ! bundle.hasFileExtension ("vst3") && bundle != bundle.getParentDirectory())
            bundle = bundle.getParentDirectory();
        identifier = bundle.getFullPathName();
        format = std::make_unique<juce::VST3PluginFormat>();
    }
    else
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        // lilv searches folders that hold bundles, not a bundle itself.
        format->searchPathsForPlugins (juce::FileSearchPath (juce::File (identifier).getParentDirectory().getFullPathName()), false, false);
        identifier = argc > 3 ? argv[3] : "";
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    check (found.size() == 1, "one plug-in in " + identifier + ", found " + juce::String (found.size()));
    if (found.isEmpty())
        return 1;

    const auto& description = *found[0];
    check (description.name == "Corvanta Saffrel", "name: " + description.name);
    check (description.manufacturerName == "Orvane", "manufacturer: " + description.manufacturerName);
    check (! description.isInstrument, "an effect, not an instrument");

    if (auto plugin = create (*format, description))
    {
        checkLoadedFrom (bundle);
        checkParameters (*plugin);
        checkLayoutsAndAudio (*plugin, kind == "lv2");
    }
    checkStateRoundTrip (*format, description, kind != "lv2");
    checkUnusableRates (*format, description);
    checkOfflineCabinetChange (*format, description);
    checkRealTimeCabinetChange (*format, description);

    std::cout << (failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
