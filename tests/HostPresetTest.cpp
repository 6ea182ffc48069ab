/*
 * Checks presets through the headless host: a preset saved by one render is read back by a
 * processor, then loaded by a second render whose --set value and state output are checked, and a
 * missing preset ends a run. runHost merges both output streams and checks the exit code; its
 * checks are non-fatal, so the test goes on with the output it returns.
 */
#include "PatchTestSupport.h"

#include <gtest/gtest.h>

using namespace patchtest;

namespace
{
// Runs the headless host and returns its output, or fails the test.
juce::String runHost (const juce::StringArray& arguments, juce::uint32 exitCode = 0)
{
    juce::StringArray command { SAFFREL_HOST_BINARY };
    command.addArray (arguments);
    juce::ChildProcess host;
    EXPECT_TRUE (host.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = host.readAllProcessOutput();
    EXPECT_TRUE (host.waitForProcessToFinish (60000));
    // On a wrong exit code the host's own output is printed with the failure.
    EXPECT_EQ (host.getExitCode(), exitCode) << output;
    return output;
}
}

TEST (HostPreset, SavesAndLoadsPresetFiles)
{
    TempFolder folder;
    const auto out = folder.file ("out.wav").getFullPathName();
    const auto preset = folder.file ("lead.csp").getFullPathName();
    const auto state = folder.file ("state.bin").getFullPathName();

    // Program 2 is applied first and ampGain set after it, so the saved preset holds 0.3.
    runHost ({ "render", "pluck", out, "--program", "2", "--set", "ampGain=0.3", "--save-preset", preset });
    CorvantaSaffrelAudioProcessor check;
    ASSERT_EQ (check.loadPresetFile (preset), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (check.getParameter (ParamIndex::ampGain), 0.3f);

    // The preset loads after the program and before the values that are set.
    const auto output = runHost ({ "render", "pluck", out, "--preset", preset, "--set", "gateAtt=0.5", "--state-out", state });
    EXPECT_TRUE (output.contains ("result 1")) << output;
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (state).loadFileAsData (block));
    CorvantaSaffrelAudioProcessor restored;
    // The state written by the host is loaded into a fresh processor to see both the preset's gain
    // and the later --set.
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (restored.getParameter (ParamIndex::ampGain), 0.3f);
    EXPECT_FLOAT_EQ (restored.getParameter (ParamIndex::gateAtt), 0.5f);

    // A preset that is not there ends the run, rendering nothing.
    ASSERT_TRUE (juce::File (out).deleteFile());
    const auto none = folder.file ("none.csp").getFullPathName();
    // Exit code 1 is expected for a preset that is not there.
    const auto missing = runHost ({ "render", "pluck", out, "--preset", none }, 1);
    EXPECT_TRUE (missing.contains ("saffrel-host: preset file not found: " + none)) << missing;
    // out was deleted beforehand, so its absence shows that nothing was rendered.
    EXPECT_FALSE (juce::File (out).exists());
}
