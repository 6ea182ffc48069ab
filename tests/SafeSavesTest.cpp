/*
 * Checks that saving a preset or state file either replaces the old file whole or leaves it and
 * its folder exactly as they were. SafeFileWriter::replaceWithData is first driven with injected
 * write calls that refuse, fail or trickle bytes. The processor's savePresetFile is then run on a
 * small mounted disk filled almost to the top, through symbolic links, on write-protected files
 * and with the longest legal names. The host program and the editor window are checked last: each
 * must report the failed save and keep the files, the preset name and the modified mark. Each test
 * snapshots bytes and folder names before acting and compares them afterwards.
 */
#include "files/SafeFileWriter.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "editor/OrvaneSaffrelOverwriteComponent2.h"
#include "editor/OrvaneSaffrelPresetBrowser.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ParamIndex.h"
#include "tests/DialogTestSupport.h"
#include "tests/FolderContents.h"
#include "tests/HostProcess.h"
#include "tests/PatchTestSupport.h"
#include "tests/SmallDisk.h"
#include "tests/SpecialFiles.h"
#include "tests/TempFolder.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace dialogtest;
using namespace foldercontents;
using specialfiles::isLink;
using specialfiles::linkText;
using specialfiles::makeLinkReading;

namespace
{
// Tests that need a mounted small disk skip with this text; it names the test that covers refused
// writes without a mount.
constexpr const char* noMountText = "no tmpfs can be mounted here; SafeFileWriter.RefusedBytesLeaveTheFileAsItWas covers the refused writes";

// Reads the mode with lstat, so a link reports its own mode and not its target's. Only the
// permission bits 0777 are kept, and 0 is returned when lstat fails, a mode that none of the cases
// below sets.
mode_t permissionsOf (const juce::File& file)
{
    struct stat status {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

// The gain a preset file holds, or -1 when it does not load.
float gainIn (const juce::File& preset)
{
    // A fresh processor reads the file, so the gain it reports comes only from the file and not
    // from whatever state the saving processor still holds.
    CorvantaSaffrelAudioProcessor reader;
    if (reader.loadPresetFile (preset.getFullPathName()) != PresetLoadResult::presetLoaded)
        return -1.0f;
    return reader.getParameter (ParamIndex::ampGain);
}

// A response path long enough to make a preset file larger than one 4096-byte page.
juce::String longResponsePath()
{
    // 300 copies of the 7-character "folder/" make 2100 characters; the save tests assert that the
    // resulting preset really is larger than 4096 bytes before they rely on it.
    return "/missing/" + juce::String::repeatedString ("folder/", 300) + "cab.wav";
}

// Cycles through 23 letters, so byte 23 is 'a' again. Because 4096 = 23 × 178 + 2, a block landing
// one page away from its place would not match.
std::vector<char> pattern (std::size_t numBytes)
{
    std::vector<char> bytes (numBytes);
    for (std::size_t i = 0; i < numBytes; ++i)
        bytes[i] = (char) ('a' + i % 23);
    return bytes;
}
} // namespace

//==============================================================================
TEST (SafeFileWriter, RefusedBytesLeaveTheFileAsItWas)
{
    using Write = SafeFileWriter::WriteCall;
    // A disk with `room` bytes left takes what fits and then refuses, as write(2) does.
    const auto diskWithRoom = [] (std::size_t room)
    {
        // The count sits behind a shared pointer so that every copy of the returned callable draws
        // from the same room. It is also never refilled: with room 4096 the first call of a case
        // uses it all, and every later call then meets a full disk.
        auto left = std::make_shared<std::size_t> (room);
        return Write ([left] (int fd, const void* data, std::size_t n) -> ssize_t
        {
            // Reports a full disk the way write(2) does, with -1 and errno set to ENOSPC.
            if (*left == 0)
            {
                errno = ENOSPC;
                return -1;
            }
            // Takes what fits. With room 4096 and 5000 bytes asked for, 4096 are written and the
            // next call fails with ENOSPC.
            const auto now = std::min (n, *left);
            *left -= now;
            return ::write (fd, data, now);
        });
    };
    // The last case returns 0 without an error. replaceWithData must count this as a failure,
    // which the expectations check; a writer that kept retrying on 0 would never finish.
    const struct { const char* what; Write write; } cases[] {
        { "no room at all", diskWithRoom (0) },
        { "room for a part, then none", diskWithRoom (4096) },
        { "an input/output error", [] (int, const void*, std::size_t) -> ssize_t { errno = EIO; return -1; } },
        { "a write that writes nothing", [] (int, const void*, std::size_t) -> ssize_t { return 0; } },
    };

    const TempFolder folder;
    const auto existing = folder.file ("p.csp");
    const auto missing = folder.file ("new.csp");
    ASSERT_TRUE (existing.replaceWithText ("the old preset"));
    const auto oldBytes = bytesOf (existing);
    // Taken after "p.csp" exists, so a leftover temporary file or a created "new.csp" would change
    // the list.
    const auto names = namesIn (folder.path());
    const auto data = pattern (5000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both an existing file and a file not there yet are tried, so failures are covered both
        // when replacing and when creating.
        EXPECT_FALSE (SafeFileWriter::replaceWithData (existing, data.data(), data.size(), folder.path(), c.write));
        EXPECT_FALSE (SafeFileWriter::replaceWithData (missing, data.data(), data.size(), folder.path(), c.write));
        EXPECT_EQ (bytesOf (existing), oldBytes);
        EXPECT_EQ (namesIn (folder.path()), names) << "no temporary file, no new file";
    }
}

TEST (SafeFileWriter, ShortAndInterruptedWritesAreFollowedToTheEnd)
{
    // At most 7 bytes a call, and every third call interrupted before it writes.
    int calls = 0;
    const auto trickle = [&calls] (int fd, const void* data, std::size_t n) -> ssize_t
    {
        // Calls 3, 6, 9 and so on fail with EINTR. The writer must retry these rather than give
        // up, or the save below would fail.
        if (++calls % 3 == 0)
        {
            errno = EINTR;
            return -1;
        }
        // At most 7 bytes a call. If the data alone goes through this call, 5000 bytes need 715
        // successful calls, which makes 1072 calls once the 357 interrupted ones are counted.
        return ::write (fd, data, std::min<std::size_t> (n, 7));
    };

    const TempFolder folder;
    const auto file = folder.file ("p.csp");
    ASSERT_TRUE (file.replaceWithText ("the old preset"));
    const auto data = pattern (5000);
    ASSERT_TRUE (SafeFileWriter::replaceWithData (file, data.data(), data.size(), folder.path(), trickle));
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock (data.data(), data.size()));
    // Only the target is left, so no temporary file stays behind after a save that succeeded.
    EXPECT_EQ (namesIn (folder.path()), juce::StringArray ("p.csp"));
}

//==============================================================================
TEST (SafeSaves, AFullDiskLeavesTheOldPresetAsItWas)
{
    // 0 leaves the disk completely full. 4096 leaves one page free, which is still less than the
    // new preset needs, as asserted below.
    for (const std::int64_t freeBytes : { 0, 4096 })
    {
        SCOPED_TRACE ("bytes free: " + juce::String (freeBytes));
        const TempFolder folder;
        const SmallDisk disk (folder.file ("disk"), 256);
        if (! disk.isMounted())
            GTEST_SKIP() << noMountText;

        CorvantaSaffrelAudioProcessor processor;
        // The long response path is what makes the preset bigger than the free page.
        processor.setIrPath (longResponsePath());
        processor.setParameter (ParamIndex::ampGain, 0.25f);
        const auto preset = disk.file ("p.csp");
        // This first save happens while the disk still has room; it gives the old bytes that the
        // failed save must keep.
        ASSERT_TRUE (processor.savePresetFile (preset));
        ASSERT_GT (preset.getSize(), 4096) << "the new preset must not fit";
        const auto oldBytes = bytesOf (preset);

        processor.setParameter (ParamIndex::ampGain, 0.75f);
        ASSERT_TRUE (disk.fill (freeBytes));
        // Taken after fill, so the files the filling made are part of the expected list.
        const auto names = namesIn (folder.file ("disk"));
        EXPECT_FALSE (processor.savePresetFile (preset));
        EXPECT_EQ (bytesOf (preset), oldBytes);
        EXPECT_EQ (namesIn (folder.file ("disk")), names);

        // With the space back, the same save goes through.
        ASSERT_TRUE (disk.empty());
        EXPECT_TRUE (processor.savePresetFile (preset));
        EXPECT_FLOAT_EQ (gainIn (preset), 0.75f);
    }
}

TEST (SafeSaves, HostSaysCannotWriteAndKeepsTheOldFilesOnAFullDisk)
{
    const TempFolder folder;
    const SmallDisk disk (folder.file ("disk"), 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << noMountText;

    // The preset the host loads makes its own preset larger than the 4096 bytes
    // left: it names a response deep down a long chain of folders, which is
    // there, since the host refuses to render a response it cannot read.
    const auto response = folder.file (juce::String::repeatedString ("folder/", 300) + "cab.wav");
    // A two-sample, one-channel float WAV at 44100 Hz, just enough for the host to read as a
    // response.
    const auto responseBytes = WavTestFiles::floatWav ({ 1.0f, 0.5f }, 1, 44100);
    ASSERT_TRUE (response.getParentDirectory().createDirectory());
    ASSERT_TRUE (response.replaceWithData (responseBytes.data(), responseBytes.size()));
    CorvantaSaffrelAudioProcessor processor;
    processor.setIrPath (response.getFullPathName());
    const auto input = folder.file ("in.csp");
    // The input preset is written outside the small disk, so the host can read it whatever room
    // the disk has left.
    ASSERT_TRUE (processor.savePresetFile (input));
    const auto preset = disk.file ("p.csp");
    const auto state = disk.file ("s.bin");
    // The preset and the state on the disk are the files the host is told to overwrite. Their
    // bytes are kept for comparison.
    ASSERT_TRUE (processor.savePresetFile (preset));
    juce::MemoryBlock stateBytes;
    processor.getStateInformation (stateBytes);
    ASSERT_TRUE (state.replaceWithData (stateBytes.getData(), stateBytes.getSize()));
    const auto oldPreset = bytesOf (preset), oldState = bytesOf (state);

    // Leaves 4096 bytes free, less than the host's new preset or state needs.
    ASSERT_TRUE (disk.fill (4096));
    const auto names = namesIn (folder.file ("disk"));
    // Each option runs on its own. Both files are checked after each run, so neither option may
    // touch the other's file.
    for (const auto& [option, file] : { std::pair { "--save-preset", preset }, std::pair { "--state-out", state } })
    {
        SCOPED_TRACE (option);
        const auto run = runHost ({ "render", "pluck", folder.file ("out.wav").getFullPathName(), "--preset", input.getFullPathName(),
                                    "--set", "ampGain=0.9", option, file.getFullPathName() });
        ASSERT_TRUE (run.finished) << run.output;
        // The host must exit with code 1 and name the file it could not write.
        EXPECT_EQ (run.exitCode, 1u) << run.output;
        EXPECT_TRUE (run.output.contains ("saffrel-host: cannot write " + file.getFullPathName())) << run.output;
        EXPECT_EQ (bytesOf (preset), oldPreset);
        EXPECT_EQ (bytesOf (state), oldState);
        EXPECT_EQ (namesIn (folder.file ("disk")), names);
    }
}

TEST (SafeSaves, ALinkIsWrittenThroughOnlyToAFileInsideTheFolderSavedInto)
{
    const TempFolder folder;
    const auto presets = folder.file ("presets");
    const auto store = folder.file ("store");
    ASSERT_TRUE (presets.getChildFile ("Sub").createDirectory());
    ASSERT_TRUE (store.createDirectory());
    const auto real = presets.getChildFile ("Sub/real.csp");
    const auto elsewhere = store.getChildFile ("real.csp");

    // Links in the preset folder, as made by `ln -s`: name and text; the first
    // is saved through.
    using Links = std::vector<std::pair<const char*, juce::String>>;
    const struct
    {
        const char* what;
        Links links;
        // True only where the links end at a file that already exists inside the presets folder.
        // Links to files not there yet are refused even when they point inside.
        bool saved;
    } cases[] {
        { "absolute, inside", { { "abs.csp", real.getFullPathName() } }, true },
        { "relative, inside", { { "rel.csp", "Sub/real.csp" } }, true },
        { "a chain of two, inside", { { "first.csp", "second.csp" }, { "second.csp", "Sub/real.csp" } }, true },
        { "from a sub-folder up to the root", { { "Sub/up.csp", "../Sub/real.csp" } }, true },
        { "absolute, out", { { "abs.csp", elsewhere.getFullPathName() } }, false },
        { "relative, out", { { "rel.csp", "../store/real.csp" } }, false },
        { "a chain that ends out", { { "first.csp", "second.csp" }, { "second.csp", "../store/real.csp" } }, false },
        { "to a file not there yet, inside", { { "ahead.csp", "Sub/later.csp" } }, false },
        { "to a file not there yet, out", { { "ahead.csp", "../store/later.csp" } }, false },
        { "to a folder out", { { "Linked", store.getFullPathName() } }, false },
    };

    // One processor serves every case; only its gain changes.
    CorvantaSaffrelAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both targets are reset each case, because a saved case overwrites "real.csp".
        ASSERT_TRUE (real.replaceWithText ("the old preset"));
        ASSERT_TRUE (elsewhere.replaceWithText ("the old preset"));
        for (const auto& [name, text] : c.links)
            ASSERT_NO_FATAL_FAILURE (makeLinkReading (presets.getChildFile (name), text));
        // Snapshots the three folders so that any stray temporary or new file in any of them fails
        // the case.
        const auto presetNames = namesIn (presets), subNames = namesIn (presets.getChildFile ("Sub")), storeNames = namesIn (store);
        const auto oldBytes = bytesOf (real);
        // Through a linked folder: a file there, and one not there yet.
        const auto saved = juce::String (c.links.front().first) == "Linked" ? presets.getChildFile ("Linked/real.csp")
                                                                           : presets.getChildFile (c.links.front().first);

        processor.setParameter (ParamIndex::ampGain, 0.375f);
        // The second argument is the folder saved into; the expectations show that a link
        // resolving outside it is refused.
        EXPECT_EQ (processor.savePresetFile (saved, presets), c.saved);
        if (c.saved)
            EXPECT_FLOAT_EQ (gainIn (real), 0.375f);
        else
            EXPECT_EQ (bytesOf (real), oldBytes);
        // Both targets started with the same text, so the old bytes of "real.csp" serve for
        // "elsewhere" too.
        EXPECT_EQ (bytesOf (elsewhere), oldBytes) << "nothing is written outside the folder";
        if (juce::String (c.links.front().first) == "Linked")
            EXPECT_FALSE (processor.savePresetFile (presets.getChildFile ("Linked/new.csp"), presets));
        // Links must still be links with unchanged text, so the save writes through them instead
        // of replacing them with plain files.
        for (const auto& [name, text] : c.links)
        {
            EXPECT_TRUE (isLink (presets.getChildFile (name))) << name;
            EXPECT_EQ (linkText (presets.getChildFile (name)), text) << name;
        }
        EXPECT_EQ (namesIn (presets), presetNames);
        EXPECT_EQ (namesIn (presets.getChildFile ("Sub")), subNames);
        EXPECT_EQ (namesIn (store), storeNames);

        // The links are removed so that the next case starts with only "Sub" in the presets
        // folder.
        for (const auto& link : c.links)
            presets.getChildFile (link.first).deleteFile();
    }

    // Names that climb out with ".." are refused too, and make no folder.
    for (const auto* name : { "../store/real.csp", "New/../../store/new.csp" })
    {
        SCOPED_TRACE (name);
        const auto storeNames = namesIn (store);
        // Built by joining strings, so the name handed to savePresetFile carries the ".." parts as
        // written.
        const auto file = juce::File (presets.getFullPathName() + "/" + name);
        EXPECT_FALSE (processor.savePresetFile (file, presets));
        EXPECT_EQ (namesIn (store), storeNames);
        // "New" must not be created, even though the second name passes through it.
        EXPECT_FALSE (presets.getChildFile ("New").exists());
    }

    // Links that lead round in a circle name no file: refused, both kept.
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presets.getChildFile ("ping.csp"), "pong.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presets.getChildFile ("pong.csp"), "ping.csp"));
    EXPECT_FALSE (processor.savePresetFile (presets.getChildFile ("ping.csp"), presets));
    EXPECT_EQ (linkText (presets.getChildFile ("ping.csp")), "pong.csp");
    // Only "Sub" and the two links remain, so the refused save made no file and kept both links.
    EXPECT_EQ (namesIn (presets), juce::StringArray ("Sub", "ping.csp", "pong.csp"));
}

TEST (SafeSaves, WriteProtectedPresetsAreRefusedAndOthersKeepTheirMode)
{
    // Only modes without the owner's write bit are refused.
    const struct { mode_t mode; bool saved; } cases[] {
        { 0444, false }, { 0400, false }, { 0600, true }, { 0640, true }, { 0664, true },
    };
    const TempFolder folder;
    CorvantaSaffrelAudioProcessor processor;
    processor.setParameter (ParamIndex::ampGain, 0.625f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.mode));
        // The mode in hexadecimal goes into the file name, so each case writes its own file.
        const auto file = folder.file ("p" + juce::String::toHexString ((int) c.mode) + ".csp");
        ASSERT_TRUE (file.replaceWithText ("the old preset"));
        // The mode is set after the text is written, because replaceWithText needs write access to
        // the file.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);
        const auto oldBytes = bytesOf (file);

        EXPECT_EQ (processor.savePresetFile (file), c.saved);
        // Both saved and refused files keep the mode they had, so a replacement carries over the
        // old permissions.
        EXPECT_EQ (permissionsOf (file), c.mode);
        if (c.saved)
            EXPECT_FLOAT_EQ (gainIn (file), 0.625f);
        else
            EXPECT_EQ (bytesOf (file), oldBytes);
    }
    // One file per case and nothing else, so no save left a temporary file behind.
    EXPECT_EQ (namesIn (folder.path()).size(), (int) std::size (cases)) << "no temporary file left";
}

TEST (SafeSaves, NamesOfTheLongestLegalLengthSave)
{
    // 255 bytes, the longest name the file systems here allow: in ASCII, and in
    // two-byte characters.
    const auto ascii = juce::String::repeatedString ("a", 251) + ".csp";
    // 125 two-byte characters are 250 bytes, and "a.csp" adds 5, making 255.
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125) + "a.csp";
    const TempFolder folder;
    CorvantaSaffrelAudioProcessor processor;
    for (const auto& name : { ascii, accented })
    {
        ASSERT_EQ (name.getNumBytesAsUTF8(), 255u);
        const auto file = folder.file (name);
        // The first gain creates the file, and the second replaces it at the same maximum length.
        for (const float gain : { 0.125f, 0.875f })   // a new file, then one replaced
        {
            processor.setParameter (ParamIndex::ampGain, gain);
            ASSERT_TRUE (processor.savePresetFile (file)) << name.length() << " characters";
            EXPECT_FLOAT_EQ (gainIn (file), gain);
        }
    }

    // One byte more is no legal name: refused, nothing left behind.
    EXPECT_FALSE (processor.savePresetFile (folder.file (ascii + "x")));
    EXPECT_EQ (namesIn (folder.path()), juce::StringArray (ascii, accented));
}

//==============================================================================
// The window with its preset folder on a disk of its own, two presets in it,
// "Lead.csp" current and the settings changed since: the name shows "Lead*".
class SaveInTheWindow : public DialogTest
{
protected:
    using Editor = CorvantaSaffrelAudioProcessorEditor;

    // Saves two presets larger than a page, opens the editor, then changes the gain so the menu
    // shows the modified mark.
    void SetUp() override
    {
        DialogTest::SetUp();
        // Returns before the editor exists, so TearDown must cope with a null editor.
        if (! disk.isMounted())
            GTEST_SKIP() << noMountText;

        processor->setIrPath (longResponsePath());
        processor->setParameter (ParamIndex::ampGain, 0.25f);
        ASSERT_TRUE (processor->savePresetFile (lead));
        ASSERT_TRUE (processor->savePresetFile (other));
        ASSERT_GT (lead.getSize(), 4096) << "the new preset must not fit";
        processor->setPresetName ("Lead.csp");

        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        // The editor's timer is allowed to run a few refreshes and is then stopped, so the test
        // calls timerCallback itself and controls when the menu updates.
        runFor (3 * Editor::refreshIntervalMs);
        editor->stopTimer();
        processor->setParameter (ParamIndex::ampGain, 0.75f);
        editor->timerCallback();
        ASSERT_EQ (menu().getText(), "Lead*");
    }

    void TearDown() override
    {
        // The processor is told before the editor it made is destroyed.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        DialogTest::TearDown();
    }

    OrvaneSaffrelPresetMenu& menu() { return child<OrvaneSaffrelPresetMenu> (*editor, "presetMenu_"); }
    OrvaneAlertComponent& alert() { return child<OrvaneAlertComponent> (*editor, "alert_"); }

    // Declared before presetFolder, so it is in place when getPresetFolder is called for that
    // member, since members are initialised in declaration order.
    patchtest::ScopedTempHome home;
    juce::File presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    // The small disk is mounted on the preset folder itself, so every save from the window lands
    // on it.
    SmallDisk disk { presetFolder, 256 };
    juce::File lead = presetFolder.getChildFile ("Lead.csp");
    juce::File other = presetFolder.getChildFile ("Other.csp");
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    // Declared after the processor, so it is destroyed first even without TearDown.
    std::unique_ptr<Editor> editor;
};

TEST_F (SaveInTheWindow, AFailedSaveSaysSoAndKeepsTheFilesTheNameAndTheMark)
{
    const auto leadBytes = bytesOf (lead), otherBytes = bytesOf (other);
    // Leaves 4096 bytes free, less than either preset needs.
    ASSERT_TRUE (disk.fill (4096));
    const auto names = namesIn (presetFolder);

    // After each failed save: the message box on top, and nothing changed.
    const auto expectReportedAndNothingSaved = [&]
    {
        EXPECT_TRUE (alert().isVisible());
        // The alert must be the modal component on top.
        EXPECT_TRUE (alert().isCurrentlyModal (true));
        EXPECT_EQ (alert().getMessage(), Editor::presetNotSavedText);
        EXPECT_EQ (menu().getText(), "Lead*");
        EXPECT_TRUE (menu().isModified());
        EXPECT_EQ (processor->getPresetName(), "Lead.csp");
        EXPECT_EQ (bytesOf (lead), leadBytes);
        EXPECT_EQ (bytesOf (other), otherBytes);
        EXPECT_EQ (namesIn (presetFolder), names);
        // Dismissing the alert is part of each check, so the next step starts with no alert
        // showing.
        click (button (alert(), "OK"));
        EXPECT_FALSE (alert().isVisible());
    };

    {
        SCOPED_TRACE ("Save Preset, over the current preset");
        // Menu result 1 is "Save Preset" per the trace; since the current preset exists, the
        // overwrite question comes first.
        editor->handleFileMenuResult (1);
        auto& question = child<OrvaneSaffrelOverwriteComponent> (*editor, "overwritePresetComponent_");
        ASSERT_TRUE (question.isVisible());
        click (button (question, "OK"));
        expectReportedAndNothingSaved();
        // After the alert is closed, nothing modal remains open.
        EXPECT_EQ (modalCount(), 0);
    }

    // The save browser stays open beneath the message, for another name.
    editor->handleFileMenuResult (2);
    auto& browser = child<OrvaneSaffrelPresetBrowser> (*editor, "savePresetBrowser_");
    auto& innerQuestion = child<OrvaneSaffrelOverwriteComponent2> (browser, "overwriteComponent_");
    // The browser enables its OK button in its timer callback, which is called here directly
    // instead of waiting for the timer.
    const auto chooseName = [&] (const juce::String& name)
    {
        browser.getFileBrowser()->setFileName (name);
        browser.timerCallback();
        ASSERT_TRUE (button (browser, "OK").isEnabled());
        click (button (browser, "OK"));
    };
    {
        SCOPED_TRACE ("Save Preset As..., a new name");
        ASSERT_NO_FATAL_FAILURE (chooseName ("New"));
        expectReportedAndNothingSaved();
        EXPECT_TRUE (browser.isVisible());
        EXPECT_TRUE (browser.isCurrentlyModal (true));
    }
    {
        SCOPED_TRACE ("Save Preset As..., the name of another preset");
        // "Other" exists, so the browser asks its own overwrite question before trying to save.
        ASSERT_NO_FATAL_FAILURE (chooseName ("Other"));
        ASSERT_TRUE (innerQuestion.isVisible());
        click (button (innerQuestion, "OK"));
        expectReportedAndNothingSaved();
        EXPECT_TRUE (browser.isVisible());
        EXPECT_TRUE (browser.isCurrentlyModal (true));
    }

    // With room again the same save goes through, closes the browser and clears the mark.
    ASSERT_TRUE (disk.empty());
    ASSERT_NO_FATAL_FAILURE (chooseName ("Other"));
    click (button (innerQuestion, "OK"));
    EXPECT_FALSE (alert().isVisible());
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (menu().getText(), "Other");
    EXPECT_EQ (processor->getPresetName(), "Other.csp");
    EXPECT_FLOAT_EQ (gainIn (other), 0.75f);
}
