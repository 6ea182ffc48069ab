// Runs the Standalone program on an X display as a desktop does: with a home
// folder of the check's own holding what a user's may hold at the settings
// path (a FIFO, a cut or garbled file, a write-protected file or folder, one
// nested too deep, a state that cannot be decoded or taken, a file it may not
// open, a folder that is a plain file), ended by the signals of a logout, a
// closed terminal or Ctrl+C, killed outright, and started three times under a
// window manager that frames its windows (twm), played through a JACK server
// and a PipeWire of the check's own, and through ALSA devices that block.
// Every case plays through sound devices of its own (ALSA's default device is
// one in the check's home folder that the check paces), never the machine's.
// Each case checks what the user is left with: the window, the messages on the
// error output, the exit status and the settings file's bytes and mode.
//
// usage: saffrel-standalone-check CASE PROGRAM HOST WORKDIR
//   CASE: fifo cut random write-protected read-only-folder sigterm sigint sighup
//         saved-while-running window-place jack settings-contents failed-save
//         blocking-device jack-rate-change settings-dialog
//   HOST: the headless host, which writes the plug-in states the cases start from.
// Exits 77 where a case cannot be set up here (no twm; no JACK; no PipeWire
// with its libjack first on LD_LIBRARY_PATH; no way to make a folder
// read-only for the superuser).

#include "tests/pluginhost/PacedSoundDevice.h"
#include "tests/pluginhost/ScreenDriver.h"
#include "tests/pluginhost/SpawnedProgram.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if SAFFREL_CHECK_JACK
 #include <jack/jack.h>
#endif

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int skipExitCode = 77;
// Each wait ends at its event; only a failing step waits this long.
constexpr int patienceMs = 120000;
// Within a few seconds after a change settles; the margin is the busy machine's.
constexpr int saveAfterChangeMs = 30000;
constexpr int editorWidth = 650;
constexpr int editorHeight = 500;
const juce::Point<int> gainKnobCentre { 133, 110 };
const juce::Rectangle<int> gainKnobArea { 109, 85, 48, 50 };
constexpr float defaultGain = 0.185f;
constexpr float preparedGain = 0.9f;
const juce::String windowName = "Corvanta Saffrel";

int failures = 0;

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "ok: " : "FAILED: ") << what << std::endl;
    if (! condition)
        ++failures;
}

bool waitUntil (int timeoutMs, const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/Corvanta Saffrel.settings");
}

// The gain of the current program's active channel in a settings file's
// plug-in state, read as the framework's PropertiesFile and the state's own
// XML are laid out; nothing when there is no such file or state.
std::optional<float> gainIn (const juce::File& settings)
{
    struct stat status {};
    if (::stat (settings.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return {};
    juce::PropertiesFile::Options options;
    juce::PropertiesFile properties (settings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (properties.getValue ("filterState")) || state.isEmpty())
        return {};
    const auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (document == nullptr)
        return {};
    auto* programs = document->getChildByName ("Properties");
    if (programs == nullptr)
        return {};
    auto* program = programs->getChildByAttribute ("preset", programs->getStringAttribute ("activePreset"));
    auto* channel = program != nullptr ? program->getChildByAttribute ("channel", program->getStringAttribute ("activeChannel")) : nullptr;
    auto* gain = channel != nullptr ? channel->getChildByAttribute ("property", "ampGain") : nullptr;
    if (gain == nullptr)
        return {};
    return gain->getAllSubText().getFloatValue();
}

juce::String describe (std::optional<float> gain)
{
    return gain ? juce::String (*gain, 3) : juce::String ("none");
}

// A settings file as the framework's PropertiesFile writes it (so as the
// earlier Standalone program did), holding a plug-in state that the headless
// host wrote with `sets` applied, and the `extra` values.
bool writePreparedSettings (const juce::String& host, const juce::File& home, const juce::StringArray& sets,
                            const std::function<void (juce::PropertiesFile&)>& extra = nullptr)
{
    const auto stateFile = home.getSiblingFile (home.getFileName() + "-state.bin");
    juce::StringArray command { host, "render", "pluck", stateFile.getSiblingFile ("render.wav").getFullPathName(),
                                "--state-out", stateFile.getFullPathName() };
    for (const auto& set : sets)
        command.addArray ({ "--set", set });
    juce::ChildProcess render;
    if (! render.start (command) || ! render.waitForProcessToFinish (patienceMs) || render.getExitCode() != 0)
        return false;
    juce::MemoryBlock state;
    if (! stateFile.loadFileAsData (state))
        return false;

    juce::PropertiesFile::Options options;
    options.applicationName = "Corvanta Saffrel";
    options.filenameSuffix = ".settings";
    options.folderName = home.getChildFile (".config").getFullPathName();
    juce::PropertiesFile properties (settingsFileIn (home), options);
    properties.setValue ("filterState", state.toBase64Encoding());
    properties.setValue ("shouldMuteInput", true);
    if (extra != nullptr)
        extra (properties);
    return properties.save();
}

bool writePreparedSettings (const juce::String& host, const juce::File& home)
{
    return writePreparedSettings (host, home, { "ampGain=" + juce::String (preparedGain) });
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

mode_t modeOf (const juce::File& file)
{
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode : 0;
}

juce::Rectangle<int> waitForWindow (const ScreenDriver& screen)
{
    juce::Rectangle<int> found;
    waitUntil (patienceMs, [&] { return ! (found = screen.findWindow (windowName)).isEmpty(); });
    return found;
}

// The editor fills the window's content area at its bottom, inside an equal
// border on the left, right and bottom.
juce::Rectangle<int> editorIn (juce::Rectangle<int> window)
{
    const int border = (window.getWidth() - editorWidth) / 2;
    return { window.getX() + border, window.getBottom() - border - editorHeight, editorWidth, editorHeight };
}

bool differs (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

// Drags the gain knob up, as a user turns it, and waits until the window
// shows it turned and at rest: the program has taken the whole drag then (a
// slow program paints the knob part of the way first).
bool turnTheGainUp (ScreenDriver& screen, juce::Rectangle<int> window)
{
    constexpr int restMs = 1000;
    const auto editor = editorIn (window);
    const auto knob = gainKnobArea + editor.getPosition();
    const auto before = screen.grab (knob);
    const auto centre = editor.getPosition() + gainKnobCentre;
    screen.drag (centre, centre + juce::Point<int> (0, -80));
    auto shown = before;
    auto shownSince = juce::Time::getMillisecondCounter();
    return waitUntil (patienceMs, [&]
    {
        const auto now = screen.grab (knob);
        if (differs (now, shown))
        {
            shown = now;
            shownSince = juce::Time::getMillisecondCounter();
        }
        return differs (before, shown) && juce::Time::getMillisecondCounter() - shownSince >= (juce::uint32) restMs;
    });
}

bool endedNormally (std::optional<int> status)
{
    return status && WIFEXITED (*status) && WEXITSTATUS (*status) == 0;
}

// Starts the program, waits for its window, and says how it went.
juce::Rectangle<int> startAndShow (SpawnedProgram& program, const ScreenDriver& screen, const juce::String& what)
{
    check (program.started(), "the program starts");
    const auto window = waitForWindow (screen);
    check (! window.isEmpty(), what + " (its window shows)");
    return window;
}

// As a user closes it: through the window manager's close request.
void endByClosing (SpawnedProgram& program, ScreenDriver& screen)
{
    check (screen.askToClose (windowName), "the window is asked to close");
    const auto status = program.waitForExit (patienceMs);
    check (endedNormally (status), "closing the window ends the program: " + program.describeStatus());
}

void endWith (SpawnedProgram& program, int signalNumber)
{
    program.signal (signalNumber);
    const auto status = program.waitForExit (patienceMs);
    check (endedNormally (status), "signal " + juce::String (signalNumber) + " ends it as closing the window does: " + program.describeStatus());
}

//==============================================================================
int checkFifo (const juce::String& program, const juce::File& home)
{
    const auto settings = settingsFileIn (home);
    settings.getParentDirectory().createDirectory();
    if (::mkfifo (settings.getFullPathName().toRawUTF8(), 0644) != 0)
        return skipExitCode;

    ScreenDriver screen;
    SpawnedProgram run ({ program }, home);
    startAndShow (run, screen, "a FIFO at the settings path does not hold up the start");
    check (run.waitForErrorOutput ("is a FIFO", patienceMs), "the error output says why the settings are not read: " + run.errorOutput().trim());
    endWith (run, SIGTERM);
    check (S_ISFIFO (modeOf (settings)), "the FIFO is still there, not replaced by a file");
    return 0;
}

// A settings file that cannot be read as settings: kept under a name of its
// own, which is said, and the program starts with the defaults.
int checkDamaged (const juce::String& program, const juce::String& host, const juce::File& home, bool cut)
{
    const auto settings = settingsFileIn (home);
    if (! writePreparedSettings (host, home))
    {
        check (false, "the prepared settings file is written");
        return 1;
    }

    juce::MemoryBlock damaged;
    if (cut)
    {
        const auto whole = bytesOf (settings);
        damaged.append (whole.getData(), whole.getSize() / 2);
    }
    else
    {
        juce::Random random (45);
        damaged.setSize (65536);
        for (size_t i = 0; i < damaged.getSize(); ++i)
            damaged[i] = (char) random.nextInt (256);
    }
    settings.replaceWithData (damaged.getData(), damaged.getSize());

    ScreenDriver screen;
    SpawnedProgram run ({ program }, home);
    startAndShow (run, screen, "the program starts beside the damaged file");
    const auto aside = settings.getSiblingFile (settings.getFileName() + ".damaged");
    check (run.waitForErrorOutput (aside.getFullPathName(), patienceMs),
           "the error output names where the damaged file is kept: " + run.errorOutput().trim());
    check (bytesOf (aside) == damaged, "the damaged file is kept byte for byte as " + aside.getFileName());
    endByClosing (run, screen);
    check (bytesOf (aside) == damaged, "the kept file is left alone at the end");
    const auto gain = gainIn (settings);
    check (gain && std::abs (*gain - defaultGain) < 0.001f, "the program started with the defaults and saved them (gain " + describe (gain) + ")");
    return 0;
}

// A settings file the program may not replace: it is left as it was, and
// the failure is said.
int checkNotWritable (const juce::String& program, const juce::String& host, const juce::File& home, bool protectFolder)
{
    const auto settings = settingsFileIn (home);
    const auto folder = settings.getParentDirectory();
    if (! writePreparedSettings (host, home))
    {
        check (false, "the prepared settings file is written");
        return 1;
    }
    const auto before = bytesOf (settings);

    // The superuser writes into any folder whatever its mode: a read-only
    // file system of the folder's own stops it too.
    bool mounted = false;
    if (protectFolder)
    {
        if (::geteuid() == 0)
        {
            const auto keep = home.getChildFile ("kept.settings");
            settings.copyFileTo (keep);
            mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") == 0;
            if (! mounted)
                return skipExitCode;
            keep.copyFileTo (settings);
            ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        }
        else
        {
            ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        }
    }
    else
    {
        ::chmod (settings.getFullPathName().toRawUTF8(), 0444);
    }
    const auto modeBefore = modeOf (settings);
    const auto folderModeBefore = modeOf (folder);

    ScreenDriver screen;
    {
        SpawnedProgram run ({ program }, home);
        startAndShow (run, screen, "the program starts");
        check (run.waitForErrorOutput ("could not be saved", patienceMs), "the error output says the settings could not be saved: " + run.errorOutput().trim());
        endByClosing (run, screen);
    }
    check (bytesOf (settings) == before, "the settings file is left byte for byte as it was");
    check (modeOf (settings) == modeBefore && modeOf (folder) == folderModeBefore, "its mode and its folder's are left as they were");
    const auto gain = gainIn (settings);
    check (gain && std::abs (*gain - preparedGain) < 0.001f, "the file still holds its own state (gain " + describe (gain) + ")");
    check (folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false).size() == 1
               && folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty(),
           "nothing else is left in the folder");

    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    else
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    return 0;
}

// A turn of the gain knob, then the signal a logout (SIGTERM), a closed
// terminal (SIGHUP) or Ctrl+C (SIGINT) sends: the change is in the file.
int checkSignal (const juce::String& program, const juce::File& home, int signalNumber)
{
    ScreenDriver screen;
    SpawnedProgram run ({ program }, home);
    const auto window = startAndShow (run, screen, "the program starts in a fresh home");
    check (turnTheGainUp (screen, window), "dragging the gain knob up turns it");
    endWith (run, signalNumber);
    const auto gain = gainIn (settingsFileIn (home));
    check (gain && *gain > defaultGain + 0.1f, "the settings file holds the raised gain (" + describe (gain) + ")");
    return 0;
}

// A change reaches the file while the program runs, so that a crash keeps it.
int checkSavedWhileRunning (const juce::String& program, const juce::File& home)
{
    ScreenDriver screen;
    SpawnedProgram run ({ program }, home);
    const auto window = startAndShow (run, screen, "the program starts in a fresh home");
    check (turnTheGainUp (screen, window), "dragging the gain knob up turns it");
    const auto turnedAt = juce::Time::getMillisecondCounter();
    std::optional<float> gain;
    const bool saved = waitUntil (saveAfterChangeMs, [&]
    {
        gain = gainIn (settingsFileIn (home));
        return gain && *gain > defaultGain + 0.1f;
    });
    check (saved, "the raised gain is in the settings file " + juce::String (juce::Time::getMillisecondCounter() - turnedAt)
                      + " ms after the turn, while the program runs (gain " + describe (gain) + ")");
    run.signal (SIGKILL);
    run.waitForExit (patienceMs);
    gain = gainIn (settingsFileIn (home));
    check (gain && *gain > defaultGain + 0.1f, "after the program is killed the file still holds it (" + describe (gain) + ")");
    return 0;
}

// Three runs under twm: each opens the window where the last one left it,
// and the first press on the unfocused window turns the knob under it.
// twm, running on the display with a configuration in `home`; nothing where
// there is no twm.
std::unique_ptr<SpawnedProgram> startTwm (const juce::File& home)
{
    const juce::File twm ("/usr/bin/twm");
    if (! twm.existsAsFile())
        return {};
    // The fonts of twm's own defaults are not on every display; "fixed" is.
    home.getChildFile (".twmrc").replaceWithText ("TitleFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
                                                  "ResizeFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    auto windowManager = std::make_unique<SpawnedProgram> (juce::StringArray { twm.getFullPathName() }, home);
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    check (! windowManager->hasExited(), "twm runs: " + windowManager->describeStatus());
    return windowManager;
}

// Where a window settles once the window manager has framed it.
juce::Rectangle<int> settledPlace (const ScreenDriver& screen, const juce::String& name)
{
    juce::Rectangle<int> placed;
    waitUntil (patienceMs, [&]
    {
        const auto now = screen.findWindow (name);
        const bool settled = now == placed && ! now.isEmpty();
        placed = now;
        if (! settled)
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        return settled;
    });
    return placed;
}

int checkWindowPlace (const juce::String& program, const juce::File& home)
{
    const auto twm = startTwm (home);
    if (twm == nullptr)
        return skipExitCode;
    auto& windowManager = *twm;

    ScreenDriver screen;
    juce::Rectangle<int> firstPlace;
    for (int runNumber = 1; runNumber <= 3; ++runNumber)
    {
        const auto named = "run " + juce::String (runNumber);
        SpawnedProgram run ({ program }, home);
        startAndShow (run, screen, named + " starts under twm");
        const auto placed = settledPlace (screen, windowName);
        if (runNumber == 1)
            firstPlace = placed;
        else
            check (placed.getPosition() == firstPlace.getPosition(),
                   named + " opens the window at " + placed.getPosition().toString() + ", where run 1 had it: " + firstPlace.getPosition().toString());

        // A click on the program's own title bar, where a press starts moving
        // the window, leaves it where it is.
        screen.click (placed.getPosition() + juce::Point<int> (placed.getWidth() / 2, 10));
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        const auto clicked = screen.findWindow (windowName);
        check (clicked.getPosition() == placed.getPosition(),
               named + ": a click on its title bar leaves the window where it was (" + placed.getPosition().toString() + " -> "
                   + clicked.getPosition().toString() + ")");

        check (turnTheGainUp (screen, clicked), named + ": the next drag on the window turns the gain knob");
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        const auto after = screen.findWindow (windowName);
        check (after.getPosition() == clicked.getPosition(),
               named + ": the press leaves the window where it was (" + clicked.getPosition().toString() + " -> " + after.getPosition().toString() + ")");
        endByClosing (run, screen);
    }
    check (! windowManager.hasExited(), "twm ran to the end");
    windowManager.signal (SIGTERM);
    return 0;
}

//==============================================================================
// What a settings file damaged, copied from another machine or edited by hand
// may hold. Whatever it is, the program starts and says what it found; a file
// holding something it cannot take is kept aside whole, as a damaged one is,
// a readable one is read, and one it may not open stays where it is with
// nothing written over it.
enum class SettingsOutcome { setAside, read, leftUnopened };

// Writes what lies at the settings path; false when that fails.
using PrepareSettings = std::function<bool (const juce::String& host, const juce::File& home)>;

struct SettingsContent
{
    const char* name;
    PrepareSettings prepare;
    SettingsOutcome outcome;
    // A part of what the error output says about it.
    const char* said;
    // Whether the settings beside what was set aside are saved again.
    bool restKept = false;
};

// A value the program keeps as it found it.
const juce::String keptKey = "lastStateFile", keptValue = "/home/spieler/Zustand.xml";

bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::String repeated (const juce::String& piece, int times)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < times; ++i)
        text << piece;
    return text.toUTF8();
}

// A settings file holding the kept value and a device setup given as XML:
// `asElement`, or else as the text of its value, where the brackets of the
// XML may stand unescaped.
bool writeDeviceSetup (const juce::File& home, const juce::String& setup, bool asElement)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES><VALUE name=\"" << keptKey << "\" val=\"" << keptValue << "\"/><VALUE name=\"audioSetup\""
         << (asElement ? ">" + setup + "</VALUE>" : " val=\"" + setup + "\"/>") << "</PROPERTIES>";
    return writeBytes (settingsFileIn (home), text.getMemoryBlock());
}

juce::String nestedXml (int levels)
{
    return repeated ("<a>", levels) + repeated ("</a>", levels);
}

// The prepared settings with their plug-in state's base64 replaced.
PrepareSettings withState (const std::function<juce::String (const juce::String& base64)>& change)
{
    return [change] (const juce::String& host, const juce::File& home)
    {
        return writePreparedSettings (host, home, { "ampGain=" + juce::String (preparedGain) }, [&] (juce::PropertiesFile& properties)
        {
            properties.setValue ("filterState", change (properties.getValue ("filterState")));
            properties.setValue (keptKey, keptValue);
        });
    };
}

juce::String randomBase64()
{
    juce::Random random (50);
    juce::MemoryBlock bytes (20000);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    return bytes.toBase64Encoding();
}

// The state with its first program's response path set to a name holding a
// Latin-1 byte, as a file name from an older system may: the chunk's text is
// then no UTF-8.
juce::String withLatin1ResponsePath (const juce::String& base64)
{
    juce::MemoryBlock chunk;
    if (! chunk.fromBase64Encoding (base64) || chunk.getSize() <= 9)
        return base64;
    const std::string text (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
    const std::string empty = "<Text property=\"irPath\" type=\"text\"></Text>";
    const auto at = text.find (empty);
    if (at == std::string::npos)
        return base64;
    const auto changed = text.substr (0, at) + "<Text property=\"irPath\" type=\"text\">/home/spieler/Kl\xe9nge/box.wav</Text>"
                       + text.substr (at + empty.size());

    juce::MemoryOutputStream out;
    out.write (chunk.getData(), 4);
    out.writeInt ((int) changed.size());
    out.write (changed.data(), changed.size());
    out.writeByte (0);
    return out.getMemoryBlock().toBase64Encoding();
}

// The superuser opens any file; without the two capabilities that let it, it
// meets a file's mode as a user does.
juce::StringArray asAUserMay (const juce::String& program)
{
    if (::geteuid() != 0)
        return { program };
    const juce::File setpriv ("/usr/bin/setpriv");
    if (! setpriv.existsAsFile())
        return {};
    return { setpriv.getFullPathName(), "--inh-caps=-dac_override,-dac_read_search",
             "--bounding-set=-dac_override,-dac_read_search", "--", program };
}

int checkSettingsContents (const juce::String& program, const juce::String& host, const juce::File& home)
{
    const auto settings = settingsFileIn (home);
    const auto aside = settings.getSiblingFile (settings.getFileName() + ".damaged");
    const auto prepared = [] (const juce::String& h, const juce::File& at) { return writePreparedSettings (h, at); };
    const SettingsContent contents[] {
        { "nesting of 10^4 levels", [] (auto&, auto& at) { return writeDeviceSetup (at, nestedXml (10000), true); },
          SettingsOutcome::setAside, "nested more than" },
        { "nesting of 10^5 levels", [] (auto&, auto& at) { return writeDeviceSetup (at, nestedXml (100000), true); },
          SettingsOutcome::setAside, "nested more than" },
        { "nesting of 10^6 levels", [] (auto&, auto& at) { return writeDeviceSetup (at, nestedXml (1000000), true); },
          SettingsOutcome::setAside, "nested more than" },
        { "nesting of 10^5 levels in the device setup's text", [] (auto&, auto& at) { return writeDeviceSetup (at, nestedXml (100000), false); },
          SettingsOutcome::setAside, "a device setup that cannot be read", true },
        // The framework's parser copies a value's whole text at each entity.
        { "a value of 10^6 entities", [] (auto&, auto& at) { return writeDeviceSetup (at, repeated ("&lt;", 1000000), false); },
          SettingsOutcome::setAside, "too many entities" },
        { "the length prefix -1.", withState ([] (auto& s) { return "-1." + s.fromFirstOccurrenceOf (".", false, false); }),
          SettingsOutcome::setAside, "cannot be decoded (the length in front of it, \"-1\"", true },
        { "the length prefix 4294967295.", withState ([] (auto& s) { return "4294967295." + s.fromFirstOccurrenceOf (".", false, false); }),
          SettingsOutcome::setAside, "cannot be decoded (the length in front of it, \"4294967295\" bytes", true },
        { "the state's base64 cut in half", withState ([] (auto& s) { return s.substring (0, s.length() / 2); }),
          SettingsOutcome::setAside, "cannot be decoded", true },
        { "random base64 as the state", withState ([] (auto&) { return randomBase64(); }), SettingsOutcome::setAside, "does not take", true },
        { "a response path that is not UTF-8", withState (withLatin1ResponsePath), SettingsOutcome::setAside, "does not take", true },
        { "a UTF-8 byte-order mark", [prepared] (auto& h, auto& at)
          {
              if (! prepared (h, at))
                  return false;
              const auto written = bytesOf (settingsFileIn (at));
              juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);
              bytes.append (written.getData(), written.getSize());
              return writeBytes (settingsFileIn (at), bytes);
          },
          SettingsOutcome::read, "" },
        { "a file as the program writes it with no device chosen", [] (auto& h, auto& at)
          {
              return writePreparedSettings (h, at, { "ampGain=" + juce::String (preparedGain) },
                                            [] (juce::PropertiesFile& properties) { properties.setValue ("audioSetup", juce::String()); });
          },
          SettingsOutcome::read, "" },
        { "a file it may not open", [prepared] (auto& h, auto& at)
          {
              return prepared (h, at) && ::chmod (settingsFileIn (at).getFullPathName().toRawUTF8(), 0) == 0;
          },
          SettingsOutcome::leftUnopened, "cannot be opened (permission denied)" },
    };

    for (const auto& content : contents)
    {
        const juce::String named (content.name);
        home.getChildFile (".config").deleteRecursively();
        if (! content.prepare (host, home))
        {
            check (false, named + ": the settings file is written");
            continue;
        }
        // Read as the checker, who may read what the program may not.
        const auto before = bytesOf (settings);
        const auto modeBefore = modeOf (settings);
        const auto command = content.outcome == SettingsOutcome::leftUnopened ? asAUserMay (program) : juce::StringArray { program };
        if (command.isEmpty())
        {
            std::cout << "skipped: " << named << ": no way to take the superuser's right to open any file" << std::endl;
            continue;
        }

        ScreenDriver screen;
        SpawnedProgram run (command, home);
        juce::Rectangle<int> window;
        waitUntil (patienceMs, [&] { return ! (window = screen.findWindow (windowName)).isEmpty() || run.hasExited(); });
        check (! window.isEmpty(), named + ": the program starts and shows its window (" + run.describeStatus() + ")");
        if (window.isEmpty())
        {
            std::cout << "  its error output: " << run.errorOutput().trim() << std::endl;
            continue;
        }

        if (content.outcome == SettingsOutcome::setAside)
            check (run.waitForErrorOutput (aside.getFullPathName(), patienceMs) && run.errorOutput().contains (content.said),
                   named + ": the error output says what it found and where the file is kept: " + run.errorOutput().trim());
        else if (content.outcome == SettingsOutcome::leftUnopened)
            check (run.waitForErrorOutput (content.said, patienceMs), named + ": the error output says the file cannot be opened: "
                                                                         + run.errorOutput().trim());
        // As a logout ends it; the end is the one a closed window takes.
        endWith (run, SIGTERM);

        const auto folderHolds = settings.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);
        switch (content.outcome)
        {
            case SettingsOutcome::setAside:
            {
                check (bytesOf (aside) == before, named + ": the file is kept byte for byte as " + aside.getFileName());
                const auto gain = gainIn (settings);
                check (gain && std::abs (*gain - defaultGain) < 0.001f,
                       named + ": the defaults are saved under the usual name (gain " + describe (gain) + ")");
                if (content.restKept)
                {
                    juce::PropertiesFile saved (settings, {});
                    check (saved.getValue (keptKey) == keptValue, named + ": the file's other settings are saved with them");
                }
                break;
            }
            case SettingsOutcome::read:
            {
                const auto gain = gainIn (settings);
                check (gain && std::abs (*gain - preparedGain) < 0.001f, named + ": its settings are read and kept (gain " + describe (gain) + ")");
                check (folderHolds.size() == 1 && ! run.errorOutput().contains ("settings file"),
                       named + ": nothing is set aside or said: " + run.errorOutput().trim());
                break;
            }
            case SettingsOutcome::leftUnopened:
                check (modeOf (settings) == modeBefore && folderHolds.size() == 1,
                       named + ": the file stays where it is, with its mode, and nothing else is written beside it");
                ::chmod (settings.getFullPathName().toRawUTF8(), 0644);
                check (bytesOf (settings) == before, named + ": nothing is written over it");
                break;
        }
    }
    return 0;
}

// A save that fails (the folder the settings go in is a plain file) says its
// real cause; once the user has mended it, the end of the program saves, though
// nothing changed after the last failed save.
int checkFailedSaveThenEnd (const juce::String& program, const juce::File& home)
{
    struct Ending { const char* name; int signalNumber; };
    for (const Ending& ending : { Ending { "closing the window", 0 }, Ending { "SIGTERM", SIGTERM } })
    {
        const juce::String named (ending.name);
        const auto config = home.getChildFile (".config");
        config.deleteRecursively();
        config.replaceWithText ("not a folder\n");

        ScreenDriver screen;
        SpawnedProgram run ({ program }, home);
        startAndShow (run, screen, named + ": the program starts with ~/.config a plain file");
        const auto cause = config.getFullPathName() + " is a file, not a folder";
        check (run.waitForErrorOutput ("could not be saved", patienceMs) && run.errorOutput().contains (cause),
               named + ": the failed save names its cause, \"" + cause + "\": " + run.errorOutput().trim());

        config.deleteFile();
        if (ending.signalNumber == 0)
            endByClosing (run, screen);
        else
            endWith (run, ending.signalNumber);
        const auto gain = gainIn (settingsFileIn (home));
        check (gain && std::abs (*gain - defaultGain) < 0.001f, named + ": the settings are saved at the end (gain " + describe (gain) + ")");
        check (run.errorOutput().contains ("saved to " + settingsFileIn (home).getFullPathName() + " now"),
               named + ": the error output says they are saved now: " + run.errorOutput().trim());
    }
    return 0;
}

//==============================================================================
// Sound devices of the check's own: no case plays through, or waits for, the
// machine's default device.

// ALSA's default device for every program started with `home` (ALSA reads
// ~/.asoundrc after the machine's own configuration, and "!" replaces what
// that says).
void useOwnAlsaDevice (const juce::File& home, const juce::String& definition)
{
    home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { " + definition + " }\n");
}

// The kernel function a thread of `pid` named `threadName` sleeps in, or empty.
juce::String whereThreadWaits (pid_t pid, const juce::String& threadName)
{
    const auto readLine = [] (const juce::File& file)
    {
        std::ifstream in (file.getFullPathName().toStdString());
        std::string line;
        std::getline (in, line);
        return juce::String (line);
    };
    for (const auto& task : juce::File ("/proc/" + juce::String ((int) pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        if (readLine (task.getChildFile ("comm")) == threadName)
            return readLine (task.getChildFile ("wchan"));
    return {};
}

// ALSA's default device writes into a FIFO, as a sound server that hangs
// holds up its clients: one that nobody opens blocks the device's opening,
// one that is open but never read blocks its writes once full. Closing the
// window and SIGTERM still end the program within seconds, with the last
// change saved.
int checkBlockingDevice (const juce::String& program, const juce::File& home)
{
    constexpr juce::uint32 endWithinMs = 10000;
    const auto fifo = home.getSiblingFile ("sound.fifo");
    useOwnAlsaDevice (home, "type file; slave.pcm \"null\"; file \"" + fifo.getFullPathName() + "\"; format \"raw\"");

    struct Case { const char* name; bool readerOpen; bool bySignal; const char* blockedIn; };
    const Case cases[] {
        { "a FIFO nobody opens, the window closed", false, false, "wait_for_partner" },
        { "a FIFO nobody opens, SIGTERM", false, true, "wait_for_partner" },
        { "a FIFO open but never read, the window closed", true, false, "pipe_write" },
        { "a FIFO open but never read, SIGTERM", true, true, "pipe_write" },
    };
    for (const auto& c : cases)
    {
        const juce::String named (c.name);
        settingsFileIn (home).deleteFile();
        fifo.deleteFile();
        if (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644) != 0)
            return skipExitCode;
        // Opened without blocking, and never read; held open to the end, as a
        // reader that goes away would end the writes with SIGPIPE.
        const int reader = c.readerOpen ? ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK) : -1;

        ScreenDriver screen;
        SpawnedProgram run ({ program }, home);
        const auto window = startAndShow (run, screen, named + ": the program starts");
        juce::String waitsIn;
        const bool blocked = waitUntil (patienceMs, [&]
        {
            waitsIn = whereThreadWaits (run.processId(), "JUCE ALSA");
            return waitsIn.contains (c.blockedIn);
        });
        check (blocked, named + ": the device's thread is held up in the FIFO (" + waitsIn + ")");
        if (! c.readerOpen)
            check (run.waitForErrorOutput ("does not play", patienceMs), named + ": the error output says the device does not play: "
                                                                             + run.errorOutput().fromFirstOccurrenceOf ("Saffrel:", false, false).trim());
        check (turnTheGainUp (screen, window), named + ": dragging the gain knob up turns it");

        const auto askedAt = juce::Time::getMillisecondCounter();
        if (c.bySignal)
            run.signal (SIGTERM);
        else
            check (screen.askToClose (windowName), named + ": the window is asked to close");
        const auto status = run.waitForExit (patienceMs);
        const auto tookMs = juce::Time::getMillisecondCounter() - askedAt;
        check (endedNormally (status) && tookMs < endWithinMs,
               named + ": the program ends within " + juce::String (endWithinMs / 1000) + " s: " + run.describeStatus() + " after "
                   + juce::String (tookMs / 1000.0, 1) + " s");
        const auto gain = gainIn (settingsFileIn (home));
        check (gain && *gain > defaultGain + 0.1f, named + ": the settings file holds the raised gain (" + describe (gain) + ")");
        if (reader >= 0)
            ::close (reader);
    }
    return 0;
}

//==============================================================================
// The Options menu's dialogs under twm: the Audio/MIDI settings stay where they
// opened however often one of their boxes changes, and the main window is
// drawn again where a closed dialog was.

void savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// The Options menu's items, as the menu lies below its button.
enum class Option { audioSettings = 20, saveState = 52, loadState = 74 };

// Opens the Options menu on the program's own title bar and picks an item.
void pickFromOptions (ScreenDriver& screen, juce::Rectangle<int> window, Option item)
{
    screen.click (window.getPosition() + juce::Point<int> (38, 12));
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    screen.click (window.getPosition() + juce::Point<int> (80, (int) item));
}

// The share of the pixels of `a` that differ clearly from those of `b`.
double shareDiffering (const juce::Image& a, const juce::Image& b)
{
    constexpr int tolerance = 24;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++count;
        }
    return (double) count / std::max (1, a.getWidth() * a.getHeight());
}

// Waits until what the screen shows in `area` is what `before` showed there
// (a closed dialog's picture left behind differs almost everywhere; a meter
// or a highlight that changed meanwhile, in a few pixels), and says so.
void checkRedrawn (const ScreenDriver& screen, const juce::Image& before, juce::Rectangle<int> area, const juce::String& what,
                   const juce::File& shot)
{
    constexpr double mostDiffering = 0.01;
    juce::Image now;
    double share = 1.0;
    const bool same = waitUntil (10000, [&]
    {
        now = screen.grab (area);
        share = shareDiffering (now, before.getClippedImage (area));
        return share < mostDiffering;
    });
    if (! same)
        savePng (now, shot);
    check (same, what + ": the main window is drawn again in " + area.toString() + " (" + juce::String (share * 100.0, 2)
                     + " % of it differs from before the dialog)" + (same ? juce::String() : ", see " + shot.getFileName()));
}

int checkSettingsDialog (const juce::String& program, const juce::File& home)
{
    const auto twm = startTwm (home);
    if (twm == nullptr)
        return skipExitCode;
    const juce::String dialogName = "Audio/MIDI Settings";
    const auto shots = home.getSiblingFile ("screens");
    shots.createDirectory();

    ScreenDriver screen;
    SpawnedProgram run ({ program }, home);
    startAndShow (run, screen, "the program starts under twm");
    const auto window = settledPlace (screen, windowName);
    const auto mainPicture = screen.grab (screen.screenBounds());
    savePng (mainPicture, shots.getChildFile ("0-main.png"));
    pickFromOptions (screen, window, Option::audioSettings);
    const auto opened = settledPlace (screen, dialogName);
    check (! opened.isEmpty(), "the Audio/MIDI settings open at " + opened.toString());
    savePng (screen.grab (screen.screenBounds()), shots.getChildFile ("1-dialog.png"));

    // Each change of a box opens the device again and lays the dialog out anew.
    struct Change { const char* what; juce::Point<int> click, pick; };
    const Change changes[] {
        { "the device type", { 326, 63 }, { 326, 111 } },
        { "the device type back", { 326, 63 }, { 326, 87 } },
        { "output channels 3 + 4 on", { 191, 187 }, {} },
        { "the buffer size", { 319, 399 }, { 319, 423 } },
        { "output channels 3 + 4 off", { 191, 187 }, {} },
        { "the sample rate", { 319, 369 }, { 319, 393 } },
        { "input channels 3 + 4 on", { 191, 283 }, {} },
    };
    auto place = opened;
    int changeNumber = 0;
    for (const auto& change : changes)
    {
        screen.click (place.getPosition() + change.click);
        if (change.pick != juce::Point<int>())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1000));
            screen.click (place.getPosition() + change.pick);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        const auto before = place;
        place = settledPlace (screen, dialogName);
        savePng (screen.grab (screen.screenBounds()), shots.getChildFile ("2-change-" + juce::String (++changeNumber) + ".png"));
        // What the dialog no longer covers, its frame's edge aside.
        const auto uncovered = before.withTop (place.getBottom() + 8).reduced (8, 0).withTrimmedBottom (8).getIntersection (window);
        if (! uncovered.isEmpty())
            checkRedrawn (screen, mainPicture, uncovered, juce::String ("after ") + change.what,
                          shots.getChildFile ("2-change-" + juce::String (changeNumber) + "-not-redrawn.png"));
        check (place.getPosition() == opened.getPosition(), juce::String ("after ") + change.what + " the dialog is at "
                                                                + place.getPosition().toString() + ", where it opened: " + opened.getPosition().toString());
    }

    // Each of the Options menu's dialogs, closed: the main window shows again
    // where it was.
    struct Dialog { Option item; const char* name; };
    const Dialog dialogs[] {
        { Option::audioSettings, "Audio/MIDI Settings" },
        { Option::loadState, "Load a saved state" },
        { Option::saveState, "Save current state" },
        { Option::loadState, "Load a saved state" },
    };
    bool first = true;
    for (const auto& dialog : dialogs)
    {
        if (! first)
            pickFromOptions (screen, window, dialog.item);
        first = false;
        const auto shown = settledPlace (screen, dialog.name);
        check (! shown.isEmpty(), juce::String (dialog.name) + " opens at " + shown.toString());
        savePng (screen.grab (screen.screenBounds()), shots.getChildFile ("3-" + juce::String (dialog.name).replaceCharacter ('/', '-') + ".png"));
        // The file dialogs close by their Cancel button, the settings by the frame's close request.
        if (dialog.item == Option::audioSettings)
            check (screen.askToClose (dialog.name), juce::String (dialog.name) + " is asked to close");
        else
            screen.click (shown.getBottomRight() - juce::Point<int> (148, 24));
        check (waitUntil (patienceMs, [&] { return screen.findWindow (dialog.name).isEmpty(); }), juce::String (dialog.name) + " closes");
        // The editor's part: the title bar shows whether the window has the focus.
        checkRedrawn (screen, mainPicture, shown.expanded (2).getIntersection (editorIn (window)), juce::String ("after ") + dialog.name + " closed",
                      shots.getChildFile ("3-" + juce::String (dialog.name).replaceCharacter ('/', '-') + "-not-redrawn.png"));
    }
    endByClosing (run, screen);
    return 0;
}

#if SAFFREL_CHECK_JACK
//==============================================================================
// A JACK client of the check's own: it plays a sine into the Standalone's
// first input and, once armed, records what comes back on its first output.
// It can switch the server to freewheeling, where every cycle waits for every
// client: then a busy machine, or a build too slow for real time, drops no
// block of either.
class JackProbe
{
public:
    static constexpr double frequencyHz = 441.0;
    static constexpr float amplitude = 0.25f;

    JackProbe()
    {
        jack_status_t status {};
        client = jack_client_open ("saffrel-probe", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        source = jack_port_register (client, "source", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        sink = jack_port_register (client, "sink", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        sampleRate = (double) jack_get_sample_rate (client);
        // Room for the highest rate a graph may change to.
        recording.resize ((size_t) (std::max (sampleRate.load(), 96000.0) * recordSeconds));
        jack_set_process_callback (client, [] (jack_nframes_t frames, void* self) { return static_cast<JackProbe*> (self)->process (frames); }, this);
        jack_set_sample_rate_callback (client, [] (jack_nframes_t rate, void* self)
        {
            static_cast<JackProbe*> (self)->sampleRate = (double) rate;
            return 0;
        }, this);
        if (source == nullptr || sink == nullptr || jack_activate (client) != 0)
        {
            jack_client_close (client);
            client = nullptr;
        }
    }

    ~JackProbe()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isOpen() const noexcept { return client != nullptr; }

    // The first port of `clientName` that takes audio in (or gives it out).
    juce::String portOf (const juce::String& clientName, bool input) const
    {
        juce::String found;
        if (const char** ports = jack_get_ports (client, (clientName + ":.*").toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                 input ? JackPortIsInput : JackPortIsOutput))
        {
            if (ports[0] != nullptr)
                found = ports[0];
            jack_free (ports);
        }
        return found;
    }

    // True also where the ports are connected already.
    bool connect (const juce::String& from, const juce::String& to) const
    {
        const int result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    bool freewheel (bool on) const { return jack_set_freewheel (client, on ? 1 : 0) == 0; }
    void arm() noexcept { armed = true; }

    juce::String sourceName() const { return jack_port_name (source); }
    juce::String sinkName() const { return jack_port_name (sink); }
    std::size_t recorded() const noexcept { return written.load(); }
    double rate() const noexcept { return sampleRate; }
    // The first sample recorded at another rate than the recording began
    // with, once the graph's rate has changed.
    std::optional<std::size_t> rateChangedAt() const
    {
        const auto at = changedAt.load();
        return at == noChange ? std::nullopt : std::optional<std::size_t> (at);
    }

    // Where the recording first rises above the noise, or nothing.
    std::optional<std::size_t> onset() const
    {
        for (std::size_t i = 0; i < recorded(); ++i)
            if (std::abs (recording[i]) > onsetLevel)
                return i;
        return {};
    }

    float rms (std::size_t from, std::size_t count) const
    {
        double sum = 0.0;
        for (std::size_t i = from; i < from + count; ++i)
            sum += (double) recording[i] * recording[i];
        return (float) std::sqrt (sum / (double) count);
    }

    bool allFinite() const
    {
        for (std::size_t i = 0; i < recorded(); ++i)
            if (! std::isfinite (recording[i]))
                return false;
        return true;
    }

private:
    static constexpr double recordSeconds = 30.0;
    static constexpr float onsetLevel = 0.01f;

    int process (jack_nframes_t frames)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (source, frames));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (sink, frames));
        const double rateNow = sampleRate;
        const double step = 2.0 * juce::MathConstants<double>::pi * frequencyHz / rateNow;
        auto at = written.load (std::memory_order_relaxed);
        if (soundArrived && rateNow != rateRecorded && changedAt.load() == noChange)
            changedAt = at;
        if (! soundArrived)
            rateRecorded = rateNow;
        const bool recordingNow = armed.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = amplitude * (float) std::sin (phase);
            phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
            // The recording starts with the first sound: freewheeling, the server
            // runs through many seconds of the program's silence while it is
            // still starting its audio, which would fill the recording first.
            soundArrived = soundArrived || (recordingNow && std::abs (in[i]) > onsetLevel);
            if (soundArrived && at < recording.size())
                recording[at++] = in[i];
        }
        written.store (at);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* source = nullptr;
    jack_port_t* sink = nullptr;
    static constexpr std::size_t noChange = ~std::size_t {};
    std::atomic<double> sampleRate { 48000.0 };
    double phase = 0.0, rateRecorded = 0.0;   // the server's process thread only
    std::atomic<std::size_t> changedAt { noChange };
    std::vector<float> recording;
    std::atomic<std::size_t> written { 0 };
    std::atomic<bool> armed { false };
    bool soundArrived = false;   // the server's process thread only
};

// A WAV file of 32-bit float samples, two channels: the sine on the left,
// silence on the right, as the probe plays into the program's two inputs.
bool writeSineWav (const juce::File& file, double sampleRate, double seconds)
{
    const auto frames = (juce::uint32) (sampleRate * seconds);
    juce::MemoryOutputStream out;
    const juce::uint32 dataBytes = frames * 2 * 4;
    out.write ("RIFF", 4); out.writeInt ((int) (36 + dataBytes)); out.write ("WAVE", 4);
    out.write ("fmt ", 4); out.writeInt (16); out.writeShort (3); out.writeShort (2);
    out.writeInt ((int) sampleRate); out.writeInt ((int) sampleRate * 8); out.writeShort (8); out.writeShort (32);
    out.write ("data", 4); out.writeInt ((int) dataBytes);
    const double step = 2.0 * juce::MathConstants<double>::pi * JackProbe::frequencyHz / sampleRate;
    for (juce::uint32 i = 0; i < frames; ++i)
    {
        out.writeFloat (JackProbe::amplitude * (float) std::sin (step * i));
        out.writeFloat (0.0f);
    }
    return file.replaceWithData (out.getData(), out.getDataSize());
}

// The RMS of the left channel of a WAV file of 32-bit float samples over
// [fromSeconds, fromSeconds + 1 s); nothing when the file is not such a file.
std::optional<float> leftRmsOfFloatWav (const juce::File& file, double fromSeconds)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return {};
    juce::MemoryInputStream in (bytes, false);
    in.skipNextBytes (12);
    int channels = 0, bits = 0, format = 0, rate = 0;
    while (! in.isExhausted())
    {
        char id[5] = {};
        in.read (id, 4);
        const auto size = (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);
        if (juce::String (id) == "fmt ")
        {
            format = in.readShort(); channels = in.readShort(); rate = in.readInt();
            in.skipNextBytes (6);
            bits = in.readShort();
        }
        else if (juce::String (id) == "data" && channels > 0 && bits == 32 && (format == 3 || format == -2))
        {
            const auto first = (juce::int64) (fromSeconds * rate);
            const auto count = (juce::int64) rate;
            if ((first + count) * channels * 4 > (juce::int64) size)
                return {};
            double sum = 0.0;
            const auto dataStart = in.getPosition();
            for (juce::int64 i = first; i < first + count; ++i)
            {
                in.setPosition (dataStart + i * channels * 4);
                const double v = in.readFloat();
                sum += v * v;
            }
            return (float) std::sqrt (sum / (double) count);
        }
        in.setPosition (next);
    }
    return {};
}

// What the headless host makes of the probe's sine at `sampleRate` with the
// state the prepared settings hold: the left RMS over the second from
// `fromSeconds`.
std::optional<float> hostLevelOfSine (const juce::String& host, const juce::File& home, double sampleRate, double fromSeconds,
                                      const juce::String& named)
{
    const auto in = home.getSiblingFile ("sine.wav"), out = home.getSiblingFile ("rendered.wav");
    juce::ChildProcess render;
    const bool rendered = writeSineWav (in, sampleRate, fromSeconds + 2.0)
        && render.start (juce::StringArray { host, "render", in.getFullPathName(), out.getFullPathName(), "--layout", "2x2",
                                             "--state-in", home.getSiblingFile (home.getFileName() + "-state.bin").getFullPathName() })
        && render.waitForProcessToFinish (patienceMs) && render.getExitCode() == 0;
    const auto level = rendered ? leftRmsOfFloatWav (out, fromSeconds) : std::nullopt;
    check (level.has_value(), named + ": the headless host renders the sine: " + render.readAllProcessOutput().trim());
    return level;
}

// Waits for the program's JACK ports, wires the probe's source to its input
// and its output to the probe's sink, and arms the probe. A busy server can
// still list the ports of the program that ran before, which then cannot be
// connected: the wiring is tried until it holds.
bool wireToProbe (JackProbe& probe, const juce::String& named)
{
    juce::String input, output;
    const bool wired = waitUntil (patienceMs, [&]
    {
        input = probe.portOf ("Corvanta Saffrel", true);
        output = probe.portOf ("Corvanta Saffrel", false);
        return input.isNotEmpty() && output.isNotEmpty()
            && probe.connect (probe.sourceName(), input) && probe.connect (output, probe.sinkName());
    });
    check (wired, named + ": the program's JACK ports appear, the probe's source feeds " + input + " and its sink hears " + output);
    if (wired)
        probe.arm();
    return wired;
}

// A JACK server of the check's own on the dummy back end, the Standalone told
// by its settings file (as an earlier version wrote it) to play through JACK,
// and the probe's sine routed through it. With the power switch off the
// plug-in passes its input untouched, so what comes back has the sine's own
// level, 0.25 / sqrt 2; with the defaults it is what the headless host renders
// from the same sine and the same state, measured over the same second.
int checkJack (const juce::String& program, const juce::String& host, const juce::File& home)
{
    const juce::File jackd ("/usr/bin/jackd");
    if (! jackd.existsAsFile())
        return skipExitCode;

    constexpr double sampleRate = 48000.0;
    constexpr double measureFromSeconds = 2.5;
    const auto serverName = "saffrel-check-" + juce::String ((int) ::getpid());
    ::setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    juce::StringPairArray environment;
    environment.set ("JACK_DEFAULT_SERVER", serverName);
    // A client that a busy machine holds up is waited for, not dropped.
    SpawnedProgram server ({ jackd.getFullPathName(), "--no-realtime", "--timeout", "20000", "--name", serverName, "-d", "dummy",
                             "-r", juce::String ((int) sampleRate), "-p", "1024" },
                           home, environment);
    check (server.started(), "the JACK server starts");

    // With the whole chain playing, the level to expect is the headless host's.
    struct Case { const char* name; juce::StringArray sets; float toleranceDb; bool wholeChain; };
    const Case cases[] {
        { "the power switch off", { "bypass=0" }, 0.05f, false },
        { "the default settings", {}, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        const juce::String named (c.name);
        std::unique_ptr<JackProbe> probe;
        waitUntil (patienceMs, [&] { probe = std::make_unique<JackProbe>(); return probe->isOpen() || server.hasExited(); });
        check (probe->isOpen(), named + ": the check's own JACK client joins the server");
        if (! probe->isOpen())
            return 1;

        const bool prepared = writePreparedSettings (host, home, c.sets, [&] (juce::PropertiesFile& properties)
        {
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "JACK");
            setup.setAttribute ("audioOutputDeviceName", "system");
            setup.setAttribute ("audioInputDeviceName", "system");
            setup.setAttribute ("audioDeviceRate", sampleRate);
            setup.setAttribute ("audioDeviceBufferSize", 1024);
            properties.setValue ("audioSetup", &setup);
            properties.setValue ("shouldMuteInput", false);
        });
        check (prepared, named + ": the settings file naming JACK is written");

        // What the headless host makes of the same sine with the same state.
        const auto expected = c.wholeChain ? hostLevelOfSine (host, home, sampleRate, measureFromSeconds, named)
                                           : std::optional<float> (JackProbe::amplitude / std::sqrt (2.0f));

        SpawnedProgram run ({ program }, home, environment);
        check (run.started(), named + ": the program starts");
        if (! wireToProbe (*probe, named))
            return 1;

        // In real time until the sound arrives: freewheeling from the start, the
        // server's cycles can hold the program's device lock so constantly that
        // its message thread, slow in an instrumented build on two cores, never
        // gets to attach the plug-in to the device. Then freewheeling, so that
        // no block of the measured second is dropped.
        std::optional<std::size_t> start;
        waitUntil (patienceMs, [&] { start = probe->onset(); return start.has_value(); });
        check (probe->freewheel (true), named + ": the server freewheels");

        // The second that starts measureFromSeconds after the sound arrives.
        const auto skip = (std::size_t) (probe->rate() * measureFromSeconds);
        const auto span = (std::size_t) probe->rate();
        const bool heard = waitUntil (patienceMs, [&]
        {
            start = probe->onset();
            return start && probe->recorded() >= *start + skip + span;
        });
        check (heard, named + ": the sine comes back from the program (" + juce::String ((juce::int64) probe->recorded())
                          + " samples recorded, sound from sample " + (start ? juce::String ((juce::int64) *start) : juce::String ("none")) + ")");
        if (heard && expected)
        {
            const float level = probe->rms (*start + skip, span);
            const float differenceDb = juce::Decibels::gainToDecibels (level / *expected);
            check (std::abs (differenceDb) < c.toleranceDb, named + ": it comes back at " + juce::String (level, 5) + " RMS against "
                                                                + juce::String (*expected, 5) + " expected (" + juce::String (differenceDb, 3) + " dB)");
        }
        check (probe->allFinite(), named + ": every sample that came back is finite");
        probe->freewheel (false);
        endWith (run, SIGTERM);
    }
    server.signal (SIGTERM);
    server.waitForExit (patienceMs);
    return 0;
}

// A PipeWire of the check's own (its own runtime folder, its dummy driver),
// the Standalone playing through its JACK layer, and the graph's rate forced
// to another while it plays: what comes back from the program is what the
// headless host renders from the same sine at the new rate. Run with
// PipeWire's libjack found first (the CTest entry sets LD_LIBRARY_PATH), so
// that the check's probe and the program both talk to it.
int checkJackRateChange (const juce::String& program, const juce::String& host, const juce::File& home)
{
    const juce::File pipewire ("/usr/bin/pipewire"), metadata ("/usr/bin/pw-metadata");
    if (! pipewire.existsAsFile() || ! metadata.existsAsFile()
        || ! juce::SystemStats::getEnvironmentVariable ("LD_LIBRARY_PATH", {}).contains ("pipewire"))
        return skipExitCode;

    constexpr double startRate = 48000.0;
    constexpr double measureFromSeconds = 2.5;
    const auto runtime = home.getSiblingFile ("pipewire-runtime");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    juce::StringPairArray environment;
    environment.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    SpawnedProgram server ({ pipewire.getFullPathName() }, home, environment);
    check (server.started(), "PipeWire starts");

    const auto forceRate = [&] (double rate)
    {
        juce::ChildProcess command;
        return command.start (juce::StringArray { metadata.getFullPathName(), "-n", "settings", "0", "clock.force-rate", juce::String ((int) rate) })
            && command.waitForProcessToFinish (patienceMs) && command.getExitCode() == 0;
    };

    for (const double newRate : { 96000.0, 44100.0 })
    {
        const auto named = "from " + juce::String ((int) startRate) + " Hz to " + juce::String ((int) newRate) + " Hz";
        // The first time, once the server has come up.
        check (waitUntil (patienceMs, [&] { return forceRate (startRate) || server.hasExited(); }) && ! server.hasExited(),
               named + ": the graph runs at " + juce::String ((int) startRate) + " Hz");
        std::unique_ptr<JackProbe> probe;
        waitUntil (patienceMs, [&] { probe = std::make_unique<JackProbe>(); return probe->isOpen() || server.hasExited(); });
        check (probe->isOpen(), named + ": the check's own JACK client joins PipeWire");
        if (! probe->isOpen())
            return 1;
        waitUntil (patienceMs, [&] { return probe->rate() == startRate; });

        check (writePreparedSettings (host, home, {}, [&] (juce::PropertiesFile& properties)
        {
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "JACK");
            setup.setAttribute ("audioOutputDeviceName", "saffrel-probe");
            setup.setAttribute ("audioInputDeviceName", "saffrel-probe");
            properties.setValue ("audioSetup", &setup);
            properties.setValue ("shouldMuteInput", false);
        }), named + ": the settings file naming JACK is written");

        // What the headless host makes of the same sine at the new rate.
        const auto expected = hostLevelOfSine (host, home, newRate, measureFromSeconds, named);

        SpawnedProgram run ({ program }, home, environment);
        check (run.started(), named + ": the program starts");
        if (! wireToProbe (*probe, named))
            return 1;
        check (waitUntil (patienceMs, [&] { return probe->onset().has_value(); }), named + ": the sine comes back from the program");

        check (forceRate (newRate), named + ": the graph's rate is forced to " + juce::String ((int) newRate) + " Hz");
        const auto skip = (std::size_t) (newRate * measureFromSeconds);
        const auto span = (std::size_t) newRate;
        const bool heard = waitUntil (patienceMs, [&]
        {
            const auto changed = probe->rateChangedAt();
            return changed && probe->recorded() >= *changed + skip + span;
        });
        const auto changed = probe->rateChangedAt();
        check (heard, named + ": a second comes back " + juce::String (measureFromSeconds) + " s after the change ("
                          + juce::String ((juce::int64) probe->recorded()) + " samples recorded, the rate changed at "
                          + (changed ? juce::String ((juce::int64) *changed) : juce::String ("none")) + ")");
        if (heard && expected)
        {
            const float level = probe->rms (*changed + skip, span);
            const float differenceDb = juce::Decibels::gainToDecibels (level / *expected);
            check (std::abs (differenceDb) < 1.0f, named + ": it comes back at " + juce::String (level, 5) + " RMS against "
                                                       + juce::String (*expected, 5) + " from the headless host at the new rate ("
                                                       + juce::String (differenceDb, 3) + " dB)");
        }
        check (probe->allFinite(), named + ": every sample that came back is finite");
        endWith (run, SIGTERM);
    }
    server.signal (SIGTERM);
    server.waitForExit (patienceMs);
    return 0;
}
#else
int checkJack (const juce::String&, const juce::String&, const juce::File&)
{
    return skipExitCode;
}

int checkJackRateChange (const juce::String&, const juce::String&, const juce::File&)
{
    return skipExitCode;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: saffrel-standalone-check CASE PROGRAM HOST WORKDIR" << std::endl;
        return 2;
    }

    const juce::String kind (argv[1]), program (argv[2]), host (argv[3]);
    const juce::File work (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));
    const auto home = work.getChildFile ("home");
    if (home.exists())
    {
        ::umount2 (home.getChildFile (".config").getFullPathName().toRawUTF8(), MNT_DETACH);
        ::chmod (home.getChildFile (".config").getFullPathName().toRawUTF8(), 0755);
        home.deleteRecursively();
    }
    home.createDirectory();
    const PacedSoundDevice soundDevice (home);

    juce::ScopedJuceInitialiser_GUI framework;
    int result = 2;
    if (kind == "fifo")                     result = checkFifo (program, home);
    else if (kind == "cut")                 result = checkDamaged (program, host, home, true);
    else if (kind == "random")              result = checkDamaged (program, host, home, false);
    else if (kind == "write-protected")     result = checkNotWritable (program, host, home, false);
    else if (kind == "read-only-folder")    result = checkNotWritable (program, host, home, true);
    else if (kind == "sigterm")             result = checkSignal (program, home, SIGTERM);
    else if (kind == "sigint")              result = checkSignal (program, home, SIGINT);
    else if (kind == "sighup")              result = checkSignal (program, home, SIGHUP);
    else if (kind == "saved-while-running") result = checkSavedWhileRunning (program, home);
    else if (kind == "window-place")        result = checkWindowPlace (program, home);
    else if (kind == "jack")                result = checkJack (program, host, home);
    else if (kind == "settings-contents")   result = checkSettingsContents (program, host, home);
    else if (kind == "failed-save")         result = checkFailedSaveThenEnd (program, home);
    else if (kind == "blocking-device")     result = checkBlockingDevice (program, home);
    else if (kind == "jack-rate-change")    result = checkJackRateChange (program, host, home);
    else if (kind == "settings-dialog")     result = checkSettingsDialog (program, home);
    else
        std::cerr << "unknown case " << kind << std::endl;

    if (result == skipExitCode)
    {
        std::cout << "skipped: the case cannot be set up here" << std::endl;
        return skipExitCode;
    }
    if (result == 0 && failures > 0)
        result = 1;
    std::cout << (result == 0 ? "all checks passed" : "some checks FAILED") << std::endl;
    return result;
}
