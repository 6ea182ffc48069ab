/*
 * Tests the editor's file browsers. The first tests cover how the generic browser sets itself up
 * in each mode. A fixture then builds the preset save browser and the impulse-response load
 * browser as the editor would, over a temporary home folder. Each test drives a browser by showing
 * it, setting the list's root and typed name, and running its timer check, which decides whether
 * OK is enabled. It then clicks buttons and checks the files written, the processor's preset name
 * and IR path, the modal stack and the alert text. A second fixture builds the real editor on an
 * empty home to test the first save and the legibility of the file-name label.
 */
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/DialogImages.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneSaffrelIrBrowser.h"
#include "editor/OrvaneSaffrelOverwriteComponent2.h"
#include "editor/OrvaneSaffrelPresetBrowser.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "tests/DialogTestSupport.h"
#include "tests/IrTestFiles.h"
#include "tests/PatchTestSupport.h"
#include "tests/SparseWavFiles.h"
#include "tests/SpecialFiles.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dialogtest;
using irtest::fileWithPathLength;
using irtest::writeValidWav;

namespace
{
// Looked up on every call, so each test sees the documents location that applies while its
// fixture's temporary home exists.
juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
}

//==============================================================================
TEST (FileBrowserModes, FlagsOfEachMode)
{
    // Each mode is paired with the flags that flagsForMode must return for it. Modes 0 and 6 are
    // outside the handled set and give 0.
    const struct { int mode; int flags; } cases[] {
        { 1, 5 }, { 2, 0x15 }, { 3, 0x1d }, { 4, 9 }, { 5, 0x86 }, { 0, 0 }, { 6, 0 },
    };
    patchtest::TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        EXPECT_EQ (OrvaneFileBrowser::flagsForMode (c.mode), c.flags);

        OrvaneFileBrowser browser { "b", "t", temp.path(), "*", c.mode, 1, DialogImageIndex::ok };
        // With zero flags the browser builds no children and has no inner list, and show() is
        // expected to leave it hidden.
        if (c.flags == 0)
        {
            EXPECT_EQ (browser.getNumChildComponents(), 0);
            EXPECT_EQ (browser.getFileBrowser(), nullptr);
            browser.show();
            EXPECT_FALSE (browser.isVisible());
            continue;
        }
        EXPECT_EQ (browser.getLocalBounds(), juce::Rectangle<int> (640, 480));
        // Only mode 5 is a save browser, and only it gets the New Folder button and its component.
        EXPECT_EQ (browser.getFileBrowser()->isSaveMode(), c.mode == 5);
        EXPECT_EQ (findChild (browser, "New Folder") != nullptr, c.mode == 5);
        EXPECT_EQ (findChild (browser, "newFolderComponent_") != nullptr, c.mode == 5);
        // In the plain 640x480 browser, OK sits at the same place for every valid mode.
        EXPECT_EQ (button (browser, "OK").getBounds(), juce::Rectangle<int> (375, 435, 108, 30));
    }
}

TEST (FileBrowserModes, BlankWildcardListsEveryFile)
{
    patchtest::TempFolder temp;
    const auto notes = temp.file ("notes.txt"), impulse = temp.file ("IMPULSE.WAV");
    notes.replaceWithText ("x");
    impulse.replaceWithText ("x");

    // A blank or whitespace-only wildcard must list every file. "*.wav" matches IMPULSE.WAV in
    // spite of the upper-case name, but in mode 4 neither file is suitable, even the .WAV one.
    const struct { const char* wildcard; int mode; bool notesListed, impulseListed; } cases[] {
        { "", 1, true, true },
        { " \t\n\v\f\r", 1, true, true },
        { "*.wav", 1, false, true },
        { "*.wav", 4, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.wildcard).quoted() + " mode " + juce::String (c.mode));
        OrvaneFileBrowser browser { "b", "t", temp.path(), c.wildcard, c.mode, 2, DialogImageIndex::load };
        EXPECT_EQ (browser.getFileBrowser()->isFileSuitable (notes), c.notesListed);
        EXPECT_EQ (browser.getFileBrowser()->isFileSuitable (impulse), c.impulseListed);
    }
}

//==============================================================================
// The two browsers as the editor makes them, over a temporary documents folder.
class BrowserTest : public DialogTest
{
protected:
    // Points the menus at the folders and wildcards the editor uses, then adds both browsers,
    // hidden, to a plain parent component at the bounds the editor gives them.
    void SetUp() override
    {
        DialogTest::SetUp();
        presetMenu.setRootFolder (presetFolder.getFullPathName());
        presetMenu.setWildcard ("*.csp");
        irMenu.setWildcard ("*.wav");
        // The casts give the braced list a single element type. Without them, the two different
        // browser pointer types could not be deduced into one initializer_list.
        for (juce::Component* c : { (juce::Component*) &saveBrowser, (juce::Component*) &irBrowser })
        {
            editor.addChildComponent (c);
            c->setBounds (OrvaneFileBrowser::boundsInEditor());
        }
    }

    juce::FileBrowserComponent& saveList() { return *saveBrowser.getFileBrowser(); }
    juce::FileBrowserComponent& irList() { return *irBrowser.getFileBrowser(); }

    // Shows the save browser in `folder` with `name` typed, and lets its check run.
    void chooseSave (const juce::File& folder, const juce::String& name)
    {
        // show() clears the typed name, so it is called only when the browser is hidden. A test
        // can then call this repeatedly without losing state.
        if (! saveBrowser.isVisible())
            saveBrowser.show();
        saveList().setRoot (folder);
        saveList().setFileName (name);
        // The check is called directly, so OK's enabled state is settled now rather than after the
        // next timer tick.
        saveBrowser.timerCallback();
    }

    void chooseIr (const juce::File& file)
    {
        if (! irBrowser.isVisible())
            irBrowser.show();
        irList().setRoot (file.getParentDirectory());
        irList().setFileName (file.getFileName());
        irBrowser.timerCallback();
    }

    // Collects plain files only, without recursing, and sorts the names case-sensitively, so the
    // result can be compared with an expected array in a fixed order.
    juce::StringArray presetFiles (const juce::File& folder) const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Members are built in declaration order. The temporary home therefore exists before
    // getPresetFolder is called and before the processor and browsers are built, and the browsers
    // are destroyed before the processor.
    patchtest::ScopedTempHome home;
    juce::File presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    // The editor makes sure the folder exists before the browser opens in it.
    bool presetFolderMade = presetFolder.createDirectory().wasOk();
    CorvantaSaffrelAudioProcessor processor;
    OrvaneSaffrelPresetMenu presetMenu { "presetMenu_" };
    OrvaneIrMenu irMenu { "irMenu_" };
    juce::Component editor;
    OrvaneSaffrelPresetBrowser saveBrowser { "savePresetBrowser_", "Save", presetFolder, "*.csp", &processor, &presetMenu };
    OrvaneSaffrelIrBrowser irBrowser { "irBrowser_", "Load IR", documentsFolder(), "*.wav", &processor, &irMenu };
    // These references are found by name among the browsers' children, so they must be declared
    // after the browsers.
    OrvaneSaffrelOverwriteComponent2& question = child<OrvaneSaffrelOverwriteComponent2> (saveBrowser, "overwriteComponent_");
    OrvaneAlertComponent& irAlert = child<OrvaneAlertComponent> (irBrowser, "alert_");
};

TEST_F (BrowserTest, LaidOutForTheEditor)
{
    EXPECT_EQ (saveList().getBounds(), juce::Rectangle<int> (0, 50, 550, 300));
    EXPECT_EQ (button (saveBrowser, "OK").getBounds(), juce::Rectangle<int> (317, 357, 108, 30));
    EXPECT_EQ (button (saveBrowser, "CANCEL").getBounds(), juce::Rectangle<int> (435, 357, 108, 30));
    EXPECT_EQ (button (saveBrowser, "New Folder").getBounds(), juce::Rectangle<int> (10, 357, 108, 30));
    EXPECT_EQ (question.getBounds(), juce::Rectangle<int> (32, 100, 486, 200));
    EXPECT_EQ (irList().getBounds(), juce::Rectangle<int> (0, 50, 550, 300));
    EXPECT_EQ (button (irBrowser, "OK").getBounds(), juce::Rectangle<int> (317, 357, 108, 30));
    EXPECT_EQ (irAlert.getBounds(), juce::Rectangle<int> (32, 100, 486, 200));
    EXPECT_EQ (irAlert.getMessage(), "Unrecognised *.wav format. Please use another file.");

    // Showing the save browser lays out its New Folder component, makes the browser modal and
    // starts its check timer.
    saveBrowser.show();
    EXPECT_EQ (child<juce::Component> (saveBrowser, "newFolderComponent_").getBounds(), juce::Rectangle<int> (32, 100, 486, 200));
    EXPECT_TRUE (saveBrowser.isCurrentlyModal (true));
    EXPECT_TRUE (saveBrowser.isTimerRunning());
    // A second show() must not push another modal level, so the count stays 1.
    saveBrowser.show();
    EXPECT_EQ (modalCount(), 1);
    click (button (saveBrowser, "CANCEL"));
    EXPECT_FALSE (saveBrowser.isVisible());
    EXPECT_FALSE (saveBrowser.isTimerRunning());
    EXPECT_EQ (modalCount(), 0);
}

TEST_F (BrowserTest, SavesUnderTheTypedNameWithTheExtension)
{
    // ".csp" is appended unless the name already ends in exactly ".csp". The test is
    // case-sensitive, so "Rock.CSP" becomes "Rock.CSP.csp".
    const struct { const char* typed; const char* saved; } cases[] {
        { "Rock", "Rock.csp" },
        { "Rock.csp", "Rock.csp" },
        { "Rock.CSP", "Rock.CSP.csp" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        chooseSave (presetFolder, c.typed);
        ASSERT_TRUE (button (saveBrowser, "OK").isEnabled());
        click (button (saveBrowser, "OK"));

        EXPECT_EQ (presetFiles (presetFolder), juce::StringArray (c.saved));
        EXPECT_EQ (processor.getPresetName(), c.saved);
        EXPECT_FALSE (saveBrowser.isVisible());
        EXPECT_EQ (modalCount(), 0);

        // A fresh processor reloads the file to prove it is a loadable preset. The file is then
        // deleted, so the next case starts empty and the single-name comparison holds.
        CorvantaSaffrelAudioProcessor reader;
        EXPECT_EQ (reader.loadPresetFile (presetFolder.getChildFile (c.saved).getFullPathName()), PresetLoadResult::presetLoaded);
        presetFolder.getChildFile (c.saved).deleteFile();
    }
}

TEST_F (BrowserTest, ReturnInTheNameBoxSavesLikeOk)
{
    saveBrowser.show();
    juce::TextEditor* nameBox = nullptr;
    // The name box is taken to be the TextEditor among the list's direct children. If there are
    // several, the last one wins.
    for (auto* c : saveList().getChildren())
        if (auto* editorBox = dynamic_cast<juce::TextEditor*> (c))
            nameBox = editorBox;
    ASSERT_NE (nameBox, nullptr);

    // Return before the check has enabled OK is ignored.
    nameBox->setText ("Blues", true);
    nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Waiting lets any queued handling of Return run before the test checks that nothing was
    // saved.
    runFor (50);
    EXPECT_EQ (presetFiles (presetFolder), juce::StringArray());
    EXPECT_TRUE (saveBrowser.isVisible());

    // Advancing one check interval lets the browser's own timer enable OK, instead of the test
    // calling timerCallback itself.
    ASSERT_TRUE (runOneTick (OrvaneFileBrowser::checkIntervalMs));
    ASSERT_TRUE (button (saveBrowser, "OK").isEnabled());
    nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runFor (50);
    EXPECT_EQ (presetFiles (presetFolder), juce::StringArray ("Blues.csp"));
    EXPECT_FALSE (saveBrowser.isVisible());
}

TEST_F (BrowserTest, ShowClearsTheNameButKeepsTheFolder)
{
    const auto clean = presetFolder.getChildFile ("Clean");
    clean.createDirectory();
    chooseSave (clean, "Rock");
    click (button (saveBrowser, "CANCEL"));

    saveBrowser.show();
    // The folder the list was left in is kept as its root and becomes the selection, since no name
    // is typed.
    EXPECT_EQ (saveList().getRoot(), clean);
    EXPECT_EQ (saveList().getSelectedFile (0), clean);
    // Nothing named: OK is off, New Folder on.
    EXPECT_FALSE (button (saveBrowser, "OK").isEnabled());
    // A disabled OK is drawn at half alpha.
    EXPECT_NEAR (button (saveBrowser, "OK").getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (button (saveBrowser, "New Folder").isEnabled());
}

TEST_F (BrowserTest, AsksBeforeOverwritingAFileInASubFolder)
{
    const auto clean = presetFolder.getChildFile ("Clean");
    const auto rock = clean.getChildFile ("Rock.csp");
    // ampGain is 0.125 in the saved file and 0.875 in the processor afterwards, so reading the
    // file back shows whether the second save overwrote it.
    processor.setParameter (ParamIndex::ampGain, 0.125f);
    ASSERT_TRUE (processor.savePresetFile (rock));
    processor.setParameter (ParamIndex::ampGain, 0.875f);

    chooseSave (clean, "Rock");
    click (button (saveBrowser, "OK"));
    EXPECT_TRUE (question.isVisible());
    // The question names the target relative to the preset folder, with "/" between the parts and
    // the whole in quotes.
    EXPECT_EQ (question.getMessage(), "Are you sure you want to overwrite this preset?\n\n\"Clean/Rock.csp\"");
    EXPECT_EQ (question.targetPath, rock.getFullPathName());
    EXPECT_TRUE (question.isCurrentlyModal (true));
    // The browser stays visible but is no longer the top modal while the question is up.
    EXPECT_FALSE (saveBrowser.isCurrentlyModal (false));
    EXPECT_TRUE (saveBrowser.isVisible());

    // CANCEL: back to the browser, the name still typed, the file untouched.
    click (button (question, "CANCEL"));
    EXPECT_FALSE (question.isVisible());
    EXPECT_TRUE (saveBrowser.isVisible());
    EXPECT_TRUE (saveBrowser.isCurrentlyModal (true));
    EXPECT_EQ (modalCount(), 1);
    // The typed name is still selected, without the extension that a save would add.
    EXPECT_EQ (saveList().getSelectedFile (0), clean.getChildFile ("Rock"));
    CorvantaSaffrelAudioProcessor reader;
    reader.loadPresetFile (rock.getFullPathName());
    EXPECT_FLOAT_EQ (reader.getParameter (ParamIndex::ampGain), 0.125f);

    // OK: saved, and both closed.
    click (button (saveBrowser, "OK"));
    click (button (question, "OK"));
    EXPECT_FALSE (question.isVisible());
    EXPECT_FALSE (saveBrowser.isVisible());
    EXPECT_EQ (modalCount(), 0);
    // The preset name is recorded relative to the preset folder, including the subfolder.
    EXPECT_EQ (processor.getPresetName(), "Clean/Rock.csp");
    reader.loadPresetFile (rock.getFullPathName());
    EXPECT_FLOAT_EQ (reader.getParameter (ParamIndex::ampGain), 0.875f);
}

TEST_F (BrowserTest, SavesOnlyInsideThePresetFolder)
{
    const auto presets = presetFolder.getParentDirectory();
    // This is the preset folder's full path, minus its leading character, placed under home/copy.
    // Its full path therefore contains the preset path as a substring without lying inside it.
    const auto elsewhere = home.home().getChildFile ("copy").getChildFile (presetFolder.getFullPathName().substring (1));
    // Folders whose names start with the preset folder's name, its parent, and a path that merely
    // contains it must all count as outside.
    const struct { juce::File folder; const char* typed; bool inside; } cases[] {
        { presetFolder, "Rock", true },
        { presetFolder.getChildFile ("Clean"), "Rock", true },
        { presets.getChildFile ("CorvantaSaffrel2"), "Rock", false },
        { presets.getChildFile ("CorvantaSaffrel Old"), "Rock", false },
        { presets, "Rock", false },
        // A folder whose path merely contains the preset folder's.
        { elsewhere, "Rock", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder.getFullPathName());
        c.folder.createDirectory();
        chooseSave (c.folder, c.typed);
        EXPECT_EQ (button (saveBrowser, "OK").isEnabled(), c.inside);
        EXPECT_EQ (button (saveBrowser, "New Folder").isEnabled(), c.inside);
        EXPECT_NEAR (button (saveBrowser, "New Folder").getAlpha(), c.inside ? 1.0f : 0.5f, 0.01f);

        // Saving is refused by itself too, not only by the disabled button.
        saveBrowser.savePreset();
        EXPECT_EQ (c.folder.getChildFile ("Rock.csp").existsAsFile(), c.inside);
        // A refused save leaves the browser open, and an accepted one closes it.
        EXPECT_EQ (saveBrowser.isVisible(), ! c.inside);
        c.folder.getChildFile ("Rock.csp").deleteFile();
    }
}

TEST_F (BrowserTest, PresetFolderTestTakesTheFolderAndWhatIsBelowIt)
{
    const auto root = presetFolder.getFullPathName();
    // Inside means equal to the root or below it after a path separator, compared without regard
    // to case. For example, root + "2/Rock.csp" matches every character of root but continues with
    // '2', so it is outside. The root without its last character and the empty string are outside
    // too.
    const struct { juce::String path; bool inside; } cases[] {
        { root, true },
        { root + "/Rock.csp", true },
        { root + "/Clean/Rock.csp", true },
        { root.toUpperCase() + "/Rock.csp", true },
        { root + "2/Rock.csp", false },
        { root + " Old/Rock.csp", false },
        { root + ".csp", false },
        { "/copy" + root + "/Rock.csp", false },
        { root.dropLastCharacters (1), false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (OrvaneSaffrelPresetBrowser::isInPresetFolder (c.path), c.inside) << c.path;
}

TEST_F (BrowserTest, NamingThePresetFolderItselfSavesNothingBesideIt)
{
    // The parent folder plus this name gives the preset folder's own path. OK must stay off, and
    // savePreset must not write anything into the parent.
    chooseSave (presetFolder.getParentDirectory(), "CorvantaSaffrel");
    EXPECT_FALSE (button (saveBrowser, "OK").isEnabled());
    saveBrowser.savePreset();
    EXPECT_EQ (presetFiles (presetFolder.getParentDirectory()), juce::StringArray());
    EXPECT_TRUE (saveBrowser.isVisible());
}

//==============================================================================
TEST_F (BrowserTest, LoadsAValidResponseWhateverTheCaseOfItsName)
{
    // An upper-case extension and a name with no dot both load once the content is valid. For
    // "impulsewav" the menu shows the whole name, since there is no extension to drop.
    for (const char* name : { "IMPULSE.WAV", "impulsewav" })
    {
        SCOPED_TRACE (name);
        const auto file = documentsFolder().getChildFile ("irs").getChildFile (name);
        writeValidWav (file);
        // Flags are cleared before each case so that the true values checked below come from this
        // load.
        patchtest::clearFlags (processor);
        bool skipRefresh = false;
        // After the load the browser is expected to set this handed-over flag to true.
        irBrowser.setSkipFlag (&skipRefresh);

        chooseIr (file);
        ASSERT_TRUE (button (irBrowser, "OK").isEnabled());
        click (button (irBrowser, "OK"));

        EXPECT_EQ (processor.getIrPath(), file.getFullPathName());
        EXPECT_TRUE (processor.getChangeFlags().irPathChanged.load());
        EXPECT_TRUE (processor.getChangeFlags().parameterChanged.load());
        EXPECT_TRUE (skipRefresh);
        EXPECT_EQ (irMenu.getText(), file.getFileNameWithoutExtension());
        EXPECT_FALSE (irBrowser.isVisible());
        EXPECT_EQ (modalCount(), 0);
    }

    // The handed-over flag is used once only.
    bool skipRefresh = false;
    const auto again = documentsFolder().getChildFile ("irs").getChildFile ("again.wav");
    writeValidWav (again);
    chooseIr (again);
    click (button (irBrowser, "OK"));
    EXPECT_FALSE (skipRefresh);
    EXPECT_EQ (processor.getIrPath(), again.getFullPathName());
}

TEST_F (BrowserTest, RefusesLongPathsAndFilesTheLoaderRefuses)
{
    const auto base = home.home().getChildFile ("long");
    // The two paths are exactly 259 and 260 characters long. 260 must be refused with the path
    // alert, and 259 loads at the end, which pins the limit between them.
    const auto longest = fileWithPathLength (base, 259);
    const auto tooLong = fileWithPathLength (base, 260);
    ASSERT_EQ (longest.getFullPathName().length(), 259);
    ASSERT_EQ (tooLong.getFullPathName().length(), 260);
    writeValidWav (tooLong);
    const auto broken = documentsFolder().getChildFile ("broken.wav");
    // Starts with "RIFF" but has no valid WAV structure behind it.
    broken.replaceWithText ("RIFF but not really");

    chooseIr (tooLong);
    click (button (irBrowser, "OK"));
    EXPECT_TRUE (irAlert.isVisible());
    EXPECT_EQ (irAlert.getMessage(), "The Impulse Response file path is too long, it won't be loaded.");
    // The message stacks above the browser, which stays open.
    EXPECT_TRUE (irAlert.isCurrentlyModal (true));
    // The alert becomes the top modal, while the browser stays modal beneath it and regains the
    // top once the alert is dismissed.
    EXPECT_TRUE (irBrowser.isCurrentlyModal (false));
    EXPECT_EQ (processor.getIrPath(), "");
    click (button (irAlert, "OK"));
    EXPECT_TRUE (irBrowser.isCurrentlyModal (true));

    // A well-formed file whose samples the loader refuses (64 of 1e38) gets the same answer.
    const auto huge = documentsFolder().getChildFile ("huge.wav");
    const auto hugeBytes = WavTestFiles::floatWav (std::vector<float> (64, 1.0e38f), 1, 44100);
    ASSERT_TRUE (huge.replaceWithData (hugeBytes.data(), hugeBytes.size()));
    for (const auto& refused : { broken, huge })
    {
        chooseIr (refused);
        click (button (irBrowser, "OK"));
        EXPECT_TRUE (irAlert.isVisible());
        EXPECT_EQ (irAlert.getMessage(), "Unrecognised *.wav format. Please use another file.");
        EXPECT_TRUE (irBrowser.isVisible());
        EXPECT_EQ (processor.getIrPath(), "");
        click (button (irAlert, "OK"));
    }

    // The 259-character path loads with no alert, so the limit lies exactly between 259 and 260.
    writeValidWav (longest);
    chooseIr (longest);
    click (button (irBrowser, "OK"));
    EXPECT_FALSE (irAlert.isVisible());
    EXPECT_EQ (processor.getIrPath(), longest.getFullPathName());
}

TEST_F (BrowserTest, RefusesAFifoAtOnceAndKeepsTheResponse)
{
    const auto room = documentsFolder().getChildFile ("room.wav");
    writeValidWav (room);
    chooseIr (room);
    click (button (irBrowser, "OK"));
    ASSERT_EQ (processor.getIrPath(), room.getFullPathName());
    // Flags are cleared after the good load, so anyFlag below shows that the refused FIFO changed
    // nothing.
    patchtest::clearFlags (processor);

    const auto fifo = specialfiles::makeFifo (documentsFolder().getChildFile ("pipe.wav"));
    {
        // The test expects the FIFO to be refused without the watchdog ever having to release it,
        // so loading does not wait on the pipe.
        const specialfiles::Watchdog dog ({ fifo });
        chooseIr (fifo);
        click (button (irBrowser, "OK"));
        EXPECT_FALSE (dog.hadToRelease());
    }
    EXPECT_TRUE (irAlert.isVisible());
    EXPECT_EQ (irAlert.getMessage(), "Unrecognised *.wav format. Please use another file.");
    EXPECT_EQ (processor.getIrPath(), room.getFullPathName());
    EXPECT_FALSE (patchtest::anyFlag (processor));
    click (button (irAlert, "OK"));
    // The pipe is still a FIFO afterwards, not replaced by a regular file.
    EXPECT_TRUE (specialfiles::isFifo (fifo));
}

TEST_F (BrowserTest, RefusesHugeSparseFilesAsItRefusesAnyUnreadableFile)
{
    ASSERT_TRUE (documentsFolder().createDirectory());
    const auto huge = sparsewav::makeHugeFiles (documentsFolder());
    // Skipped on file systems where sparse files cannot be made.
    if (! huge)
        GTEST_SKIP() << "this file system makes no sparse files";
    const auto room = documentsFolder().getChildFile ("room.wav");
    writeValidWav (room);
    chooseIr (room);
    click (button (irBrowser, "OK"));
    ASSERT_EQ (processor.getIrPath(), room.getFullPathName());

    for (const auto& file : { huge->headerOnly, huge->behindJunk })
    {
        SCOPED_TRACE (file.getFileName());
        chooseIr (file);
        // OK is enabled because the name fits, so refusal comes only at load. It raises the same
        // alert as any unreadable file, and the earlier response stays loaded.
        EXPECT_TRUE (button (irBrowser, "OK").isEnabled());
        click (button (irBrowser, "OK"));
        EXPECT_TRUE (irAlert.isVisible());
        EXPECT_EQ (irAlert.getMessage(), "Unrecognised *.wav format. Please use another file.");
        EXPECT_EQ (processor.getIrPath(), room.getFullPathName());
        click (button (irAlert, "OK"));
    }
}

TEST_F (BrowserTest, RefusesSilentlyWhatIsNoWavFile)
{
    const auto notes = documentsFolder().getChildFile ("notes.txt");
    // The file has valid WAV content under a .txt name.
    writeValidWav (notes);
    const auto folder = documentsFolder().getChildFile ("folder.wav");
    folder.createDirectory();

    for (const auto& file : { notes, folder, documentsFolder().getChildFile ("missing.wav") })
    {
        SCOPED_TRACE (file.getFileName());
        chooseIr (file);
        // Only notes.txt enables OK. Calling loadSelectedIr directly shows that the folder and the
        // missing file are refused silently, and notes.txt as well: no alert, the browser stays
        // open and no IR path is set.
        EXPECT_EQ (button (irBrowser, "OK").isEnabled(), file == notes);
        irBrowser.loadSelectedIr();
        EXPECT_FALSE (irAlert.isVisible());
        EXPECT_TRUE (irBrowser.isVisible());
        EXPECT_EQ (processor.getIrPath(), "");
    }
}

TEST_F (BrowserTest, OpensAtTheCurrentResponsesFolderOrTheDocuments)
{
    documentsFolder().createDirectory();
    irBrowser.show();
    EXPECT_EQ (irList().getRoot(), documentsFolder());
    irBrowser.hide();

    const auto file = home.home().getChildFile ("responses").getChildFile ("room.wav");
    writeValidWav (file);
    // Once an IR path is set and its file exists, the browser opens in that file's folder.
    processor.setIrPath (file.getFullPathName());
    irBrowser.show();
    EXPECT_EQ (irList().getRoot(), file.getParentDirectory());
    irBrowser.hide();

    // After the file is gone, the browser falls back to the documents folder.
    file.deleteFile();
    irBrowser.show();
    EXPECT_EQ (irList().getRoot(), documentsFolder());
}

TEST_F (BrowserTest, DoubleClickedFileIsTakenLikeOk)
{
    const auto file = documentsFolder().getChildFile ("room.wav");
    writeValidWav (file);
    chooseIr (file);
    irList().fileDoubleClicked (file);
    // The double-click is handled asynchronously, so the test waits before checking.
    runFor (20);
    EXPECT_EQ (processor.getIrPath(), file.getFullPathName());
    EXPECT_FALSE (irBrowser.isVisible());
}

TEST_F (BrowserTest, WithoutProcessorOrMenuNothingHappens)
{
    // With a null menu, show() does nothing and leaves no modal. With a null processor, OK writes
    // no file.
    OrvaneSaffrelIrBrowser noMenu { "irBrowser_", "Load IR", documentsFolder(), "*.wav", &processor, nullptr };
    OrvaneSaffrelPresetBrowser noProcessor { "savePresetBrowser_", "Save", presetFolder, "*.csp", nullptr, &presetMenu };
    editor.addChildComponent (noMenu);
    editor.addChildComponent (noProcessor);

    noMenu.show();
    EXPECT_FALSE (noMenu.isVisible());
    EXPECT_EQ (modalCount(), 0);

    noProcessor.show();
    noProcessor.getFileBrowser()->setFileName ("Rock");
    noProcessor.okClicked();
    EXPECT_EQ (presetFiles (presetFolder), juce::StringArray());
}

// Saving and loading through the browsers is what the processor's state then holds.
TEST_F (BrowserTest, StateHoldsTheSavedPresetAndTheLoadedResponse)
{
    const auto ir = documentsFolder().getChildFile ("Cabs").getChildFile ("IMPULSE.WAV");
    writeValidWav (ir);

    chooseSave (presetFolder, "Rock");
    click (button (saveBrowser, "OK"));
    chooseIr (ir);
    click (button (irBrowser, "OK"));
    // getLoadedIrPath is checked only after prepareToPlay and runHousekeeping. The test therefore
    // expects the actual loading to happen there, not at OK.
    processor.prepareToPlay (48000.0, 256);
    processor.runHousekeeping();
    EXPECT_EQ (processor.getLoadedIrPath(), ir.getFullPathName());

    CorvantaSaffrelAudioProcessor restored;
    // Serialising this processor and restoring the result into a fresh one must carry over the
    // preset name and the IR path.
    const auto state = patchtest::stateOf (processor);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getPresetName(), "Rock.csp");
    EXPECT_EQ (restored.getIrPath(), ir.getFullPathName());
    EXPECT_TRUE (presetFolder.getChildFile ("Rock.csp").existsAsFile());
    // Balances the prepareToPlay above.
    processor.releaseResources();
}

//==============================================================================
// A first start: the home folder is empty, so neither the documents folder nor
// the preset folder exists yet when the window builds its browsers.
class FreshInstall : public DialogTest
{
protected:
    // The processor is told the editor is going before the editor is destroyed. Both happen before
    // DialogTest's own teardown.
    void TearDown() override
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        DialogTest::TearDown();
    }

    patchtest::ScopedTempHome home;
    CorvantaSaffrelAudioProcessor processor;
    // Holds what createEditorIfNeeded returns. It is reset in TearDown, not left to member
    // destruction.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (FreshInstall, FirstSaveAsOpensInThePresetFolderAndSavesThere)
{
    const auto presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    // An empty home has no documents folder, and the test relies on that to prove the window
    // creates the folders it needs.
    ASSERT_FALSE (documentsFolder().exists());
    editor.reset (processor.createEditorIfNeeded());
    auto& window = dynamic_cast<CorvantaSaffrelAudioProcessorEditor&> (*editor);

    // With no response set the load browser opens at the documents folder.
    auto& load = child<OrvaneSaffrelIrBrowser> (window, "irBrowser_");
    load.show();
    EXPECT_EQ (load.getFileBrowser()->getRoot().getFullPathName(), documentsFolder().getFullPathName());
    load.hide();

    window.handleFileMenuResult (2);
    auto& save = child<OrvaneSaffrelPresetBrowser> (window, "savePresetBrowser_");
    ASSERT_TRUE (save.isVisible());
    // The save browser must open at the preset folder, which therefore exists by now although the
    // home started empty.
    EXPECT_EQ (save.getFileBrowser()->getRoot().getFullPathName(), presetFolder.getFullPathName());
    save.getFileBrowser()->setFileName ("First");
    // Waits for the browser's own timer to enable OK, instead of calling the check directly.
    ASSERT_TRUE (runUntil ([&] { return button (save, "OK").isEnabled(); }));
    click (button (save, "OK"));
    EXPECT_TRUE (presetFolder.getChildFile ("First.csp").existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "First.csp");
    EXPECT_FALSE (save.isVisible());

    // Later opens keep the folder the list was left in.
    const auto clean = presetFolder.getChildFile ("Clean");
    ASSERT_TRUE (clean.createDirectory().wasOk());
    window.handleFileMenuResult (2);
    // The root moves into Clean and the browser is cancelled. Reopening must keep Clean rather
    // than return to the preset folder.
    save.getFileBrowser()->setRoot (clean);
    click (button (save, "CANCEL"));
    window.handleFileMenuResult (2);
    EXPECT_EQ (save.getFileBrowser()->getRoot().getFullPathName(), clean.getFullPathName());
}

namespace
{
// The contrast ratio of two colours as the web's accessibility guidelines define
// it, from their relative luminances; 4.5 is their least for normal text.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            // Each 8-bit channel is scaled to 0..1, then divided by 12.92 up to 0.04045 and raised
            // through the 2.4 power curve above it, as sRGB decoding does.
            const auto s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // Putting the lighter luminance on top keeps the ratio at 1 or more in either argument order.
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
}

TEST_F (FreshInstall, FileNameLabelLiesInThePanelsColumnAndReads)
{
    editor.reset (processor.createEditorIfNeeded());
    auto& window = dynamic_cast<CorvantaSaffrelAudioProcessorEditor&> (*editor);
    for (const char* name : { "savePresetBrowser_", "irBrowser_" })
    {
        SCOPED_TRACE (name);
        auto& browser = child<OrvaneFileBrowser> (window, name);
        browser.show();
        auto& list = *browser.getFileBrowser();
        // The label is found among the list's children by its one-letter name.
        auto* label = dynamic_cast<juce::Label*> (findChild (list, "f"));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), "file:");

        // In the column of the list and the path box, beside the name box.
        const auto listBounds = dynamic_cast<juce::Component*> (list.getDisplayComponent())->getBounds();
        const auto bounds = label->getBounds();
        EXPECT_GE (bounds.getX(), listBounds.getX());
        EXPECT_LE (bounds.getRight(), listBounds.getRight());
        EXPECT_TRUE (list.getLocalBounds().contains (bounds));

        // Its text against the panel it is painted on, as the window shows it.
        const auto shot = browser.createComponentSnapshot (browser.getLocalBounds());
        // The pixel one step in from the label's top-left corner is converted to browser
        // coordinates and read from the snapshot as the label's background.
        const auto behind = shot.getPixelAt (browser.getLocalPoint (label, juce::Point<int> (1, 1)).x,
                                             browser.getLocalPoint (label, juce::Point<int> (1, 1)).y);
        const auto ratio = contrastRatio (label->findColour (juce::Label::textColourId), behind);
        // 4.5 is the minimum ratio for normal text.
        EXPECT_GE (ratio, 4.5) << "text " << label->findColour (juce::Label::textColourId).toString() << " on " << behind.toString();
        browser.hide();
    }
}
