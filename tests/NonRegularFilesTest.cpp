/*
 * Checks that file reading and writing across the plugin treat anything other than a regular file
 * as unusable, without hanging. This covers FIFOs, links to FIFOs, sockets, directories and device
 * files, and applies to RegularFile, the impulse-response loader, the WAV header check, preset
 * loading and saving in the processor and the preset menu, state restore, and a separate host
 * process. SpecialPaths builds the set of such paths in a temporary folder. Each call that could
 * block runs under a Watchdog given the FIFO, and the tests expect it never had to release
 * anything. linkStatus taken before and after shows that nothing on disk was replaced.
 */
#include "dsp/cabinet/IRLoader2.h"
#include "dsp/cabinet/WavReader.h"
#include "files/RegularFile.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/ParamIndex.h"
#include "processor/PresetFiles.h"
#include "tests/ChainHarness.h"
#include "tests/HostProcess.h"
#include "tests/PatchTestSupport.h"
#include "tests/SpecialFiles.h"
#include "tests/UniformNoise.h"
#include "tests/WavTestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace specialfiles;
using patchtest::stateOf;

namespace
{
// Every kind of path that is not a regular file, made in `folder`; FIFOs first.
struct SpecialPaths
{
    // Members are initialised in declaration order, so fifo exists before linkToFifo is made to
    // point at it.
    explicit SpecialPaths (const TempFolder& folder, const juce::String& extension)
        : fifo (makeFifo (folder.file ("pipe" + extension))),
          linkToFifo (makeLink (folder.file ("pipe-link" + extension), fifo)),
          socket (makeSocket (folder.file ("socket" + extension))),
          directory (folder.file ("folder" + extension))
    {
        directory.createDirectory();
    }

    std::vector<juce::File> all() const
    {
        // The FIFOs come first; the three device files are added because they are character
        // devices that never end or stay empty.
        return { fifo, linkToFifo, socket, directory, juce::File ("/dev/zero"), juce::File ("/dev/urandom"), juce::File ("/dev/null") };
    }

    juce::File fifo, linkToFifo, socket, directory;
};

// Amplifier, effects and cabinets off: the user response is the only stage left.
void onlyTheUserResponse (CorvantaSaffrelAudioProcessor& p)
{
    // With amplifier, effects and both cabinet slots off, the output shows only what the user
    // response stage did.
    p.setParameter (ParamIndex::ampOn, 0.0f);
    p.setParameter (ParamIndex::fxOn, 0.0f);
    p.setParameter (ParamIndex::cabOn1, 0.0f);
    p.setParameter (ParamIndex::cabOn2, 0.0f);
}

bool allZero (const std::vector<float>& v)
{
    // Exact comparison: any nonzero sample, however tiny, makes this false.
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

bool allZero (const double* v, int n)
{
    return std::all_of (v, v + n, [] (double x) { return x == 0.0; });
}
} // namespace

TEST (RegularFile, OpensOnlyRegularFilesAndLinksToThem)
{
    const TempFolder folder;
    const SpecialPaths special (folder, "");
    const auto regular = folder.file ("regular");
    ASSERT_TRUE (regular.replaceWithText ("abc"));
    const auto linkToRegular = makeLink (folder.file ("link"), regular);
    const auto missing = folder.file ("missing");
    const auto dangling = makeLink (folder.file ("dangling"), missing);

    struct Case
    {
        juce::File file;
        bool opens, mayBeReplaced;
    };
    // A missing path or a dangling link cannot be opened but may still be created or replaced by a
    // save; the special paths can do neither.
    std::vector<Case> cases { { regular, true, true }, { linkToRegular, true, true },
                              { missing, false, true }, { dangling, false, true } };
    for (const auto& file : special.all())
        cases.push_back ({ file, false, false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Status of the path itself, not its target, so a link swapped for a file would show up.
        const auto before = linkStatus (c.file);
        {
            // Opening a FIFO for reading blocks under POSIX until a writer appears, so the
            // watchdog guards the open and read calls.
            const Watchdog dog ({ special.fifo });
            auto stream = RegularFile::openForReading (c.file);
            EXPECT_EQ (stream != nullptr, c.opens);
            if (stream != nullptr)
            {
                EXPECT_EQ (stream->readEntireStreamAsString(), "abc");
            }
            juce::MemoryBlock bytes;
            // With a 100-byte limit, readAll succeeds exactly when the file opens, and then holds
            // the 3 bytes of "abc"; on failure the block is left empty.
            EXPECT_EQ (RegularFile::readAll (c.file, 100, bytes), c.opens);
            EXPECT_EQ (bytes.getSize(), c.opens ? 3u : 0u);
            EXPECT_FALSE (dog.hadToRelease());
        }
        EXPECT_EQ (RegularFile::mayBeReplaced (c.file), c.mayBeReplaced);
        EXPECT_EQ (linkStatus (c.file), before);
    }

    // The size limit: a file of exactly the limit opens, one byte more does not.
    juce::MemoryBlock bytes;
    // A limit equal to the file size (3) is accepted, while a limit of 2 fails and empties the
    // block; the link behaves the same.
    EXPECT_TRUE (RegularFile::readAll (regular, 3, bytes));
    EXPECT_EQ (bytes.toString(), "abc");
    EXPECT_FALSE (RegularFile::readAll (regular, 2, bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (RegularFile::openForReading (linkToRegular, 2), nullptr);
}

TEST (NonRegularFiles, ResponsePathsThatAreNoRegularFileStageSilenceAtOnce)
{
    const TempFolder folder;
    const SpecialPaths special (folder, ".wav");
    const WavTestFiles::TempWav valid (WavTestFiles::floatWav (uniformNoise<float> (2 * 3000, 31, 0.8f), 2, 44100));
    const auto linkToValid = makeLink (folder.file ("link.wav"), valid.getFile());

    auto loader = std::make_unique<IRLoader2>();
    loader->setSampleRate (44100.0f);
    // Each load starts from reset and sets the resampling flag before the path; parametersChanged
    // comes last.
    const auto load = [&loader] (const juce::File& file, bool autoResample) {
        loader->reset();
        loader->setAutoResample (autoResample);
        loader->setPath (file.getFullPathName());
        loader->parametersChanged();
    };
    // Copies the full maxIrLengthTaps staged for one channel, so whole responses can be compared.
    const auto stagedTaps = [&loader] (int channel) {
        const auto* ir = loader->getStagedIr (channel);
        return std::vector<double> (ir, ir + ZeroLatencyConvolver::maxIrLengthTaps);
    };

    load (valid.getFile(), false);
    const auto left = stagedTaps (0), right = stagedTaps (1);
    ASSERT_FALSE (allZero (left.data(), (int) left.size()));

    // A link to a regular file loads as the file does.
    load (linkToValid, false);
    EXPECT_EQ (loader->getNumChannels(), 2);
    EXPECT_EQ (stagedTaps (0), left);
    EXPECT_EQ (stagedTaps (1), right);

    for (const auto& file : special.all())
    {
        for (const bool autoResample : { false, true })
        {
            SCOPED_TRACE (file.getFullPathName() + (autoResample ? ", resampling" : ""));
            // A valid stereo response is loaded first, so that a refused path must actively clear
            // it to one silent channel.
            load (valid.getFile(), false);
            ASSERT_EQ (loader->getNumChannels(), 2);

            const Watchdog dog ({ special.fifo });
            load (file, autoResample);
            // The header check that the response browser and menu refuse a file by.
            WavReader reader;
            // The WAV header check also fails, and its read must not block either.
            EXPECT_FALSE (reader.checkFile (file.getFullPathName().toRawUTF8()));
            EXPECT_FALSE (dog.hadToRelease());

            // A refused path leaves one channel, and every staged tap on both channels is zero.
            EXPECT_EQ (loader->getNumChannels(), 1);
            EXPECT_TRUE (allZero (loader->getStagedIr (0), ZeroLatencyConvolver::maxIrLengthTaps));
            EXPECT_TRUE (allZero (loader->getStagedIr (1), ZeroLatencyConvolver::maxIrLengthTaps));
        }
    }
}

TEST (NonRegularFiles, PresetPathsThatAreNoRegularFileOrTooLargeChangeNothing)
{
    const TempFolder folder;
    const SpecialPaths special (folder, ".csp");

    // A real preset, padded after its document with blanks to the limit, and one byte past it.
    const auto atLimit = folder.file ("limit.csp"), overLimit = folder.file ("over.csp");
    {
        CorvantaSaffrelAudioProcessor writer;
        writer.setParameter (ParamIndex::gateAtt, 0.7f);
        ASSERT_TRUE (writer.savePresetFile (atLimit));
        const auto text = atLimit.loadFileAsString();
        // The padding count uses the UTF-8 byte length, so the at-limit file is exactly
        // maxFileBytes; the over-limit one gets one more space. Unicode header bytes are not
        // written, so nothing else is added.
        const auto padded = text + juce::String::repeatedString (" ", (int) PresetFiles::maxFileBytes - text.getNumBytesAsUTF8());
        ASSERT_TRUE (atLimit.replaceWithText (padded, false, false, nullptr));
        ASSERT_TRUE (overLimit.replaceWithText (padded + " ", false, false, nullptr));
        ASSERT_EQ (atLimit.getSize(), PresetFiles::maxFileBytes);
    }

    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::gateAtt, 0.1f);
    processor.setIrPath ("/kept.wav");
    patchtest::clearFlags (processor);
    // The snapshot is taken after the flags are cleared; the processor differs from the preset
    // (0.1 against 0.7) and holds a response path, so a partial load would change it.
    const auto before = stateOf (processor);

    OrvaneSaffrelPresetMenu menu ("presetMenu_");
    menu.setRootFolder (folder.path().getFullPathName());

    auto refused = special.all();
    refused.push_back (overLimit);
    for (const auto& file : refused)
    {
        SCOPED_TRACE (file.getFullPathName());
        {
            const Watchdog dog ({ special.fifo });
            EXPECT_EQ (processor.loadPresetFile (file.getFullPathName()), PresetLoadResult::notPatch);
            EXPECT_EQ (menu.loadFile (&processor, file.getFullPathName()), PresetLoadResult::notPatch);
            // Pointing the menu at a refused file and checking for modification must not change
            // what it shows.
            menu.setCurrentFile (file.getFileName());
            const auto shown = menu.getText();
            menu.checkModified (&processor);
            EXPECT_EQ (menu.getText(), shown);
            EXPECT_FALSE (dog.hadToRelease());
        }
        // The processor state and its flags are untouched after each refusal.
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_FALSE (patchtest::anyFlag (processor));
    }

    // The file of exactly maxFileBytes is accepted and sets the knob to the preset's 0.7.
    EXPECT_EQ (processor.loadPresetFile (atLimit.getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::gateAtt), 0.7f);
}

TEST (NonRegularFiles, ResponsePathInAPresetOrAStateNamingAFifoLoadsAsSilence)
{
    const TempFolder folder;
    const auto fifo = makeFifo (folder.file ("pipe.wav"));
    std::vector<float> impulse (16, 0.0f);
    impulse[0] = 1.0f;
    const WavTestFiles::TempWav response (WavTestFiles::floatWav (impulse, 1, 44100));

    const auto preset = folder.file ("pipe.csp");
    juce::MemoryBlock state;
    {
        CorvantaSaffrelAudioProcessor writer;
        onlyTheUserResponse (writer);
        // Both the preset and the saved state name the FIFO as the user response.
        writer.setIrPath (fifo.getFullPathName());
        ASSERT_TRUE (writer.savePresetFile (preset));
        writer.getStateInformation (state);
    }

    const auto input = uniformNoise<float> (256, 32, 0.5f);
    for (const bool fromState : { false, true })
    {
        SCOPED_TRACE (fromState ? "state" : "preset");
        ChainHarness h (1, 1);
        onlyTheUserResponse (h.processor);
        h.processor.setIrPath (response.getPath());
        h.prepare (44100.0, 256);
        // The harness first gets a working 16-tap impulse, so that the later silence cannot be
        // mistaken for a response that was never set.
        EXPECT_NEAR (h.process (input)[0][100], 0.2f * input[100], 1.0e-6f);

        {
            const Watchdog dog ({ fifo });
            if (fromState)
            {
                // A host restores the state, then prepares.
                h.processor.setStateInformation (state.getData(), (int) state.getSize());
                // After restoring, the host prepares again; after a preset load, the housekeeping
                // tick plays that part.
                h.prepare (44100.0, 256);
            }
            else
            {
                EXPECT_EQ (h.processor.loadPresetFile (preset.getFullPathName()), PresetLoadResult::presetLoaded);
                h.processor.runHousekeeping();
            }
            EXPECT_FALSE (dog.hadToRelease());
        }

        // The FIFO path is kept and the user response stays active, but the loader holds one
        // silent channel, so the output is all zeros.
        EXPECT_EQ (h.processor.getIrPath(), fifo.getFullPathName());
        EXPECT_TRUE (h.processor.isUserIrActive());
        EXPECT_EQ (h.processor.getIrLoader().getNumChannels(), 1);
        EXPECT_TRUE (allZero (h.process (input)[0]));
        // The FIFO is still a FIFO, so loading neither replaced nor removed it.
        EXPECT_TRUE (isFifo (fifo));
    }
}

TEST (NonRegularFiles, SavesNeverReplaceWhatIsNoRegularFile)
{
    const TempFolder folder;
    const SpecialPaths special (folder, ".csp");
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::gateAtt, 0.3f);

    OrvaneSaffrelPresetMenu menu ("presetMenu_");
    menu.setRootFolder (folder.path().getFullPathName());

    // Only the paths inside the folder; the device files are not tried as save targets.
    for (const auto& file : { special.fifo, special.linkToFifo, special.socket, special.directory })
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto before = linkStatus (file);
        EXPECT_FALSE (processor.savePresetFile (file));
        EXPECT_EQ (linkStatus (file), before);

        // The menu's save reports nothing, as for any file that cannot be written.
        menu.saveFile (&processor, file.getFileName());
        EXPECT_EQ (linkStatus (file), before);
    }
    EXPECT_TRUE (isFifo (special.fifo));
    // Nothing was written beside them either.
    EXPECT_EQ (folder.path().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 4);

    // A regular file and a link to one are written as before.
    const auto regular = folder.file ("old.csp");
    ASSERT_TRUE (regular.replaceWithText ("old"));
    const auto link = makeLink (folder.file ("link.csp"), regular);
    // Saving through the link writes the regular file it targets, which a fresh processor then
    // loads with 0.3.
    for (const auto& file : { regular, link })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (processor.savePresetFile (file));
        CorvantaSaffrelAudioProcessor reader;
        EXPECT_EQ (reader.loadPresetFile (file.getFullPathName()), PresetLoadResult::presetLoaded);
        EXPECT_FLOAT_EQ (reader.getParameter (ParamIndex::gateAtt), 0.3f);
    }
}

TEST (NonRegularFiles, HostRefusesFifosAsPresetResponseAndStateFiles)
{
    const TempFolder folder;
    const auto presetFifo = makeFifo (folder.file ("preset.csp"));
    const auto irFifo = makeFifo (folder.file ("response.wav"));
    const auto stateFifo = makeFifo (folder.file ("state.bin"));
    const auto out = folder.file ("out.wav");

    // The preset and the response give nothing: the run ends before
    // rendering, naming the first of them.
    const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--preset", presetFifo.getFullPathName(),
                                "--ir", irFifo.getFullPathName(), "--state-out", stateFifo.getFullPathName() });
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 1u) << run.output;
    EXPECT_TRUE (run.output.contains ("saffrel-host: preset file not taken (unreadable, or no preset): " + presetFifo.getFullPathName()))
        << run.output;
    EXPECT_FALSE (run.output.contains ("impulse-response")) << run.output;
    EXPECT_FALSE (out.exists());

    // Without the preset, the FIFO response is reported by name and the render is not produced.
    const auto played = runHost ({ "render", "pluck", out.getFullPathName(), "--ir", irFifo.getFullPathName(),
                                   "--state-out", stateFifo.getFullPathName() });
    ASSERT_TRUE (played.finished) << played.output;
    EXPECT_EQ (played.exitCode, 1u) << played.output;
    EXPECT_TRUE (played.output.contains ("impulse-response file not readable: " + irFifo.getFullPathName())) << played.output;
    EXPECT_FALSE (out.exists());

    // Without them the render is made, but the state cannot be written: the
    // run fails, leaving no render behind.
    const auto rendered = runHost ({ "render", "pluck", out.getFullPathName(), "--state-out", stateFifo.getFullPathName() });
    ASSERT_TRUE (rendered.finished) << rendered.output;
    EXPECT_EQ (rendered.exitCode, 1u) << rendered.output;
    EXPECT_TRUE (rendered.output.contains ("cannot write " + stateFifo.getFullPathName())) << rendered.output;
    EXPECT_FALSE (out.exists());

    // Saving a preset onto a FIFO fails with "cannot write" and status 1.
    const auto saved = runHost ({ "render", "pluck", folder.file ("out2.wav").getFullPathName(), "--save-preset", presetFifo.getFullPathName() });
    ASSERT_TRUE (saved.finished) << saved.output;
    EXPECT_EQ (saved.exitCode, 1u) << saved.output;
    EXPECT_TRUE (saved.output.contains ("cannot write " + presetFifo.getFullPathName())) << saved.output;

    // Restoring state from a FIFO fails as unreadable rather than blocking.
    const auto restored = runHost ({ "render", "pluck", folder.file ("out3.wav").getFullPathName(), "--state-in", stateFifo.getFullPathName() });
    ASSERT_TRUE (restored.finished) << restored.output;
    EXPECT_EQ (restored.exitCode, 1u) << restored.output;
    EXPECT_TRUE (restored.output.contains ("state file not readable")) << restored.output;

    // Each of the three FIFOs is still a FIFO after all the runs.
    for (const auto& fifo : { presetFifo, irFifo, stateFifo })
        EXPECT_TRUE (isFifo (fifo)) << fifo.getFullPathName();
}
