#pragma once

#include "standalone/QuitSignals.h"
#include "standalone/StandaloneSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>

namespace juce { class StandaloneFilterWindow; }

// The Standalone program: the framework's plug-in window and device handling,
// with settings that survive what a desktop does to a program. They are read
// through StandaloneSettings, written a moment after each change settles (so a
// crash or a power cut loses at most those seconds) and once more at the end,
// whatever happened to the earlier writes;
// SIGTERM, SIGINT and SIGHUP end the program as closing its window does.
class SaffrelStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    SaffrelStandaloneApp();
    ~SaffrelStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // How often the live state is compared with the settings, how long it
    // must stay the same before it is written, and the longest a change
    // waits while changes keep coming.
    static constexpr int pollIntervalMs = 500;
    static constexpr juce::uint32 settleMs = 1500;
    static constexpr juce::uint32 longestWaitMs = 10000;

private:
    void timerCallback() override;
    // Drops a device setup or plug-in state from the settings that the
    // framework's holder could not take safely or the plug-in would ignore,
    // setting the file aside, before the holder is made.
    void setAsideWhatCannotBeTaken();
    // Copies the processor's state, the device setup and the window's place
    // into the settings (which count a change only where a value differs).
    void recordState();
    // Says on the error output when no sound device could be opened, and
    // which others there are.
    void sayWhenNoDevicePlays();

    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<QuitSignals> quitSignals;
    std::uint64_t seenChanges = 0;
    juce::uint32 lastChangeMs = 0, firstUnsavedMs = 0;
    bool waitingToSave = false;
};
