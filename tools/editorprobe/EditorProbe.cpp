// saffrel-editorprobe: how long a plug-in's window takes to open the first time
// in a process, and what memory the process holds before, while and after it is
// open. Ours (a VST3 bundle) and others (LV2 URIs, VST3 bundles) are measured
// alike, each in a fresh process, with JUCE's own hosting:
//
//   saffrel-editorprobe once vst3|lv2 PLUGIN [SHOT.png]
//   saffrel-editorprobe rounds N NAME=vst3:PLUGIN NAME=lv2:PLUGIN ...
//
// "once" measures one opening in this process; "rounds" runs "once" for each
// plug-in in turn, N rounds, and prints the medians and their ratios to the
// last plug-in named. Run on a virtual display (tests/run-with-display.sh) with
// a home folder of its own, so that no installed copy is found first.
//
// The window counts as painted when the screen shows, in the window's area, what
// it will go on showing: the area is read from the screen every few
// milliseconds, and the time taken is the first reading of the picture that
// then stays unchanged for half a second (and is not all one colour). The same
// reading serves a window of ours and a foreign one, which may paint in stages.

#include "tests/SameImageBytes.h"
#include "tests/pluginhost/ScreenDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int pollIntervalMs = 5;
constexpr double settleMs = 500.0;
constexpr double patienceMs = 60000.0;
constexpr int closedWaitMs = 1000;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Resident memory of this process in MB, from the kernel's account: all of it,
// or one part ("RssAnon:" the process's own, "RssFile:" pages of mapped files).
double residentMb (const char* field = "VmRSS:")
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue() / 1024.0;
    return -1.0;
}

bool allOneColour (const juce::Image& image)
{
    if (! image.isValid())
        return true;
    const auto first = image.getPixelAt (0, 0);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y) != first)
                return false;
    return true;
}

std::unique_ptr<juce::AudioPluginFormat> formatFor (const juce::String& kind)
{
    if (kind == "vst3")
        return std::make_unique<juce::VST3PluginFormat>();
    if (kind == "lv2")
        return std::make_unique<juce::LV2PluginFormat>();
    return {};
}

int fail (const juce::String& why)
{
    std::cerr << "editorprobe: " << why << std::endl;
    return 1;
}

// One opening, from this fresh process: instance, editor, window, close.
int measureOnce (const juce::String& kind, const juce::String& plugin, const juce::File& shotFile)
{
    const auto start = nowMs();
    juce::ScopedJuceInitialiser_GUI gui;
    ScreenDriver screen;
    if (! screen.isOpen())
        return fail ("no X display with the XTest extension");

    const auto rssStart = residentMb();
    auto format = formatFor (kind);
    if (format == nullptr)
        return fail ("unknown kind " + kind);

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, plugin);
    if (found.isEmpty())
        return fail ("no plug-in in " + plugin);

    juce::String error;
    auto instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (instance == nullptr)
        return fail ("cannot load " + plugin + ": " + error);
    instance->prepareToPlay (48000.0, 512);
    const auto instanceAt = nowMs();
    const auto rssInstance = residentMb();
    const auto rssInstanceAnon = residentMb ("RssAnon:");

    // As a host does: it asks whether there is a window, then makes it.
    if (! instance->hasEditor())
        return fail (plugin + " has no editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
        return fail (plugin + " gives no editor");
    const auto editorAt = nowMs();

    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    juce::Image last;
    double lastChangedAt = nowMs();
    double paintedAt = -1.0;
    while (nowMs() - editorAt < patienceMs)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (pollIntervalMs);
        const auto shot = screen.grab (editor->getScreenBounds());
        const auto at = nowMs();
        if (! sameImageBytes (shot, last))
        {
            last = shot;
            lastChangedAt = at;
        }
        else if (at - lastChangedAt >= settleMs && ! allOneColour (last))
        {
            paintedAt = lastChangedAt;
            break;
        }
    }
    if (paintedAt < 0.0)
        return fail ("the window of " + plugin + " did not settle within a minute");
    const auto rssOpen = residentMb();
    if (shotFile != juce::File())
    {
        shotFile.deleteFile();
        juce::FileOutputStream out (shotFile);
        juce::PNGImageFormat().writeImageToStream (last, out);
    }

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (closedWaitMs);
    const auto rssClosed = residentMb();
    // What of it the allocator keeps as free memory of its own.
    malloc_trim (0);
    const auto rssTrimmed = residentMb();
    const auto rssTrimmedAnon = residentMb ("RssAnon:");

    std::cout << "instance_ms " << (instanceAt - start) << " editor_ms " << (editorAt - instanceAt)
              << " painted_ms " << (paintedAt - editorAt) << " opening_ms " << (paintedAt - start)
              << " rss_start_mb " << rssStart << " rss_instance_mb " << rssInstance << " anon_instance_mb " << rssInstanceAnon << " rss_open_mb " << rssOpen
              << " rss_closed_mb " << rssClosed << " rss_trimmed_mb " << rssTrimmed << " anon_trimmed_mb " << rssTrimmedAnon << " size " << last.getWidth() << "x" << last.getHeight() << std::endl;
    instance->releaseResources();
    return 0;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Fresh processes, the plug-ins in turn, so that drift on a shared machine
// falls on all of them alike.
int measureRounds (int rounds, const juce::StringArray& specs)
{
    struct Subject
    {
        juce::String name, kind, plugin;
        std::map<juce::String, std::vector<double>> figures;
    };
    std::vector<Subject> subjects;
    for (const auto& spec : specs)
    {
        const auto name = spec.upToFirstOccurrenceOf ("=", false, false);
        const auto rest = spec.fromFirstOccurrenceOf ("=", false, false);
        subjects.push_back ({ name, rest.upToFirstOccurrenceOf (":", false, false), rest.fromFirstOccurrenceOf (":", false, false), {} });
        if (name.isEmpty() || subjects.back().plugin.isEmpty())
            return fail ("a plug-in is NAME=vst3:PATH or NAME=lv2:URI, not " + spec);
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::StringArray keys { "instance_ms", "editor_ms", "painted_ms", "opening_ms",
                                   "rss_start_mb", "rss_instance_mb", "anon_instance_mb", "rss_open_mb", "rss_closed_mb", "rss_trimmed_mb", "anon_trimmed_mb" };
    for (int round = 1; round <= rounds; ++round)
    {
        for (auto& subject : subjects)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { self, "once", subject.kind, subject.plugin }))
                return fail ("cannot start " + self);
            const auto output = child.readAllProcessOutput();
            const auto figures = output.fromLastOccurrenceOf ("instance_ms", true, false).trim();
            std::cout << "round " << round << " " << subject.name << ": " << (figures.isEmpty() ? output.trim() : figures) << std::endl;
            const auto words = juce::StringArray::fromTokens (figures, " \n", "");
            for (int i = 0; i + 1 < words.size(); ++i)
                if (keys.contains (words[i]))
                    subject.figures[words[i]].push_back (words[i + 1].getDoubleValue());
        }
    }

    const auto& reference = subjects.back();
    std::cout << "\nmedians of " << rounds << " rounds (ratio to " << reference.name << ")" << std::endl;
    for (const auto& key : keys)
    {
        std::cout << "  " << key.paddedRight (' ', 16);
        for (const auto& subject : subjects)
        {
            const auto it = subject.figures.find (key);
            const auto value = it == subject.figures.end() ? 0.0 : median (it->second);
            const auto ref = reference.figures.count (key) != 0 ? median (reference.figures.at (key)) : 0.0;
            std::cout << "  " << subject.name << " " << juce::String (value, 1);
            if (&subject != &reference && ref > 0.0)
                std::cout << " (" << juce::String (value / ref, 2) << "x)";
        }
        std::cout << std::endl;
    }
    return 0;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.size() >= 3 && args[0] == "once")
        return measureOnce (args[1], args[2], args.size() > 3 ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args[3])) : juce::File());
    if (args.size() >= 3 && args[0] == "rounds" && args[1].getIntValue() > 0)
        return measureRounds (args[1].getIntValue(), juce::StringArray (args.begin() + 2, args.size() - 2));

    std::cerr << "usage: saffrel-editorprobe once vst3|lv2 PLUGIN [SHOT.png]\n"
                 "       saffrel-editorprobe rounds N NAME=vst3:PLUGIN NAME=lv2:PLUGIN ...\n";
    return 2;
}
