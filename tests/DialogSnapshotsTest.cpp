/*
 * Renders the editor's dialogs to PNG files in a snapshots folder beside the test program, without
 * comparing them to anything. Each test adds dialogs to a plain parent component, drives them into
 * a state (a message shown, a question asked, a list loaded, a button clicked) and writes a
 * snapshot after a short tick. The last test does the same inside the real editor window. Preset
 * and impulse files are created under the fixture's ScopedTempHome.
 */
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneNewFolderComponent.h"
#include "editor/OrvaneSaffrelIrBrowser.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "editor/OrvaneSaffrelPresetBrowser.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "editor/OrvaneSplashScreen.h"
#include "tests/DialogTestSupport.h"
#include "tests/PatchTestSupport.h"

#include <gtest/gtest.h>

using namespace dialogtest;

namespace
{
// Beside the test program's build folder: build/<config>/snapshots/dialogs.
juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory().getParentDirectory()
        .getChildFile ("snapshots").getChildFile ("dialogs");
}

void writeSnapshot (juce::Component& c, const juce::String& name)
{
    // A clicked button shows its down cell until it has been painted once and
    // its 100 ms flash has run out; headless, only a snapshot paints it.
    c.createComponentSnapshot (c.getLocalBounds());
    runOneTick (100);
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    const auto file = snapshotFolder().getChildFile (name + ".png");
    // createDirectory also succeeds when the folder already exists.
    ASSERT_TRUE (snapshotFolder().createDirectory().wasOk());
    // Deleted first because FileOutputStream appends to an existing file instead of truncating it,
    // so an older, longer PNG would keep trailing bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

void waitForList (juce::FileBrowserComponent& list)
{
    // Waits until the directory scan has finished, then runs 100 ms more before the snapshot is
    // taken.
    runUntil ([&] { return ! list.getDisplayComponent()->directoryContentsList.isStillLoading(); });
    runFor (100);
}
}

class DialogSnapshots : public DialogTest
{
protected:
    patchtest::ScopedTempHome home;
    // Initialised after home, following declaration order, so the folder is resolved with the
    // scoped home already in place.
    juce::File presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    // Plain parent component that the dialogs are added to.
    juce::Component editor;
};

TEST_F (DialogSnapshots, MessageBoxesAndAboutScreen)
{
    OrvaneAlertComponent alert { "alert_" };
    editor.addChildComponent (alert);
    alert.showMessage (OrvaneSaffrelIrBrowser::pathTooLongText, 1, 1);
    writeSnapshot (alert, "alert-warning");

    // The longest message the editor shows: the missing manual with its full path.
    alert.showMessage ("User manual on: \"/home/guitarist/Documents/Orvane/User Manuals/CorvantaSaffrel Manual.pdf\" not available.", 1, 4);
    writeSnapshot (alert, "alert-sad");
    alert.showMessage (CorvantaSaffrelAudioProcessorEditor::presetNotSavedText, 1, 1);
    writeSnapshot (alert, "alert-not-saved");
    alert.hide();

    CorvantaSaffrelAudioProcessor processor;
    OrvaneSaffrelPresetMenu menu { "presetMenu_" };
    OrvaneSaffrelOverwriteComponent question { "overwritePresetComponent_", &processor, &menu };
    editor.addChildComponent (question);
    question.ask (presetFolder.getChildFile ("Clean").getChildFile ("Rock.csp").getFullPathName(), "Clean/Rock.csp");
    writeSnapshot (question, "overwrite-question");
    question.hide();

    OrvaneSplashScreen about { "aboutContainer_" };
    editor.addChildComponent (about);
    about.setVersionText ("1.1.3 (64bit)");
    about.show();
    writeSnapshot (about, "about");
}

TEST_F (DialogSnapshots, Browsers)
{
    // Three subfolders and three presets give the save browser both folder rows and file rows.
    for (const char* folder : { "Clean", "Crunch", "Lead" })
        presetFolder.getChildFile (folder).createDirectory();
    CorvantaSaffrelAudioProcessor processor;
    for (const char* name : { "Rock.csp", "Blues Lead.csp", "Jazz.csp" })
        processor.savePresetFile (presetFolder.getChildFile (name));

    OrvaneSaffrelPresetMenu presetMenu { "presetMenu_" };
    presetMenu.setRootFolder (presetFolder.getFullPathName());
    OrvaneSaffrelPresetBrowser save { "savePresetBrowser_", "Save", presetFolder, "*.csp", &processor, &presetMenu };
    editor.addChildComponent (save);
    save.setBounds (OrvaneFileBrowser::boundsInEditor());
    save.show();
    save.getFileBrowser()->setFileName ("Rock");
    // Called directly instead of waiting for the timer to fire.
    save.timerCallback();
    waitForList (*save.getFileBrowser());
    writeSnapshot (save, "save-browser");

    // OK with the name of an existing preset brings up the overwrite question; it is captured and
    // then cancelled.
    click (button (save, "OK"));
    writeSnapshot (save, "save-browser-overwrite");
    click (button (child<juce::Component> (save, "overwriteComponent_"), "CANCEL"));

    click (button (save, "New Folder"));
    auto& field = child<juce::TextEditor> (save, "textEditor_");
    field.setText ("Live Sounds");
    auto& newFolder = child<OrvaneNewFolderComponent> (save, "newFolderComponent_");
    // The new-folder OK button enables only after the text change has been handled, so the test
    // waits for it.
    runUntil ([&] { return button (newFolder, "OK").isEnabled(); });
    writeSnapshot (newFolder, "new-folder");
    // Clean already exists, so OK leads to the state captured next.
    field.setText ("Clean");
    click (button (newFolder, "OK"));
    writeSnapshot (newFolder, "new-folder-exists");
    save.hide();

    const auto irFolder = home.home().getChildFile ("Documents").getChildFile ("Impulses");
    irFolder.createDirectory();
    // The names mix lower- and upper-case .wav extensions with a .txt file under the *.wav filter.
    for (const char* name : { "Room.wav", "IMPULSE.WAV", "Hall.wav", "readme.txt" })
        irFolder.getChildFile (name).replaceWithText ("x");
    OrvaneIrMenu irMenu { "irMenu_" };
    OrvaneSaffrelIrBrowser load { "irBrowser_", "Load IR", irFolder.getParentDirectory(), "*.wav", &processor, &irMenu };
    editor.addChildComponent (load);
    load.setBounds (OrvaneFileBrowser::boundsInEditor());
    processor.setIrPath (irFolder.getChildFile ("Room.wav").getFullPathName());
    load.show();
    load.getFileBrowser()->setFileName ("Room.wav");
    load.timerCallback();
    waitForList (*load.getFileBrowser());
    writeSnapshot (load, "load-browser");

    // Room.wav holds only the text x, so OK leads to the state captured as unrecognised.
    click (button (load, "OK"));
    writeSnapshot (load, "load-browser-unrecognised");
}

// The browsers as the window shows them on a first start: an empty home folder,
// the window's own look and feel, the save browser opened by "Save Preset As...".
TEST_F (DialogSnapshots, BrowsersOfAFreshInstallInTheWindow)
{
    const patchtest::ScopedTempHome freshHome;
    CorvantaSaffrelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditorIfNeeded());
    auto& editorWindow = dynamic_cast<CorvantaSaffrelAudioProcessorEditor&> (*window);

    // Called directly, so no menu is shown.
    editorWindow.handleFileMenuResult (2);
    auto& save = child<OrvaneSaffrelPresetBrowser> (editorWindow, "savePresetBrowser_");
    save.getFileBrowser()->setFileName ("My First Sound");
    waitForList (*save.getFileBrowser());
    writeSnapshot (editorWindow, "fresh-save-browser");
    save.hide();

    auto& load = child<OrvaneSaffrelIrBrowser> (editorWindow, "irBrowser_");
    load.show();
    waitForList (*load.getFileBrowser());
    writeSnapshot (editorWindow, "fresh-load-browser");
    load.hide();
    // Tells the processor its editor is going away before the unique_ptr deletes the window at the
    // end of the scope.
    processor.editorBeingDeleted (window.get());
}
