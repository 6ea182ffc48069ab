#pragma once

#include "processor/ProgramSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The host's 24 programs, each with an A and a B channel, and the current one.
// The values are atomic; the names and paths are guarded by the processor's
// lock, which its callers hold.
class ProgramBank
{
public:
    static constexpr int numPrograms = 24;

    // Every channel at the default values, named "Clean Reverb.csp", without a
    // response file; program 0 current.
    ProgramBank();

    int getCurrentProgram() const noexcept { return currentProgram.load(); }
    void setCurrentProgramIndex (int index) noexcept { currentProgram.store (index); }

    // Indices outside 0..23 are clamped.
    ProgramSlot& getProgram (int index) noexcept { return programs[(size_t) juce::jlimit (0, numPrograms - 1, index)]; }
    const ProgramSlot& getProgram (int index) const noexcept { return programs[(size_t) juce::jlimit (0, numPrograms - 1, index)]; }
    ProgramSlot& current() noexcept { return getProgram (currentProgram.load()); }
    const ProgramSlot& current() const noexcept { return getProgram (currentProgram.load()); }

    // The file name of the program's active channel's preset, without its extension.
    juce::String getProgramName (int index) const;

    // The current program's active channel, or channel 0 (A) or 1 (B) of it.
    void setIrPath (const juce::String& path) { current().active().irPath = path; }
    juce::String getIrPath() const { return current().active().irPath; }
    void setPresetName (const juce::String& name) { current().presetName[activeIndex (current())] = name; }
    juce::String getPresetName() const { return current().presetName[activeIndex (current())]; }
    juce::String getChannelIrPath (int channel) const { return current().channel[channelIndex (channel)].irPath; }
    juce::String getChannelPresetName (int channel) const { return current().presetName[channelIndex (channel)]; }

    // Copies channel `from` of the current program onto channel `to` (0 or 1, not equal).
    void copyChannel (int from, int to);

private:
    static size_t channelIndex (int channel) noexcept { return channel == 1 ? 1 : 0; }
    static size_t activeIndex (const ProgramSlot& program) noexcept { return channelIndex (program.activeChannel.load()); }

    std::atomic<int> currentProgram { 0 };
    std::array<ProgramSlot, numPrograms> programs;
};
