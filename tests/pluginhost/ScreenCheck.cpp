// Opens the real window on an X display, as a user would see it: the
// Standalone program's, or the VST3 editor inside a host made with JUCE's own
// hosting. It checks that the window shows what the headless snapshot of the
// same settings shows, drags the gain knob, opens the first cabinet menu and
// picks an item, saves the first preset of a fresh home folder through "Save
// Preset As...", and writes screenshots of each step. In the VST3 host it also
// listens as the host does: opening the window tells it one value, the mixing
// slider's, on the thread that opens it; a knob dragged on the screen reaches it
// as one gesture (begin, values, end), and so does a pick from the input channel
// menu, whose value the host then shows; and the host is answered while the preset
// and response menus are open. The checked program runs with HOME set to a fresh
// temporary folder.
//
// "vst3-embedded" embeds the VST3 editor as a GTK host does, in an X window of a
// host that has nothing of JUCE (X11EmbeddingHost), opens and closes it many
// times with the host destroying its window first, and checks that no X error
// of the plug-in's ever reaches the host's X error handler.
//
// usage: saffrel-screen-check standalone PROGRAM REFERENCE.png OUTDIR
//        saffrel-screen-check vst3 BUNDLE REFERENCE.png OUTDIR
//        saffrel-screen-check vst3-embedded BUNDLE CYCLES

#include "tests/WavTestFiles.h"
#include "tests/pluginhost/PacedSoundDevice.h"
#include "tests/pluginhost/ScreenDriver.h"
#include "tests/pluginhost/X11EmbeddingHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int editorWidth = 650;
constexpr int editorHeight = 500;
// Where the controls sit in the window.
const juce::Point<int> gainKnobCentre { 133, 110 };
const juce::Point<int> cabinetMenuCentre { 32 + 31 + 103, 160 + 9 };
const juce::Rectangle<int> gainKnobArea { 109, 85, 48, 50 };
const juce::Rectangle<int> cabinetMenuArea { 63, 160, 207, 18 };
const juce::Point<int> masterKnobCentre { 369, 110 };
const juce::Rectangle<int> fileButtonArea { 140, 6, 27, 18 };
const juce::Rectangle<int> presetMenuArea { 172, 5, 138, 20 };
const juce::Rectangle<int> irMenuArea { 185, 474, 290, 21 };
const juce::Point<int> irLoadButtonCentre { 151, 485 };
// The input channel menu in the header; its pop-up rows are as high as the box.
const juce::Rectangle<int> inputMenuArea { 2, 8, 54, 15 };
constexpr int inputMenuRowPx = 15;
// The browsers (both laid out alike): the list, the file-name box, and SAVE or LOAD.
const juce::Rectangle<int> browserListArea { 70, 137, 510, 226 };
const juce::Point<int> browserNameBoxCentre { 350, 385 };
const juce::Point<int> browserOkCentre { 421, 422 };
// A pop-up menu's rows below its label (the window's look and feel: 22 pixels
// a row inside a 2 pixel border).
constexpr int popupBorderPx = 2;
constexpr int popupRowPx = 22;
// The longest any step waits for what it did to show: a window, a repaint, a
// menu, a file, a host notification. Each wait ends as soon as its event comes,
// so only a failing step takes this long; it leaves room for the instrumented
// build on a machine whose every core is busy.
constexpr int patienceMs = 120000;
// A save flushes its file to the disk on the window's own thread before it
// takes the old one's place, and a disk busy with other programs' writes can
// hold that flush, and the window with it, far longer than a repaint.
constexpr int savePatienceMs = 600000;
// A host call made while a menu is open is answered at once; one held up until
// the menu closes comes only after the rescue click that closes it, which a
// busy machine's scheduling delays do not come near.
constexpr int rescueAfterMs = 30000;
constexpr double hostAnswerLimitMs = 5000.0;
// Where the pointer rests between steps: on the cabinet, clear of every control.
const juce::Point<int> restingPoint { editorWidth / 2, editorHeight - 120 };
// The OK button of the browsers, drawn faded until their check enables it.
const juce::Rectangle<int> browserOkArea { 367, 407, 108, 30 };

int failures = 0;

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "ok: " : "FAILED: ") << what << std::endl;
    if (! condition)
        ++failures;
}

void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool close (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The share of the reference's pixels that `shot` shows at `offset`.
double matchingShare (const juce::Image& shot, const juce::Image& reference, juce::Point<int> offset, int step = 1)
{
    int same = 0, total = 0;
    for (int y = 0; y < reference.getHeight(); y += step)
        for (int x = 0; x < reference.getWidth(); x += step)
        {
            ++total;
            if (close (shot.getPixelAt (x + offset.x, y + offset.y), reference.getPixelAt (x, y), 24))
                ++same;
        }
    return total > 0 ? (double) same / total : 0.0;
}

// Where in `shot` the editor lies: the offset that matches the reference best.
juce::Point<int> locateEditor (const juce::Image& shot, const juce::Image& reference)
{
    juce::Point<int> best;
    double bestShare = -1.0;
    for (int dy = 0; dy <= shot.getHeight() - editorHeight; ++dy)
        for (int dx = 0; dx <= shot.getWidth() - editorWidth; ++dx)
            if (const auto share = matchingShare (shot, reference, { dx, dy }, 25); share > bestShare)
            {
                bestShare = share;
                best = { dx, dy };
            }
    return best;
}

bool save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::PNGImageFormat png;
    const bool written = stream != nullptr && png.writeImageToStream (image, *stream);
    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return written;
}

bool differs (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! close (a.getPixelAt (x, y), b.getPixelAt (x, y), 8))
                return true;
    return false;
}

// Runs the message loop until `done` holds, for up to timeoutMs; says whether it held.
bool waitUntil (int timeoutMs, const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        runFor (100);
    }
    return true;
}

// Waits for a window of that name to show.
juce::Rectangle<int> waitForWindow (ScreenDriver& screen, const juce::String& name, int timeoutMs)
{
    juce::Rectangle<int> found;
    waitUntil (timeoutMs, [&] { return ! (found = screen.findWindow (name)).isEmpty(); });
    return found;
}

// A window repaints when its own message loop gets to it, which on a loaded
// machine (or under the sanitizers) can take well over the usual few hundred
// milliseconds: grab until the picture shows what was done.
juce::Image grabWhen (ScreenDriver& screen, juce::Rectangle<int> area, const std::function<bool (const juce::Image&)>& shows)
{
    runFor (200);
    juce::Image shot;
    waitUntil (patienceMs, [&] { return shows (shot = screen.grab (area)); });
    return shot;
}

// Clicks a row of a pop-up menu that has been seen open. JUCE's pop-up takes
// no release within 250 ms of making its window, and on a loaded machine the
// first paint can show well inside that time after the opening click was
// handled late: a user's hand is never that quick, so wait past it first.
void clickOpenMenuRow (ScreenDriver& screen, juce::Point<int> row)
{
    constexpr int menuIgnoresReleasesMs = 250;
    runFor (menuIgnoresReleasesMs + 150);
    screen.click (row);
}

// The same once something has closed, with the pointer moving on over `rest`
// and then a pixel to and fro there, as a user's does: JUCE 7.0.5's X11 loop can
// keep a closed pop-up's or browser's expose event in Xlib's queue until
// another event comes, and the window shows its pixels until then. A single
// move can come before the close on a busy machine.
juce::Image grabWhenClosed (ScreenDriver& screen, juce::Rectangle<int> area, juce::Point<int> rest,
                            const std::function<bool (const juce::Image&)>& shows)
{
    screen.moveTo (rest);
    runFor (200);
    juce::Image shot;
    int moves = 0;
    waitUntil (patienceMs, [&]
    {
        if (shows (shot = screen.grab (area)))
            return true;
        screen.moveTo (rest + juce::Point<int> (++moves % 2, 0));
        return false;
    });
    return shot;
}

// The user's part, the same for both windows. `parameter` reads a host
// parameter when the window's processor is at hand, and is null otherwise.
// Returns where the editor lies on the screen.
juce::Rectangle<int> useTheWindow (ScreenDriver& screen, juce::Rectangle<int> window, const juce::Image& reference,
                                   const juce::File& outDir, const juce::String& prefix, const std::function<float (const juce::String&)>& parameter)
{
    // A window is mapped before its first paint: wait for the editor to show.
    juce::Image shot, before;
    juce::Rectangle<int> editor;
    double share = 0.0;
    waitUntil (patienceMs, [&]
    {
        shot = screen.grab (window);
        editor = juce::Rectangle<int> (editorWidth, editorHeight) + window.getPosition() + locateEditor (shot, reference);
        before = screen.grab (editor);
        share = matchingShare (before, reference, {});
        return share > 0.9;
    });
    save (shot, outDir.getChildFile (prefix + "-window.png"));
    save (before, outDir.getChildFile (prefix + "-editor.png"));
    check (share > 0.9, "the window shows the editor as the snapshot does (" + juce::String (share * 100.0, 1) + "% of the pixels)");

    const float gainBefore = parameter != nullptr ? parameter ("ampGain") : 0.0f;
    screen.drag (editor.getPosition() + gainKnobCentre, editor.getPosition() + gainKnobCentre + juce::Point<int> (0, -80));
    const auto turned = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, gainKnobArea); });
    save (turned, outDir.getChildFile (prefix + "-knob-turned.png"));
    check (differs (before, turned, gainKnobArea), "dragging the gain knob upwards turns it");
    if (parameter != nullptr)
        check (parameter ("ampGain") > gainBefore + 0.2f,
               "the host sees the gain rise from " + juce::String (gainBefore) + " to " + juce::String (parameter ("ampGain")));

    const float cabinetBefore = parameter != nullptr ? parameter ("cabType1") : 0.0f;
    screen.click (editor.getPosition() + cabinetMenuCentre);
    const auto belowMenu = juce::Rectangle<int> (cabinetMenuArea.getX(), cabinetMenuArea.getBottom() + 2, cabinetMenuArea.getWidth(), 60);
    const auto opened = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (turned, shot, belowMenu); });
    save (screen.grab (screen.screenBounds()), outDir.getChildFile (prefix + "-menu-open.png"));
    check (differs (turned, opened, belowMenu), "clicking the cabinet menu opens its pop-up below it");

    // The pop-up lists the five cabinets below the box; 60 pixels down lies well inside it.
    clickOpenMenuRow (screen, editor.getPosition() + juce::Point<int> (cabinetMenuCentre.x, cabinetMenuArea.getBottom() + 60));
    // Shown once the box names another cabinet and the pop-up has gone.
    const auto picked = grabWhenClosed (screen, editor, editor.getPosition() + restingPoint, [&] (const juce::Image& shot) {
        return differs (turned, shot, cabinetMenuArea) && ! differs (turned, shot, belowMenu);
    });
    save (picked, outDir.getChildFile (prefix + "-menu-picked.png"));
    check (differs (turned, picked, cabinetMenuArea), "picking an item shows another cabinet in the box");
    if (parameter != nullptr)
        check (parameter ("cabType1") != cabinetBefore,
               "the host sees the cabinet change from " + juce::String (cabinetBefore) + " to " + juce::String (parameter ("cabType1")));
    return editor;
}

juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Documents").getChildFile ("Orvane").getChildFile ("Presets").getChildFile ("CorvantaSaffrel");
}

// The centre of row `row` (from 0) of the pop-up that opens below `label`.
juce::Point<int> popupRow (juce::Rectangle<int> label, int row)
{
    return { label.getX() + juce::jmin (label.getWidth() / 2, 20), label.getBottom() + popupBorderPx + popupRowPx * row + popupRowPx / 2 };
}

// The area a pop-up covers below its label.
juce::Rectangle<int> belowLabel (juce::Rectangle<int> label, int rows)
{
    return { label.getX(), label.getBottom() + popupBorderPx, label.getWidth(), popupRowPx * rows };
}

// Types a name into an open browser's name box and waits for the browser's
// periodic check to enable its OK button (SAVE or LOAD), which it shows by
// drawing the button unfaded.
void typeTheName (ScreenDriver& screen, juce::Rectangle<int> editor, const juce::String& name)
{
    const auto faded = screen.grab (editor);
    screen.click (editor.getPosition() + browserNameBoxCentre);
    screen.type (name);
    const auto enabled = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (faded, shot, browserOkArea); });
    check (differs (faded, enabled, browserOkArea), "typing " + name + " enables the browser's OK button");
}

// On an empty home folder, the first "Save Preset As..." opens in the preset
// folder and saves the preset there.
void saveTheFirstPreset (ScreenDriver& screen, juce::Rectangle<int> editor, const juce::File& outDir, const juce::String& prefix,
                         const juce::String& name)
{
    check (! presetFolder().exists(), "no preset folder before the first save: " + presetFolder().getFullPathName());
    const auto at = editor.getPosition();
    const auto before = screen.grab (editor);
    screen.click (at + fileButtonArea.getCentre());
    const auto fileMenuRows = belowLabel (fileButtonArea, 2).withWidth (60);
    grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, fileMenuRows); });
    clickOpenMenuRow (screen, at + popupRow (fileButtonArea, 1));
    screen.moveTo (at + browserNameBoxCentre);
    const auto shown = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, browserListArea); });
    save (shown, outDir.getChildFile (prefix + "-save-browser.png"));
    check (differs (before, shown, browserListArea), "\"Save Preset As...\" opens the save browser");

    typeTheName (screen, editor, name);
    save (screen.grab (editor), outDir.getChildFile (prefix + "-save-browser-named.png"));
    screen.click (at + browserOkCentre);
    const auto saved = presetFolder().getChildFile (name + ".csp");
    const bool written = waitUntil (savePatienceMs, [&] { return saved.existsAsFile(); });
    juce::StringArray found;
    if (! written)
        for (const auto& f : presetFolder().getParentDirectory().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true))
            found.add (f.getFullPathName());
    check (written, "SAVE writes " + saved.getFullPathName() + (written ? juce::String() : " (the documents folder holds: " + found.joinIntoString (", ") + ")"));
    const auto closed = grabWhenClosed (screen, editor, at + restingPoint,
                                        [&] (const juce::Image& shot) { return ! differs (before, shot, browserListArea); });
    save (closed, outDir.getChildFile (prefix + "-save-browser-closed.png"));
    check (! differs (before, closed, browserListArea), "the save browser closes after saving");
}

// What a host call made while a menu was open found.
struct HostCall
{
    double lateMs = -1.0;
    bool menuWasOpen = false;
};

// Clicks a folder menu's label and, 500 ms later, makes a host call from the
// host's message thread through `call`, noting how late it was answered and
// whether the menu was open then. A menu that ran a nested loop would hold
// this thread inside the click until the menu closed: a second connection to
// the display then closes it after rescueAfterMs (a click into the window beside the
// menu), so that the check fails instead of hanging.
HostCall callWhileTheMenuIsOpen (ScreenDriver& screen, juce::Rectangle<int> editor, juce::Rectangle<int> label, int rows,
                                 const std::function<void()>& call, const juce::File& screenshot)
{
    constexpr int delayMs = 500;
    const auto area = belowLabel (label, rows) + editor.getPosition();
    const auto closed = screen.grab (area);

    struct Shared
    {
        HostCall result;
        std::atomic<bool> answered { false };
    };
    auto shared = std::make_shared<Shared>();
    std::thread rescue ([shared, corner = editor.getPosition() + juce::Point<int> (editorWidth - 40, editorHeight / 2)]
    {
        for (int waited = 0; waited < rescueAfterMs && ! shared->answered; waited += 50)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (! shared->answered)
        {
            ScreenDriver other;
            if (other.isOpen())
                other.click (corner);
        }
    });

    const auto due = juce::Time::getMillisecondCounterHiRes() + delayMs;
    juce::Timer::callAfterDelay (delayMs, [shared, due, call, area, closed, &screen]
    {
        // The timer counts whole milliseconds: a call a little early is on time.
        shared->result.lateMs = juce::jmax (0.0, juce::Time::getMillisecondCounterHiRes() - due);
        call();
        shared->result.menuWasOpen = differs (closed, screen.grab (area), { closed.getWidth(), closed.getHeight() });
        shared->answered = true;
    });
    screen.click (editor.getPosition() + label.getCentre());
    waitUntil (patienceMs, [&] { return shared->answered.load(); });
    rescue.join();
    const auto whole = screen.screenBounds();
    save (grabWhen (screen, whole, [&] (const juce::Image& shot) { return differs (closed, shot.getClippedImage (area), { area.getWidth(), area.getHeight() }); }),
          screenshot);
    return shared->result;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

// Whether the plug-in's state, as the host keeps it, names `text`: the VST3
// host wraps the component's own state (the plug-in's chunk) in base64.
bool stateNames (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock chunk;
    if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
        return false;
    const std::string wanted = text.toStdString();
    const auto* begin = static_cast<const char*> (chunk.getData());
    return std::search (begin, begin + chunk.getSize(), wanted.begin(), wanted.end()) != begin + chunk.getSize();
}

// Loads a response through the load browser, typing its name in the list's folder.
void loadResponse (ScreenDriver& screen, juce::Rectangle<int> editor, const juce::String& fileName, const juce::File& outDir)
{
    const auto at = editor.getPosition();
    const auto before = screen.grab (editor);
    screen.click (at + irLoadButtonCentre);
    screen.moveTo (at + browserNameBoxCentre);
    grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, browserListArea); });
    typeTheName (screen, editor, fileName);
    save (screen.grab (editor), outDir.getChildFile ("vst3-load-browser-named.png"));
    screen.click (at + browserOkCentre);
    screen.moveTo (at + restingPoint);
}

// Picks the first item of an open menu, then moves the pointer on (see useTheWindow).
void pickFirstItem (ScreenDriver& screen, juce::Rectangle<int> editor, juce::Rectangle<int> label)
{
    clickOpenMenuRow (screen, editor.getPosition() + popupRow (label, 0));
    screen.moveTo (editor.getPosition() + restingPoint);
}

void reportHostCall (const HostCall& call, const juce::String& menu)
{
    check (call.menuWasOpen, "the " + menu + " is open when the host calls");
    check (call.lateMs >= 0.0 && call.lateMs < hostAnswerLimitMs,
           "the host is answered while the " + menu + " is open (" + juce::String (call.lateMs, 1) + " ms late)");
}

// While the preset menu and the response menu are open the host is answered;
// the pick arrives once the menu closes. Needs the preset `presetName` saved
// before, with the gain the host reads now.
void checkMenusKeepTheHostAnswering (ScreenDriver& screen, juce::Rectangle<int> editor, juce::AudioPluginInstance& plugin,
                                     const juce::File& outDir, const juce::String& presetName)
{
    auto* gain = parameterNamed (plugin, "ampGain");
    check (gain != nullptr, "the host finds ampGain");
    if (gain == nullptr)
        return;

    // The preset menu lists the saved preset alone; picking it brings its gain back.
    const auto savedGain = gain->getValue();
    gain->setValueNotifyingHost (0.05f);
    runFor (300);
    float answered = -1.0f;
    const auto presetCall = callWhileTheMenuIsOpen (screen, editor, presetMenuArea, 1, [&] { answered = gain->getValue(); },
                                                    outDir.getChildFile ("vst3-preset-menu-open.png"));
    reportHostCall (presetCall, "preset menu");
    check (std::abs (answered - 0.05f) < 0.01f, "the host reads the gain it set while the preset menu is open: " + juce::String (answered));
    pickFirstItem (screen, editor, presetMenuArea);
    const bool back = waitUntil (patienceMs, [&] { return std::abs (gain->getValue() - savedGain) < 0.01f; });
    check (back, "picking " + presetName + " from the preset menu brings its gain back: " + juce::String (gain->getValue())
                     + ", saved " + juce::String (savedGain));

    // Two responses in the documents folder, where the load browser opens; the
    // second is loaded through it.
    const auto documents = presetFolder().getParentDirectory().getParentDirectory().getParentDirectory();
    const auto bytes = WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
    for (const char* name : { "hall.wav", "room.wav" })
        documents.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
    const auto hall = documents.getChildFile ("hall.wav").getFullPathName();
    const auto room = documents.getChildFile ("room.wav").getFullPathName();
    const auto before = screen.grab (editor);
    loadResponse (screen, editor, "room.wav", outDir);
    const bool loaded = waitUntil (patienceMs, [&] { return stateNames (plugin, room); });
    check (loaded, "the load browser loads room.wav");
    const auto named = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, irMenuArea); });
    check (differs (before, named, irMenuArea), "the response menu names the loaded response");

    const auto irCall = callWhileTheMenuIsOpen (screen, editor, irMenuArea, 2, [&] { answered = gain->getValue(); },
                                                outDir.getChildFile ("vst3-response-menu-open.png"));
    reportHostCall (irCall, "response menu");
    pickFirstItem (screen, editor, irMenuArea);
    const bool picked = waitUntil (patienceMs, [&] { return stateNames (plugin, hall) && ! stateNames (plugin, room); });
    check (picked, "picking hall.wav from the response menu reaches the host's state");
    save (screen.grab (editor), outDir.getChildFile ("vst3-response-picked.png"));
}

// What a host hears from the plug-in: values and gesture edges, with the thread
// each came on. The plug-in may call from a thread of its own, hence the lock.
class HostEar : public juce::AudioProcessorListener
{
public:
    enum class What { begin, value, end };
    struct Heard
    {
        What what;
        int index;
        std::thread::id thread;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add (What::value, index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add (What::begin, index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add (What::end, index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<Heard> take()
    {
        const std::scoped_lock lock (mutex);
        return std::exchange (heard, {});
    }
    std::vector<Heard> peek()
    {
        const std::scoped_lock lock (mutex);
        return heard;
    }

private:
    void add (What what, int index)
    {
        const std::scoped_lock lock (mutex);
        heard.push_back ({ what, index, std::this_thread::get_id() });
    }

    std::mutex mutex;
    std::vector<Heard> heard;
};

int parameterIndex (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p->getParameterIndex();
    return -1;
}

// Waits for the first notification an opening sends the host, then a little
// longer for any that should not follow it.
std::vector<HostEar::Heard> hearTheOpening (HostEar& ear)
{
    waitUntil (patienceMs, [&] { return ! ear.peek().empty(); });
    runFor (300);
    return ear.take();
}

// An opening told the host exactly one thing: the mixing value, on this thread.
void checkOpeningHeard (const std::vector<HostEar::Heard>& heard, int micRatio, const juce::String& opening)
{
    const auto here = std::this_thread::get_id();
    const bool once = heard.size() == 1 && heard[0].what == HostEar::What::value && heard[0].index == micRatio;
    check (once && heard[0].thread == here,
           opening + " tells the host one value, micRatio, on the thread that opened it (heard "
               + juce::String ((int) heard.size()) + " notifications"
               + (heard.empty() ? juce::String() : juce::String (", the first from ") + (heard[0].thread == here ? "this" : "another") + " thread")
               + ")");
}

// A knob dragged on the screen reaches the host as begin, values, end, and nothing else.
void checkDragIsOneGesture (ScreenDriver& screen, juce::Rectangle<int> window, const juce::Image& reference,
                            juce::AudioProcessor& plugin, HostEar& ear)
{
    const auto editor = juce::Rectangle<int> (editorWidth, editorHeight) + window.getPosition()
                      + locateEditor (screen.grab (window), reference);
    const int master = parameterIndex (plugin, "ampMaster");
    ear.take();
    screen.drag (editor.getPosition() + masterKnobCentre, editor.getPosition() + masterKnobCentre + juce::Point<int> (0, 60));
    waitUntil (patienceMs, [&] { const auto h = ear.peek(); return ! h.empty() && h.back().what == HostEar::What::end; });
    runFor (300);
    const auto heard = ear.take();

    int values = 0;
    bool onlyTheKnob = true;
    for (const auto& h : heard)
    {
        onlyTheKnob = onlyTheKnob && h.index == master;
        values += h.what == HostEar::What::value ? 1 : 0;
    }
    const bool gesture = heard.size() >= 3 && heard.front().what == HostEar::What::begin
                      && heard.back().what == HostEar::What::end && values == (int) heard.size() - 2;
    check (onlyTheKnob && gesture,
           "dragging the master knob reaches the host as begin, " + juce::String (values) + " values, end ("
               + juce::String ((int) heard.size()) + " notifications)");
}

// Picking "Sum L+R" from the input channel menu on the screen reaches the host
// as one gesture with its value; the host then setting "Input L" is shown.
void checkInputMenuPickIsOneGesture (ScreenDriver& screen, juce::Rectangle<int> window, const juce::Image& reference,
                                     juce::AudioProcessor& plugin, HostEar& ear, const juce::File& outDir)
{
    const auto editor = juce::Rectangle<int> (editorWidth, editorHeight) + window.getPosition()
                      + locateEditor (screen.grab (window), reference);
    const int index = parameterIndex (plugin, "inChannel");
    auto* inChannel = index >= 0 ? plugin.getParameters()[index] : nullptr;
    check (inChannel != nullptr, "the host finds inChannel");
    if (inChannel == nullptr)
        return;
    check (inChannel->getCurrentValueAsText() == "Input L", "the host starts at Input L: " + inChannel->getCurrentValueAsText());

    const auto at = editor.getPosition();
    const auto before = screen.grab (editor);
    const auto rows = juce::Rectangle<int> (inputMenuArea.getX(), inputMenuArea.getBottom() + popupBorderPx,
                                            inputMenuArea.getWidth(), 4 * inputMenuRowPx);
    ear.take();
    screen.click (at + inputMenuArea.getCentre());
    const auto opened = grabWhen (screen, editor, [&] (const juce::Image& shot) { return differs (before, shot, rows); });
    save (screen.grab (screen.screenBounds()), outDir.getChildFile ("vst3-input-menu-open.png"));
    check (differs (before, opened, rows), "clicking the input channel menu opens its pop-up below it");

    // The third row: "Sum L+R".
    clickOpenMenuRow (screen, at + juce::Point<int> (inputMenuArea.getCentreX(),
                                                     inputMenuArea.getBottom() + popupBorderPx + 2 * inputMenuRowPx + inputMenuRowPx / 2));
    screen.moveTo (at + juce::Point<int> (editorWidth / 2, editorHeight - 120));
    waitUntil (patienceMs, [&] { const auto h = ear.peek(); return ! h.empty() && h.back().what == HostEar::What::end; });
    runFor (300);
    const auto heard = ear.take();
    const bool gesture = heard.size() == 3 && heard[0].what == HostEar::What::begin && heard[1].what == HostEar::What::value
                      && heard[2].what == HostEar::What::end
                      && std::all_of (heard.begin(), heard.end(), [index] (const auto& h) { return h.index == index; });
    check (gesture, "picking Sum L+R reaches the host as begin, one inChannel value, end ("
                        + juce::String ((int) heard.size()) + " notifications)");
    check (inChannel->getCurrentValueAsText() == "Sum L + R" && std::abs (inChannel->getValue() - 2.0f / 3.0f) < 1.0e-4f,
           "the host's inChannel shows the pick: " + inChannel->getCurrentValueAsText() + " (" + juce::String (inChannel->getValue()) + ")");
    const auto picked = grabWhen (screen, editor, [&] (const juce::Image& shot) {
        return differs (before, shot, inputMenuArea) && ! differs (before, shot, rows);
    });
    save (picked, outDir.getChildFile ("vst3-input-menu-picked.png"));
    check (differs (before, picked, inputMenuArea), "the input channel menu names the pick");

    // Now that the host knows of the pick, its own "Input L" is a change too.
    inChannel->setValue (0.0f);
    const auto back = grabWhen (screen, editor, [&] (const juce::Image& shot) { return ! differs (before, shot, inputMenuArea); });
    save (back, outDir.getChildFile ("vst3-input-menu-host-set.png"));
    check (! differs (before, back, inputMenuArea), "the host setting Input L shows Input L in the window again");
}

// Opens the window as the host did, waits for it, and tells what the host heard.
void checkReopenings (ScreenDriver& screen, juce::AudioPluginInstance& plugin, HostEar& ear, int times)
{
    const int micRatio = parameterIndex (plugin, "micRatio");
    for (int i = 1; i <= times; ++i)
    {
        ear.take();
        std::vector<HostEar::Heard> heard;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
                return check (false, "the host gets the editor again");
            editor->setName ("Saffrel VST3 reopened");
            editor->setTopLeftPosition (60, 60);
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            waitForWindow (screen, editor->getName(), patienceMs);
            heard = hearTheOpening (ear);
        }
        // Closing the window tells the host nothing either.
        runFor (300);
        for (const auto& h : ear.take())
            heard.push_back (h);
        checkOpeningHeard (heard, micRatio, "reopening the window (" + juce::String (i) + " of " + juce::String (times) + ")");
    }
}

void checkStandalone (ScreenDriver& screen, const juce::String& program, const juce::Image& reference, const juce::File& outDir)
{
    juce::ChildProcess child;
    check (child.start (juce::StringArray { program }, 0), "the Standalone program starts");
    const auto started = juce::Time::getMillisecondCounter();
    const auto window = waitForWindow (screen, "Corvanta Saffrel", patienceMs);
    check (! window.isEmpty(), "the Standalone program shows a window named Corvanta Saffrel (after "
                                   + juce::String ((juce::Time::getMillisecondCounter() - started) / 1000.0, 1) + " s)");
    if (! window.isEmpty())
    {
        const auto editor = useTheWindow (screen, window, reference, outDir, "standalone", nullptr);
        saveTheFirstPreset (screen, editor, outDir, "standalone", "first");
    }
    child.kill();
}

void checkVst3 (ScreenDriver& screen, const juce::String& bundle, const juce::Image& reference, const juce::File& outDir)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    check (found.size() == 1, "one plug-in in " + bundle);
    if (found.isEmpty())
        return;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    check (plugin != nullptr, "the VST3 loads: " + error);
    if (plugin == nullptr)
        return;
    HostEar ear;
    plugin->addListener (&ear);
    check (plugin->hasEditor(), "the plug-in has an editor");
    plugin->prepareToPlay (48000.0, 512);
    const int micRatio = parameterIndex (*plugin, "micRatio");
    // JUCE's host builds a window of the plug-in to answer hasEditor and drops it.
    const auto heardForHasEditor = ear.take();
    std::cout << "note: the host's hasEditor made the plug-in tell it " << heardForHasEditor.size() << " notifications" << std::endl;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        check (editor != nullptr, "the host gets the editor");
        if (editor == nullptr)
            return;
        check (editor->getWidth() == editorWidth && editor->getHeight() == editorHeight,
               "the editor is 650 x 500: " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
        editor->setName ("Saffrel VST3 host check");
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);

        const auto window = waitForWindow (screen, editor->getName(), patienceMs);
        check (! window.isEmpty(), "the host's window is on the screen");
        checkOpeningHeard (hearTheOpening (ear), micRatio, "opening the window");
        if (! window.isEmpty())
        {
            const auto onScreen = useTheWindow (screen, window, reference, outDir, "vst3", [&] (const juce::String& name)
            {
                for (auto* p : plugin->getParameters())
                    if (p->getName (64) == name)
                        return p->getValue();
                return -1.0f;
            });
            checkDragIsOneGesture (screen, window, reference, *plugin, ear);
            checkInputMenuPickIsOneGesture (screen, window, reference, *plugin, ear, outDir);
            saveTheFirstPreset (screen, onScreen, outDir, "vst3", "first");
            checkMenusKeepTheHostAnswering (screen, onScreen, *plugin, outDir, "first.csp");
        }
        // Deleting the editor first lets the plug-in take its view out of the
        // host's window while both windows still exist.
    }
    runFor (200);
    checkReopenings (screen, *plugin, ear, 5);
    plugin->removeListener (&ear);
    plugin->releaseResources();
}

// Xlib calls one error handler for every connection in the process, and a GTK
// host's ends the host on any error it has not trapped: each error of the
// plug-in's connection that reaches the host's handler would have ended such
// a host. The host's own errors must still reach it.
void checkEmbeddedCycles (const juce::String& bundle, int cycles)
{
    X11EmbeddingHost host;
    const auto loaded = host.load (juce::File (bundle));
    check (loaded.isEmpty(), "the embedding host loads the VST3: " + loaded);
    if (loaded.isNotEmpty())
        return;
    int done = 0;
    for (; done < cycles; ++done)
    {
        const auto opened = host.openEditor (patienceMs);
        if (opened.isNotEmpty())
            return check (false, "cycle " + juce::String (done + 1) + ": " + opened);
        // A little of the host's loop on each side of the view's removal, as a
        // host's idle time between tearing its window down and telling the view.
        host.destroyWindowThenCloseEditor (30);
        if (host.errors().onOtherConnections != 0)
            break;
    }
    const auto seen = host.errors();
    check (seen.onOtherConnections == 0,
           seen.onOtherConnections == 0
               ? "in " + juce::String (cycles) + " cycles of opening the editor and destroying the host's window before "
                 "closing it, no X error of the plug-in's reached the host's handler"
               : juce::String (seen.onOtherConnections) + " X errors of the plug-in's reached the host's handler in cycle "
                 + juce::String (done + 1) + " of opening the editor and destroying the host's window before closing it ("
                 + seen.requests + ")");
    check (seen.onHostConnection == 0, "the host's own requests made no X errors: " + juce::String (seen.onHostConnection));
    host.makeAFailingRequest();
    check (host.errors().onHostConnection == 1, "a failing request of the host's own still reaches the host's handler");
}
}

int main (int argc, char* argv[])
{
    // A fresh, empty home folder for the checked program (the Standalone inherits it).
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("saffrel-screen-home-" + juce::Uuid().toString());
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // The Standalone plays through a device of its own, not the machine's default.
    const PacedSoundDevice soundDevice (home);
    struct RemoveAtExit
    {
        juce::File folder;
        ~RemoveAtExit() { folder.deleteRecursively(); }
    } removeHome { home };

    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc == 4 && juce::String (argv[1]) == "vst3-embedded")
    {
        checkEmbeddedCycles (argv[2], juce::String (argv[3]).getIntValue());
        std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks FAILED") << std::endl;
        return failures == 0 ? 0 : 1;
    }
    if (argc < 5)
    {
        std::cerr << "usage: saffrel-screen-check standalone|vst3 PROGRAM|BUNDLE REFERENCE.png OUTDIR\n"
                     "       saffrel-screen-check vst3-embedded BUNDLE CYCLES" << std::endl;
        return 2;
    }

    ScreenDriver screen;
    if (! screen.isOpen())
    {
        std::cerr << "no X display with the XTest extension" << std::endl;
        return 2;
    }

    const juce::String kind (argv[1]);
    const auto reference = juce::ImageFileFormat::loadFrom (juce::File (argv[3]));
    if (! reference.isValid() || reference.getWidth() != editorWidth || reference.getHeight() != editorHeight)
    {
        std::cerr << "no 650 x 500 reference snapshot at " << argv[3] << std::endl;
        return 2;
    }
    const juce::File outDir (argv[4]);
    outDir.createDirectory();

    if (kind == "standalone")
        checkStandalone (screen, argv[2], reference, outDir);
    else
        checkVst3 (screen, argv[2], reference, outDir);

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks FAILED") << std::endl;
    return failures == 0 ? 0 : 1;
}
