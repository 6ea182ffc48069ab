/*
 * Drives the headless host binary as a child process and checks its command-line contract. It
 * covers the parameter table printed by params, and the exit codes and one-line messages for help,
 * bad input and wrong invocations. It also checks which files render and snapshot write or leave
 * alone, and the audio and images they produce. runHost starts the host and splits its output into
 * lines, readFirstChannel and renderPluckMono read a rendered WAV back, and filesBelow lists a
 * folder so a test can see everything a run wrote. Most tests use a TempFolder and compare two
 * settings, or several processes, sample by sample or byte by byte.
 */
#include "tests/PatchTestSupport.h"
#include "tests/TempFolder.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// The result of one host run: its exit code, or -1 when the process never started, and its output
// lines without the framework's start-up banner.
struct Run
{
    int exitCode;
    juce::StringArray lines;
};

// `program` is the host itself, or a command that starts it.
Run runHost (const juce::StringArray& program, const juce::StringArray& args, int streams)
{
    juce::ChildProcess child;
    auto command = program;
    command.addArray (args);
    // A host that cannot be started is reported as exit code -1 with no lines, rather than as a
    // run that printed nothing.
    if (! child.start (command, streams))
        return { -1, {} };
    // Output is read to the end before waiting, so a host that writes a lot cannot block on a full
    // pipe; the 30-second wait then mostly collects the exit code.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    // Debug builds of JUCE announce their version on start-up.
    juce::StringArray lines;
    // trimEnd drops the trailing newline so fromLines adds no empty last line; order is kept, so
    // lines[0] is the host's first line on the chosen streams.
    for (const auto& line : juce::StringArray::fromLines (output.trimEnd()))
        if (! line.startsWith ("JUCE v"))
            lines.add (line);
    return { (int) child.getExitCode(), lines };
}

// Runs the built host directly with stdout and stderr merged; tests that care which stream a
// message goes to pass their own streams.
Run runHost (const juce::StringArray& args, int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    return runHost ({ SAFFREL_HOST_BINARY }, args, streams);
}

// The first channel of a WAV file the host wrote, or an empty buffer.
juce::AudioBuffer<float> readFirstChannel (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // A file that cannot be opened as WAV gives no reader, and so an empty buffer that callers
    // reject with a sample-count check.
    if (reader == nullptr)
        return {};
    // lengthInSamples is narrowed to int; a five-second render at 48 kHz is 240000 samples.
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    // Reads only the left channel (true, false) into the buffer's single channel, starting at the
    // file's first sample.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return buffer;
}

// The generated phrase rendered in the 1x1 layout with further arguments, as
// read back from `out`; empty when the host fails.
juce::AudioBuffer<float> renderPluckMono (const juce::File& out, const juce::StringArray& furtherArgs)
{
    // Input and output come first because the host wants them before any option; furtherArgs are
    // appended after the layout.
    juce::StringArray args { "render", "pluck", out.getFullPathName(), "--layout", "1x1" };
    args.addArray (furtherArgs);
    const auto run = runHost (args);
    // A failed host adds a non-fatal failure carrying its output and returns an empty buffer,
    // which callers stop on with ASSERT_GT on the sample count.
    if (run.exitCode != 0)
    {
        ADD_FAILURE() << run.lines.joinIntoString ("\n");
        return {};
    }
    return readFirstChannel (out);
}
}

TEST (HeadlessHost, ParamsPrintsTheTable)
{
    // Each row is index, key, two values and the display text; with nothing set, the two values
    // are equal in every checked row.
    const auto run = runHost ({ "params" });
    ASSERT_EQ (run.exitCode, 0);
    // 45 rows, indices 0 to 44, the last of which is checked below.
    ASSERT_EQ (run.lines.size(), 45);
    EXPECT_EQ (run.lines[0], "0\tbypass\t1\t1\tOn");
    EXPECT_EQ (run.lines[4], "4\tgateThr\t0\t0\tinf");
    EXPECT_EQ (run.lines[11], "11\tampGain\t0.185000002\t0.185000002\t1.85");
    EXPECT_EQ (run.lines[27], "27\tmixAxis1\t0.21875\t0.21875\tCap: 44%, Edge: 56%");
    EXPECT_EQ (run.lines[41], "41\tmicRatio\t0.5\t0.5\tA: 50.00%, B: 50.00%");
    EXPECT_EQ (run.lines[44], "44\tautoResample\t0\t0\tOff");
}

TEST (HeadlessHost, TextsFollowSetValuesInOrder)
{
    // inputVol is set twice, and the later value, -0.25, is the one that shows in row 2.
    const auto run = runHost ({ "params", "--set", "gateThr=0.5", "--set", "fxSync=1", "--set", "fxSpeed=0.5",
                                "--set", "inputVol=1.5", "--set", "micPan1=-0.5", "--set", "inputVol=-0.25" });
    ASSERT_EQ (run.exitCode, 0);
    // The third column keeps the default 0 while the fourth shows the value set, 0.5, and the text
    // follows the set value.
    EXPECT_EQ (run.lines[4], "4\tgateThr\t0\t0.5\t-18.0618");
    // With fxSync set to 1, an fxSpeed of 0.5 reads as the note value 1/8D.
    EXPECT_EQ (run.lines[19], "19\tfxSpeed\t0\t0.5\t1/8D");
    // Values outside 0..1 are held at the nearer end.
    EXPECT_EQ (run.lines[2], "2\tinputVol\t0.5\t0\t0.00");
    // -0.5 is held at 0, which reads as fully left.
    EXPECT_EQ (run.lines[31], "31\tmicPan1\t0\t0\tL: 100%, R: 0%");
}

TEST (HeadlessHost, ErrorsGiveOneLineAndNonZeroExit)
{
    const TempFolder folder;
    const auto out = folder.file ("out.wav").getFullPathName();
    // Invocations the host must refuse. They cover an unknown key, a value that is not a number, a
    // missing value, a missing input, an unknown layout and a zero block size. They also cover a
    // missing response, an unknown command, a snapshot without an output, snapshot options it
    // refuses, and an output in a folder that cannot exist.
    const juce::StringArray bad[] {
        { "params", "--set", "noSuchKey=1" },
        { "params", "--set", "ampGain=loud" },
        { "params", "--set", "ampGain" },
        { "render", "/nonexistent/in.wav", out },
        { "render", "pluck", out, "--layout", "3x3" },
        { "render", "pluck", out, "--block", "0" },
        { "render", "pluck", out, "--ir", "/nonexistent/room.wav" },
        { "frobnicate" },
        { "snapshot" },
        { "snapshot", folder.file ("a.png").getFullPathName(), "--block", "64" },
        { "snapshot", folder.file ("a.png").getFullPathName(), "--ir", "/nonexistent/room.wav" },
        { "snapshot", folder.file ("a.png").getFullPathName(), "--state-in", "/nonexistent/state.bin" },
        { "snapshot", "/proc/no/such/folder/a.png" },
    };
    for (const auto& args : bad)
    {
        const auto run = runHost (args);
        EXPECT_NE (run.exitCode, 0) << args.joinIntoString (" ");
        // ASSERT leaves the test before lines[0] would be read from an empty array.
        ASSERT_GE (run.lines.size(), 1);
        EXPECT_TRUE (run.lines[0].startsWith ("saffrel-host: ")) << run.lines[0];
    }
}

namespace
{
// Every file below a folder, by its path relative to it.
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    // Recursive (true) and listing folders as well as files, so an empty folder a run creates is
    // seen too.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));
    // Sorted case-sensitively so two listings of the same tree compare equal once joined into
    // strings.
    names.sort (false);
    return names;
}
}

// Exit 0 for the usage, 1 for an input that is not taken, 2 for a wrong
// invocation; a failed run writes nothing, and its one line is on stderr. Each
// run starts in the folder of the fixtures, so that nothing it writes (a
// snapshot named "--help", say) can go unseen.
TEST (HeadlessHost, InvocationsGiveTheirExitCodeAndFirstLine)
{
    const TempFolder folder;
    const auto in = [&folder] (const char* name) { return folder.file (name).getFullPathName(); };

    // A real processor on program 5 supplies a preset and a state that this build accepts; the one
    // successful case below loads both.
    CorvantaSaffrelAudioProcessor source;
    source.setCurrentProgram (5);
    ASSERT_TRUE (source.savePresetFile (folder.file ("good.csp")));
    const auto state = patchtest::stateOf (source);
    ASSERT_TRUE (folder.file ("good.state").replaceWithData (state.getData(), state.getSize()));
    // cut.state holds only the first half of a valid state, so it is present but truncated.
    ASSERT_TRUE (folder.file ("cut.state").replaceWithData (state.getData(), state.getSize() / 2));
    const auto writeText = [&folder] (const char* name, const std::string& text) {
        return folder.file (name).replaceWithData (text.data(), text.size());
    };
    // Two states wrapped by chunkOfText that the host must refuse: one whose attribute text holds
    // a raw byte, and one with another root element.
    for (const auto& [name, text] : { std::pair { "latin1.state", "<orvanePatch a=\"caf\xe9\"/>" },
                                      std::pair { "foreign.state", "<otherRoot/>" } })
    {
        const auto block = patchtest::chunkOfText (text);
        ASSERT_TRUE (folder.file (name).replaceWithData (block.getData(), block.getSize()));
    }
    // foreign.csp is well-formed but names another product, which has its own refusal message.
    ASSERT_TRUE (writeText ("foreign.csp", "<orvanePatch><Properties deviceProductID=\"com.example.other\"/></orvanePatch>"));
    ASSERT_TRUE (writeText ("garbage.csp", "not a preset"));
    // A preset of this product whose irPath joins the folder path and the file name with raw bytes
    // in between; the whole preset must be refused.
    ASSERT_TRUE (writeText ("overlong.csp", "<orvanePatch><Properties deviceProductID=\"com.orvane.corvantasaffrel\">"
                                            "<Text property=\"irPath\">" + folder.path().getFullPathName().toStdString()
                                            + "\xc0\xaf\xc0\xae" "ir.wav</Text></Properties></orvanePatch>"));
    // a-folder is a directory given where a file is expected, both for reading and for writing.
    ASSERT_TRUE (folder.file ("a-folder").createDirectory());
    // The listing every case is checked against and restored to.
    const auto fixtures = filesBelow (folder.path());

    const auto usage = "usage: saffrel-host params [--set KEY=VALUE]...";
    const auto out = in ("out.wav");
    const auto png = in ("out.png");
    // Each case captures one stream only, so matching firstLine also proves which stream the
    // message went to.
    constexpr int toStdout = juce::ChildProcess::wantStdOut, toStderr = juce::ChildProcess::wantStdErr;
    // The line that refuses a fixture, given the text before its path.
    const auto refused = [&in] (const char* what, const char* name) {
        return "saffrel-host: " + juce::String (what) + ": " + in (name);
    };
    const auto noPreset = "preset file not taken (unreadable, or no preset)";
    const auto noState = "state file not taken (no state of this plug-in)";
    // firstLine is compared exactly, so each message's wording and the path it names are fixed.
    // --help after a command, even after options, prints usage, but an unknown command is reported
    // before its --help. The last row gives state, preset and program together and reports the
    // preset's load result on stdout.
    const struct { juce::StringArray args; int exitCode; int stream; juce::String firstLine; } cases[] {
        { { "--help" }, 0, toStdout, usage },
        { { "-h" }, 0, toStdout, usage },
        { { "help" }, 0, toStdout, usage },
        { { "params", "--help" }, 0, toStdout, usage },
        { { "snapshot", "--help" }, 0, toStdout, usage },
        { { "snapshot", "help" }, 0, toStdout, usage },
        { { "render", "-h" }, 0, toStdout, usage },
        { { "render", "pluck", out, "--program", "3", "--help" }, 0, toStdout, usage },
        { { "render", "pluck", out, "--preset", "/nonexistent.csp" }, 1, toStderr,
          "saffrel-host: preset file not found: /nonexistent.csp" },
        { { "render", "pluck", out, "--preset", in ("garbage.csp") }, 1, toStderr, refused (noPreset, "garbage.csp") },
        { { "render", "pluck", out, "--preset", in ("a-folder") }, 1, toStderr, refused (noPreset, "a-folder") },
        { { "render", "pluck", out, "--preset", in ("foreign.csp") }, 1, toStderr,
          refused ("preset file not taken (another product's preset)", "foreign.csp") },
        { { "render", "pluck", out, "--preset", in ("overlong.csp") }, 1, toStderr, refused (noPreset, "overlong.csp") },
        { { "snapshot", png, "--preset", in ("garbage.csp") }, 1, toStderr, refused (noPreset, "garbage.csp") },
        { { "render", "pluck", out, "--state-in", in ("none.state") }, 1, toStderr, refused ("state file not found", "none.state") },
        { { "render", "pluck", out, "--state-in", in ("a-folder") }, 1, toStderr, refused ("state file not readable", "a-folder") },
        { { "render", "pluck", out, "--state-in", in ("cut.state") }, 1, toStderr, refused (noState, "cut.state") },
        { { "render", "pluck", out, "--state-in", in ("latin1.state") }, 1, toStderr, refused (noState, "latin1.state") },
        { { "snapshot", png, "--state-in", in ("foreign.state") }, 1, toStderr, refused (noState, "foreign.state") },
        { { "render", "pluck", out, "--program", "24" }, 2, toStderr, "saffrel-host: bad program number '24' (0 to 23)" },
        { { "render", "pluck", out, "--program", "-1" }, 2, toStderr, "saffrel-host: bad program number '-1' (0 to 23)" },
        { { "snapshot", png, "--program", "1000" }, 2, toStderr, "saffrel-host: bad program number '1000' (0 to 23)" },
        { { "params", "--layout", "1x1" }, 2, toStderr, "saffrel-host: option --layout is only for render and snapshot" },
        { { "snapshot", png, "--state-out", in ("s.state") }, 2, toStderr, "saffrel-host: option --state-out is only for render" },
        { { "snapshot", "--set", "ampGain=1" }, 2, toStderr, "saffrel-host: snapshot needs an output file before its options" },
        { { "render", "--layout", "1x1", "pluck", out }, 2, toStderr,
          "saffrel-host: render needs an input and an output file before its options" },
        { { "frobnicate", "--help" }, 2, toStderr, "saffrel-host: unknown command 'frobnicate'" },
        { { "render", "pluck", out, "--state-out", in ("a-folder") }, 1, toStderr, "saffrel-host: cannot write " + in ("a-folder") },
        { { "render", "pluck", out, "--save-preset", in ("a-folder") }, 1, toStderr, "saffrel-host: cannot write " + in ("a-folder") },
        { { "render", "pluck", out, "--state-in", in ("good.state"), "--preset", in ("good.csp"), "--program", "23" }, 0, toStdout,
          "preset " + in ("good.csp") + ": result 1" },
    };

    // Each case runs in the same folder, so the clean-up at the end of the loop keeps cases
    // independent.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // /usr/bin/env -C starts the host inside the fixtures folder, so a relative output name
        // such as a snapshot called --help lands where filesBelow sees it.
        const auto run = runHost ({ "/usr/bin/env", "-C", folder.path().getFullPathName(), SAFFREL_HOST_BINARY }, c.args, c.stream);
        EXPECT_EQ (run.exitCode, c.exitCode);
        // An empty output is shown as (nothing), so the failure message says so instead of reading
        // a line that is not there.
        EXPECT_EQ (run.lines.isEmpty() ? juce::String ("(nothing)") : run.lines[0], c.firstLine);
        const auto after = filesBelow (folder.path());
        // Failures and usage must leave the folder as the fixtures were; the successful row must
        // have written out.wav.
        if (c.exitCode != 0 || c.firstLine == usage)
            EXPECT_EQ (after.joinIntoString (", "), fixtures.joinIntoString (", "));
        else
            EXPECT_TRUE (juce::File (out).existsAsFile());
        // The next case starts from the fixtures alone.
        for (const auto& name : after)
            if (! fixtures.contains (name))
                folder.path().getChildFile (name).deleteRecursively();
    }
}

// The render is written last: when it cannot be written, the state and preset
// written before it are put back as they were, a new one removed.
TEST (HeadlessHost, ARenderThatCannotBeWrittenPutsBackTheOtherOutputs)
{
    const TempFolder folder;
    const auto oldState = folder.file ("old.state");
    // Known text in old.state shows whether the failed run put the old state back.
    ASSERT_TRUE (oldState.replaceWithText ("what was there"));
    const auto newPreset = folder.file ("new.csp");
    ASSERT_TRUE (folder.file ("a-folder").createDirectory());

    // The render output is a directory, so writing it fails after the state and preset have been
    // written.
    const auto run = runHost ({ "render", "pluck", folder.file ("a-folder").getFullPathName(), "--state-out",
                                oldState.getFullPathName(), "--save-preset", newPreset.getFullPathName() },
                              juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.lines, juce::StringArray ("saffrel-host: cannot write " + folder.file ("a-folder").getFullPathName()));
    EXPECT_EQ (oldState.loadFileAsString(), "what was there");
    EXPECT_FALSE (newPreset.exists());
    // Only the fixtures remain: the new preset is removed and no other file is left beside them.
    EXPECT_EQ (filesBelow (folder.path()), juce::StringArray ({ "a-folder", "old.state" }));
}

// A response file that is there but gives no response ends the run as a
// missing one does, with one line on stderr that names it, and writes nothing.
TEST (HeadlessHost, AResponseThatCannotBeReadIsNamedOnStderr)
{
    using namespace WavTestFiles;
    const TempFolder folder;
    const auto out = folder.file ("out.wav");
    const auto stderrOnly = juce::ChildProcess::wantStdErr;

    // A missing response fixes the exit code that each unreadable file below must match.
    const auto missing = runHost ({ "render", "pluck", out.getFullPathName(), "--ir", folder.file ("none.wav").getFullPathName() }, stderrOnly);
    ASSERT_NE (missing.exitCode, 0);
    ASSERT_FALSE (out.exists());

    // Returns the first n bytes of a byte vector; used to cut a WAV header to 20 bytes.
    const auto firstBytes = [] (Bytes b, size_t n) { b.resize (n); return b; };
    // Files that exist but give no response: empty, plain text, another encoding, 8-bit samples, a
    // data chunk with no samples, and a header cut short.
    const struct { const char* name; Bytes bytes; } files[] {
        { "empty.wav", {} },
        { "text.wav", { 'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e' } },
        { "adpcm.wav", wav ({ 2, 1, 44100, 4 }, pcm16 ({ 1, 2, 3, 4 })) },
        { "8-bit.wav", wav ({ 1, 1, 44100, 8 }, { 1, 2, 3, 4 }) },
        { "no-samples.wav", wav ({ 1, 1, 44100, 16 }, {}) },
        { "cut-header.wav", firstBytes (wav ({ 1, 1, 44100, 16 }, pcm16 ({ 1000 })), 20) },
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.name);
        // Each TempWav is written under its case name, and the message must name that path.
        const TempWav ir (f.bytes, f.name);
        const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--ir", ir.getPath() }, stderrOnly);
        EXPECT_EQ (run.exitCode, missing.exitCode);
        // Exactly one line on stderr: the error and nothing else.
        ASSERT_EQ (run.lines.size(), 1);
        EXPECT_TRUE (run.lines[0].startsWith ("saffrel-host: ")) << run.lines[0];
        EXPECT_TRUE (run.lines[0].contains (ir.getPath())) << run.lines[0];
        // No partial render is left behind.
        EXPECT_FALSE (out.exists());
    }

    // The same file made readable renders.
    const TempWav good (wav ({ 1, 1, 44100, 16 }, pcm16 ({ 1000, 500 })));
    // A two-sample 16-bit mono file is taken, so the failures above come from the file contents
    // rather than from how --ir is handled.
    const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--ir", good.getPath() }, stderrOnly);
    EXPECT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");
    EXPECT_TRUE (out.existsAsFile());
}

TEST (HeadlessHost, RenderWritesFloatWavWithTheLayoutsChannels)
{
    const TempFolder folder;
    const auto& dir = folder.path();
    struct Case { const char* layout; int channels; };
    for (auto c : { Case { "1x1", 1 }, Case { "1x2", 2 }, Case { "2x2", 2 } })
    {
        // One output per layout, so each reader sees only the file of its own case.
        const auto out = dir.getChildFile (juce::String ("out-") + c.layout + ".wav");
        // A block size of 100 is not a power of two; the file length must still come out at
        // exactly five seconds.
        const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--layout", c.layout, "--block", "100" });
        ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        // The render rate is 48 kHz whatever the layout.
        EXPECT_EQ (reader->sampleRate, 48000.0);
        // four seconds of phrase and one of tail
        EXPECT_EQ (reader->lengthInSamples, 5 * 48000);
    }
}

TEST (HeadlessHost, RenderWithAUserResponseLoadsItBeforePreparing)
{
    // A response of a single late tap: the output is the input delayed by 100 samples.
    std::vector<float> taps (200, 0.0f);
    taps[100] = 1.0f;
    // The response is written at 48 kHz, the rate the host renders at.
    const WavTestFiles::TempWav ir (WavTestFiles::floatWav (taps, 1, 48000));
    const TempFolder folder;
    const auto& dir = folder.path();

    juce::Array<juce::AudioBuffer<float>> renders;
    for (bool withIr : { false, true })
    {
        const auto out = dir.getChildFile (withIr ? "with.wav" : "without.wav");
        // Both renders use the same phrase and settings; only the --ir arguments differ.
        const auto buffer = renderPluckMono (out, withIr ? juce::StringArray { "--ir", ir.getPath() } : juce::StringArray());
        ASSERT_GT (buffer.getNumSamples(), 0);
        renders.add (buffer);
    }

    // Both renders start from the same processor state, so the late tap (windowed to
    // w(100) = 1 at the peak, times the engine's 0.2) moves the output by 100 samples.
    const auto& without = renders.getReference (0);
    const auto& with = renders.getReference (1);
    double energyWithout = 0.0;
    // Checks the first second, 48000 samples; index i + 100 stays well inside the 240000-sample
    // render.
    for (int i = 0; i < 48000; ++i)
    {
        EXPECT_NEAR (with.getSample (0, i + 100), 0.2f * without.getSample (0, i), 1.0e-5f) << i;
        energyWithout += std::abs (without.getSample (0, i));
    }
    // The summed magnitude keeps the test from passing on two silent renders.
    EXPECT_GT (energyWithout, 1.0);
}

// Values beyond 0..1 given with --set (which used to drive the type C models to
// NaN for good) render exactly as the nearest valid values do.
TEST (HeadlessHost, OutOfRangeSetsRenderAsTheNearestValidValues)
{
    const TempFolder folder;
    // Each valid value is where its out-of-range counterpart should be held: 1e30 and 4 go to 1,
    // -3 goes to 0, and 3 goes to 1.
    const juce::StringArray valid { "--set", "ampType=1", "--set", "ampChannel=1", "--set", "ampGain=0", "--set", "ampMaster=1" };
    const juce::StringArray outOfRange { "--set", "ampType=1e30", "--set", "ampChannel=4", "--set", "ampGain=-3", "--set", "ampMaster=3" };

    juce::Array<juce::AudioBuffer<float>> renders;
    for (const auto* sets : { &valid, &outOfRange })
    {
        // The pointer comparison picks the file name, so each set of arguments writes its own
        // render.
        const auto out = folder.file (sets == &valid ? "valid.wav" : "outside.wav");
        const auto buffer = renderPluckMono (out, *sets);
        ASSERT_GT (buffer.getNumSamples(), 0);
        renders.add (buffer);
    }

    const auto& expected = renders.getReference (0);
    const auto& actual = renders.getReference (1);
    // Equal lengths first, so the sample loop below reads inside both buffers.
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    double sum = 0.0;
    for (int i = 0; i < expected.getNumSamples(); ++i)
    {
        // isfinite is checked first so a NaN is reported as such, since a NaN compares unequal to
        // everything.
        ASSERT_TRUE (std::isfinite (actual.getSample (0, i))) << i;
        // Exact float equality, not a tolerance: the clamped run must match the valid one bit for
        // bit.
        ASSERT_EQ (actual.getSample (0, i), expected.getSample (0, i)) << i;
        sum += std::abs (expected.getSample (0, i));
    }
    // A mean magnitude above 1e-3 rules out both renders being silent.
    EXPECT_GT (sum / expected.getNumSamples(), 1.0e-3);
}

// Three host processes started together, on a machine their start-ups keep busy,
// render one phrase through a user response and both built-in cabinets (a stereo
// pair): the files are the same to the bit. At 48 kHz the convolvers run their
// 128- and 1024-point transforms, at 96 kHz their 256- and 2048-point ones.
TEST (HeadlessHost, RendersThroughAResponseAndTheCabinetsRepeatToTheBitAcrossProcesses)
{
    const TempFolder folder;

    // A stereo response of 8192 decaying noise taps, so that every partition of
    // either rate holds some of it.
    constexpr int responseTaps = 8192;
    std::mt19937 rng (29u);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> response;
    for (int i = 0; i < responseTaps; ++i)
        for (int channel = 0; channel < 2; ++channel)
            response.push_back (uniform (rng) * std::exp (-4.0f * (float) i / (float) responseTaps));
    const auto responseFile = folder.file ("response.wav");
    const auto responseBytes = WavTestFiles::floatWav (response, 2, 48000);
    ASSERT_TRUE (responseFile.replaceWithData (responseBytes.data(), responseBytes.size()));

    // Two decaying notes at 96 kHz; at 48 kHz the host's own phrase.
    constexpr double highRateHz = 96000.0;
    std::vector<float> phrase;
    // 1.5 s at 96 kHz is 144000 samples; the second note starts after t = 0.5 s, at sample 48000.
    for (int i = 0; i < (int) (1.5 * highRateHz); ++i)
    {
        const double t = i / highRateHz;
        double v = 0.3 * std::exp (-3.0 * t) * std::sin (2.0 * std::numbers::pi * 110.0 * t);
        if (t > 0.5)
            v += 0.3 * std::exp (-3.0 * (t - 0.5)) * std::sin (2.0 * std::numbers::pi * 164.8 * (t - 0.5));
        phrase.push_back ((float) v);
    }
    const auto phraseFile = folder.file ("phrase-96k.wav");
    const auto phraseBytes = WavTestFiles::floatWav (phrase, 1, (std::uint32_t) highRateHz);
    ASSERT_TRUE (phraseFile.replaceWithData (phraseBytes.data(), phraseBytes.size()));

    // The built-in phrase covers 48 kHz and the written file covers 96 kHz, with the same response
    // and cabinets.
    for (const auto& input : { juce::String ("pluck"), phraseFile.getFullPathName() })
    {
        SCOPED_TRACE (input);
        constexpr int numProcesses = 3;
        // All three are started before any of them is waited on, so they run at the same time.
        std::array<juce::ChildProcess, numProcesses> hosts;
        std::array<juce::File, numProcesses> outputs;

        for (int i = 0; i < numProcesses; ++i)
        {
            outputs[(size_t) i] = folder.file ("render-" + juce::String (i) + ".wav");
            // An old output is removed first, so a host that writes nothing cannot pass on the
            // file of the previous input.
            outputs[(size_t) i].deleteFile();
            // Every process gets the same command, so any difference between the files comes from
            // the run itself.
            const juce::StringArray command { SAFFREL_HOST_BINARY, "render", input, outputs[(size_t) i].getFullPathName(),
                                              "--layout", "1x2", "--set", "cabIrType=1", "--ir", responseFile.getFullPathName() };
            ASSERT_TRUE (hosts[(size_t) i].start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        }

        std::array<juce::MemoryBlock, numProcesses> renders;
        for (int i = 0; i < numProcesses; ++i)
        {
            // A host prints one line: waiting before reading cannot fill its pipe.
            auto& host = hosts[(size_t) i];
            ASSERT_TRUE (host.waitForProcessToFinish (120000)) << "render " << i << " still running";
            // On a non-zero exit the host's output is shown in the failure.
            ASSERT_EQ (host.getExitCode(), 0u) << host.readAllProcessOutput();
            ASSERT_TRUE (outputs[(size_t) i].loadFileAsData (renders[(size_t) i]));
        }

        // The renders carry sound.
        const auto left = readFirstChannel (outputs[0]);
        ASSERT_GT (left.getNumSamples(), 0);
        // The left channel's peak must exceed 1e-3, so matching files are not just silence.
        EXPECT_GT (left.getMagnitude (0, left.getNumSamples()), 1.0e-3f);

        for (int i = 1; i < numProcesses; ++i)
            EXPECT_TRUE (renders[(size_t) i] == renders[0]) << "render " << i << " differs from render 0";
    }
}

TEST (HeadlessHost, SnapshotsOfTwoSettingsDifferWhereTheControlsAre)
{
    const TempFolder folder;
    const auto plain = folder.file ("plain.png");
    const auto changed = folder.file ("changed.png");
    // Default settings first, then gain, cabinet response type and first cabinet changed in a
    // single run.
    ASSERT_EQ (runHost ({ "snapshot", plain.getFullPathName() }).exitCode, 0);
    const auto run = runHost ({ "snapshot", changed.getFullPathName(), "--set", "ampGain=1", "--set", "cabIrType=1",
                                "--set", "cabType1=1" });
    ASSERT_EQ (run.exitCode, 0);

    const auto a = juce::ImageFileFormat::loadFrom (plain);
    const auto b = juce::ImageFileFormat::loadFrom (changed);
    // Both pictures are the 650 by 500 window.
    ASSERT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 650, 500));
    ASSERT_EQ (b.getBounds(), a.getBounds());

    // Scans an area given as x, y, width and height, and returns at the first pixel that differs.
    const auto differs = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs ({ 109, 85, 48, 50 })) << "the gain knob";
    EXPECT_TRUE (differs ({ 63, 160, 207, 18 })) << "the first cabinet menu";
    EXPECT_TRUE (differs ({ 63, 212, 240, 21 })) << "the stereo level and pan sliders";
    // Areas the three settings do not touch must stay identical.
    EXPECT_FALSE (differs ({ 0, 0, 100, 30 })) << "the input section";
    EXPECT_FALSE (differs ({ 160, 85, 230, 50 })) << "the other amplifier knobs";
    EXPECT_FALSE (differs ({ 200, 300, 240, 90 })) << "the grille between the microphones";
}

// A state or preset whose response has since been moved or emptied would render
// as silence: render names the file on stderr, exits as for a missing --ir and
// writes nothing; snapshot says the same and still writes the window, which
// shows the name dimmed. With the response in place neither says anything.
TEST (HeadlessHost, AResponseThatAStateOrPresetNamesAndThatIsGoneIsSaidAloud)
{
    using namespace WavTestFiles;
    const TempFolder folder;
    // The response sits in a folder of its own, so the moved case can move that whole folder away.
    const auto response = folder.file ("Rooms/room.wav");
    ASSERT_TRUE (response.getParentDirectory().createDirectory());
    const auto responseBytes = floatWav ({ 1.0f, 0.5f, -0.25f }, 1, 44100);
    ASSERT_TRUE (response.replaceWithData (responseBytes.data(), responseBytes.size()));

    const auto state = folder.file ("session.state");
    const auto preset = folder.file ("Room.csp");
    const auto out = folder.file ("out.wav");
    const auto picture = folder.file ("window.png");
    // A run with --ir writes a state and a preset that both name the response; its render is then
    // deleted.
    ASSERT_EQ (runHost ({ "render", "pluck", out.getFullPathName(), "--ir", response.getFullPathName(),
                          "--state-out", state.getFullPathName(), "--save-preset", preset.getFullPathName() }).exitCode, 0);
    ASSERT_TRUE (out.deleteFile());

    const auto stderrOnly = juce::ChildProcess::wantStdErr;
    const juce::String message = "saffrel-host: impulse-response file not readable: " + response.getFullPathName();
    const std::array<juce::StringArray, 2> sources { juce::StringArray { "--state-in", state.getFullPathName() },
                                                     juce::StringArray { "--preset", preset.getFullPathName() } };
    const auto withSource = [] (juce::StringArray args, const juce::StringArray& source) { args.addArray (source); return args; };

    // With the response in place, both sources render and snapshot with exit 0 and nothing on
    // stderr.
    for (const auto& source : sources)
    {
        SCOPED_TRACE (source[0].toStdString());
        const auto rendered = runHost (withSource ({ "render", "pluck", out.getFullPathName() }, source), stderrOnly);
        EXPECT_EQ (rendered.exitCode, 0);
        EXPECT_TRUE (rendered.lines.isEmpty()) << rendered.lines.joinIntoString ("\n");
        EXPECT_TRUE (out.deleteFile());
        const auto shown = runHost (withSource ({ "snapshot", picture.getFullPathName() }, source), stderrOnly);
        EXPECT_EQ (shown.exitCode, 0);
        EXPECT_TRUE (shown.lines.isEmpty()) << shown.lines.joinIntoString ("\n");
        EXPECT_TRUE (picture.deleteFile());
    }

    const auto moved = folder.file ("Moved");
    // spoil breaks the response and mend restores it, so each case starts with it in place. The
    // moved case leaves no file at the path, while the emptied case leaves one of size zero.
    const struct { const char* name; std::function<bool()> spoil, mend; } cases[] {
        { "moved", [&] { return response.getParentDirectory().moveFileTo (moved); },
                   [&] { return moved.moveFileTo (response.getParentDirectory()); } },
        { "emptied", [&] { return response.deleteFile() && response.create().wasOk() && response.getSize() == 0; },
                     [&] { return response.replaceWithData (responseBytes.data(), responseBytes.size()); } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.spoil()) << c.name;
        for (const auto& source : sources)
        {
            SCOPED_TRACE (c.name + (" " + source[0].toStdString()));
            const auto rendered = runHost (withSource ({ "render", "pluck", out.getFullPathName() }, source), stderrOnly);
            // Render exits 1 with exactly one line and writes no output.
            EXPECT_EQ (rendered.exitCode, 1);
            EXPECT_EQ (rendered.lines, juce::StringArray (message));
            EXPECT_FALSE (out.exists());

            const auto shown = runHost (withSource ({ "snapshot", picture.getFullPathName() }, source), stderrOnly);
            // Snapshot still succeeds and writes a picture that loads, with the same one line on
            // stderr.
            EXPECT_EQ (shown.exitCode, 0);
            EXPECT_EQ (shown.lines, juce::StringArray (message));
            EXPECT_TRUE (juce::ImageFileFormat::loadFrom (picture).isValid());
            EXPECT_TRUE (picture.deleteFile());
        }
        // ASSERT, so a failed mend stops the test instead of spoiling the next case.
        ASSERT_TRUE (c.mend()) << c.name;
    }
}
