/*
 * Unit tests of the editor's dialogs, run without a desktop window. They cover the
 * index-to-artwork lookup, the alert box's layout, icon and modal handover, the overwrite-preset
 * question and its effect on the processor and the preset file, the new-folder dialog inside a
 * save browser, and the about screen. Each fixture parents its dialog under a plain component at
 * the editor bounds. Tests then drive the dialog through clicks, keys sent straight to the text
 * field, and runs of the message loop, and check visibility, bounds, text and the modal count.
 * Pixel checks compare component snapshots against images composed here from the same resources.
 */
#include "editor/DialogImages.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneFileBrowser.h"
#include "editor/OrvaneNewFolderComponent.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "editor/OrvaneSplashScreen.h"
#include "resources/EditorResourceImages.h"
#include "tests/DialogTestSupport.h"
#include "tests/PatchTestSupport.h"

#include <gtest/gtest.h>

using namespace dialogtest;

namespace
{
// Invalid images never match, not even two invalid ones. The sizes must agree before any pixels
// are read, because samePixels reads both images over a's bounds.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getBounds() == b.getBounds() && samePixels (a, b, a.getBounds());
}

// Types `text` into the field one key at a time.
void type (juce::TextEditor& editor, const juce::String& text)
{
    // Keys go directly to keyPressed and bypass focus. No loop runs here, so the OK button's
    // enabled state lags behind until the caller runs the message loop.
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
}

void press (juce::TextEditor& editor, int keyCode)
{
    // Return and Escape act through asynchronous clicks, so the loop runs for 20 ms before the
    // caller checks the outcome.
    editor.keyPressed (juce::KeyPress (keyCode));
    runFor (20);
}
}

//==============================================================================
TEST (DialogImages, ButtonAndHeaderArtworkByIndex)
{
    // Indices 0, 4 and 7 have no button artwork of their own and fall back to the OK picture. Each
    // index must give the same image from both the plain lookup and the alert lookup.
    const struct { int index; EditorResourceImages::Entry expected; } buttons[] {
        { 1, EditorResourceImages::okButtonPng() },
        { 3, EditorResourceImages::cancelButtonPng() },
        { 5, EditorResourceImages::saveButtonPng() },
        { 6, EditorResourceImages::loadButtonPng() },
        { 8, EditorResourceImages::newFolderButtonPng() },
        { 0, EditorResourceImages::okButtonPng() },
        { 4, EditorResourceImages::okButtonPng() },
        { 7, EditorResourceImages::okButtonPng() },
    };
    for (const auto& c : buttons)
    {
        SCOPED_TRACE (c.index);
        const auto expected = c.expected.decode();
        EXPECT_EQ (expected.getBounds(), juce::Rectangle<int> (108, 60));
        EXPECT_TRUE (sameImage (getButtonImage (c.index), expected));
        EXPECT_TRUE (sameImage (getAlertButtonImage (c.index), expected));
    }

    // Header index 4 selects the sad icon. Indices 0, 1 and 3 all give the warning icon.
    const struct { int index; EditorResourceImages::Entry expected; } headers[] {
        { 4, EditorResourceImages::sadIconPng() },
        { 1, EditorResourceImages::warningIconPng() },
        { 0, EditorResourceImages::warningIconPng() },
        { 3, EditorResourceImages::warningIconPng() },
    };
    for (const auto& c : headers)
    {
        SCOPED_TRACE (c.index);
        EXPECT_TRUE (sameImage (getAlertHeaderImage (c.index), c.expected.decode()));
    }
}

//==============================================================================
class AlertTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        owner.setBounds (0, 0, 650, 500);
        owner.addChildComponent (alert);
        alert.setBounds (OrvaneAlertComponent::boundsInEditor());
    }

    // The panel with `icon` centred at the top, composed here independently of the box.
    juce::Image expectedTop (const juce::Image& icon) const
    {
        // The background is stretched to the box's 486 by 200 pixels, and the icon's top-left
        // corner is drawn at (218, 12).
        juce::Image expected (juce::Image::ARGB, 486, 200, true);
        juce::Graphics g (expected);
        g.drawImage (EditorResourceImages::alertBackgroundPng().decode(), expected.getBounds().toFloat());
        g.drawImageAt (icon, 243 - 25, 12);
        return expected;
    }

    // Only rows 0 to 55 are compared, because the message label's bounds start at y 56; this keeps
    // the message text out of the comparison.
    bool showsIcon (const juce::Image& icon)
    {
        // Rows above the message label.
        return samePixels (alert.createComponentSnapshot (alert.getLocalBounds()), expectedTop (icon), { 0, 0, 486, 56 });
    }

    juce::Component owner;
    OrvaneAlertComponent alert { "alert_" };
};

// With type 1 the single OK button is centred: (486 - 108) / 2 = 189. With type 2 the two
// 108-pixel buttons and an 11-pixel gap span 227 pixels, so OK starts at (486 - 227) / 2 = 129
// (rounded down) and CANCEL starts at 129 + 108 + 11 = 248. The second argument picks the header:
// 4 gives the sad icon and 1 the warning icon.
TEST_F (AlertTest, PlacesButtonsAndHeaderByType)
{
    auto& ok = button (alert, "OK");
    auto& cancel = button (alert, "CANCEL");
    EXPECT_EQ (alert.getLocalBounds(), juce::Rectangle<int> (486, 200));
    EXPECT_FALSE (alert.isVisible());

    alert.setMessage ("No manual");
    alert.show (1, 4);
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (ok.getBounds(), juce::Rectangle<int> (189, 154, 108, 30));
    EXPECT_FALSE (cancel.isVisible());
    EXPECT_EQ (child<juce::Label> (alert, "titleText_").getBounds(), juce::Rectangle<int> (6, 56, 472, 92));
    EXPECT_TRUE (showsIcon (EditorResourceImages::sadIconPng().decode()));

    alert.show (2, 1);
    EXPECT_EQ (ok.getBounds(), juce::Rectangle<int> (129, 154, 108, 30));
    EXPECT_TRUE (cancel.isVisible());
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (248, 154, 108, 30));
    EXPECT_TRUE (showsIcon (EditorResourceImages::warningIconPng().decode()));
    // The message stays until it is set again.
    EXPECT_EQ (alert.getMessage(), "No manual");
    EXPECT_EQ (child<juce::Label> (alert, "titleText_").findColour (juce::Label::textColourId), juce::Colour (0xff000000));
}

// Each rejected type leaves the box hidden and nothing modal. The header stays the warning icon
// even though index 4 was asked for, so a rejected call does not change the icon either.
TEST_F (AlertTest, OtherTypesDoNothing)
{
    for (int type : { 0, 3, -1 })
    {
        alert.show (type, 4);
        EXPECT_FALSE (alert.isVisible());
        EXPECT_EQ (modalCount(), 0);
        EXPECT_TRUE (showsIcon (EditorResourceImages::warningIconPng().decode()));
    }
}

TEST_F (AlertTest, RepeatedShowEntersTheModalStateOnce)
{
    // A second or third show while the box is already up must not push the box onto the modal
    // stack again.
    alert.show (1, 1);
    alert.show (2, 1);
    alert.show (1, 1);
    EXPECT_EQ (modalCount(), 1);
    EXPECT_TRUE (alert.isCurrentlyModal (true));

    alert.hide();
    EXPECT_EQ (modalCount(), 0);
    EXPECT_FALSE (alert.isVisible());
}

// With handover on, the owner leaves the modal stack while the alert shows, giving a count of 1.
// With handover off, both stay modal, giving 2. Either way, OK and CANCEL hide the alert and leave
// only the owner modal. Each inner pass shows type 2 again, so that both buttons exist.
TEST_F (AlertTest, ModalStateHandedOverToAndBackFromTheParent)
{
    for (bool handover : { true, false })
    {
        SCOPED_TRACE (handover);
        alert.setParentModalHandover (handover);
        owner.enterModalState (false);

        alert.show (1, 1);
        EXPECT_TRUE (alert.isCurrentlyModal (true));
        EXPECT_EQ (owner.isCurrentlyModal (false), ! handover);
        EXPECT_EQ (modalCount(), handover ? 1 : 2);

        for (const char* name : { "OK", "CANCEL" })
        {
            alert.show (2, 1);
            click (button (alert, name));
            EXPECT_FALSE (alert.isVisible()) << name;
            EXPECT_FALSE (alert.isCurrentlyModal (false)) << name;
            EXPECT_TRUE (owner.isCurrentlyModal (true)) << name;
            EXPECT_EQ (modalCount(), 1) << name;
        }
        // The owner leaves the modal state so that the next pass starts from an empty stack.
        owner.exitModalState (0);
    }
}

//==============================================================================
class ProcessorChangeCounter : public juce::AudioProcessorListener
{
public:
    // Only audioProcessorChanged is counted; parameter notifications are ignored, so setParameter
    // in a test does not add to `changes`.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    int changes = 0;
};

class OverwriteTest : public DialogTest
{
protected:
    // The preset folder and the target's parent are created before the question exists as a file
    // is asked about. The target starts as "old contents", which lets tests tell whether it was
    // overwritten.
    void SetUp() override
    {
        DialogTest::SetUp();
        presetFolder.createDirectory();
        menu.setRootFolder (presetFolder.getFullPathName());
        menu.setWildcard ("*.csp");
        owner.addChildComponent (question);
        question.setBounds (OrvaneAlertComponent::boundsInEditor());
        // The listener is removed again in TearDown, before the processor and counter are
        // destroyed.
        processor.addListener (&counter);

        target.getParentDirectory().createDirectory();
        target.replaceWithText ("old contents");
    }
    void TearDown() override
    {
        processor.removeListener (&counter);
        DialogTest::TearDown();
    }

    // Members are built in declaration order, so the temporary home is in place before
    // getPresetFolder() is called for presetFolder.
    patchtest::ScopedTempHome home;
    juce::File presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    juce::File target = presetFolder.getChildFile ("Clean").getChildFile ("Rock.csp");
    CorvantaSaffrelAudioProcessor processor;
    ProcessorChangeCounter counter;
    OrvaneSaffrelPresetMenu menu { "presetMenu_" };
    juce::Component owner;
    // The question gets pointers to the processor and the menu. A test below passes null for one
    // of them.
    OrvaneSaffrelOverwriteComponent question { "overwritePresetComponent_", &processor, &menu };
};

TEST_F (OverwriteTest, AsksWithTheNameInQuotes)
{
    EXPECT_EQ (question.getMessage(), "");
    question.ask (target.getFullPathName(), "Clean/Rock.csp");
    EXPECT_EQ (question.getMessage(), "Are you sure you want to overwrite this preset?\n\n\"Clean/Rock.csp\"");
    EXPECT_EQ (question.targetPath, target.getFullPathName());
    EXPECT_TRUE (question.isVisible());
    EXPECT_TRUE (button (question, "CANCEL").isVisible());
    // OK at x 129 is the two-button layout, the same as alert type 2.
    EXPECT_EQ (button (question, "OK").getX(), 129);
}

TEST_F (OverwriteTest, OkSavesTheTargetAndNamesThePreset)
{
    // A non-default parameter value is set before saving, so that reading the file back proves the
    // value came from this save.
    processor.setParameter (ParamIndex::ampGain, 0.25f);
    question.ask (target.getFullPathName(), "Clean/Rock.csp");
    click (button (question, "OK"));

    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (processor.getPresetName(), "Clean/Rock.csp");
    // Confirming the overwrite raises exactly one processor change.
    EXPECT_EQ (counter.changes, 1);

    // A separate processor loads the overwritten file, which shows that the save wrote the current
    // parameters.
    CorvantaSaffrelAudioProcessor reader;
    EXPECT_EQ (reader.loadPresetFile (target.getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (reader.getParameter (ParamIndex::ampGain), 0.25f);
}

TEST_F (OverwriteTest, CancelLeavesTheFileAlone)
{
    const auto nameBefore = processor.getPresetName();
    question.ask (target.getFullPathName(), "Clean/Rock.csp");
    click (button (question, "CANCEL"));

    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (processor.getPresetName(), nameBefore);
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (OverwriteTest, WithoutProcessorOrMenuOkOnlyCloses)
{
    // Each question lacks one of its two targets. OK must then close the box without touching the
    // file.
    OrvaneSaffrelOverwriteComponent noMenu { "q", &processor, nullptr };
    OrvaneSaffrelOverwriteComponent noProcessor { "q", nullptr, &menu };
    for (auto* q : { &noMenu, &noProcessor })
    {
        owner.addChildComponent (*q);
        q->ask (target.getFullPathName(), "Clean/Rock.csp");
        click (button (*q, "OK"));
        EXPECT_FALSE (q->isVisible());
    }
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (modalCount(), 0);
}

//==============================================================================
// The dialog inside a saving browser, as the save browser has it.
class NewFolderTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        browser.setBounds (OrvaneFileBrowser::boundsInEditor());
        // The browser is modal before any test opens the new-folder dialog from it.
        browser.show();
    }

    void openDialog()
    {
        click (button (browser, "New Folder"));
        ASSERT_TRUE (dialog.isVisible());
    }

    juce::StringArray entries() const
    {
        juce::StringArray names;
        for (const auto& f : temp.path().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        // sort (false) is case-sensitive, which makes the comparison independent of the order the
        // file system lists entries in.
        names.sort (false);
        return names;
    }

    patchtest::TempFolder temp;
    OrvaneFileBrowser browser { "browser", "Save", temp.path(), "*.csp", OrvaneFileBrowser::saveFile,
                                OrvaneFileBrowser::saveAsTitle, DialogImageIndex::save };
    // These references are looked up while the fixture is constructed. child<> throws if a name is
    // missing, and the lookup relies on `browser` being declared, and so built, first.
    OrvaneNewFolderComponent& dialog = child<OrvaneNewFolderComponent> (browser, "newFolderComponent_");
    juce::TextEditor& field = child<juce::TextEditor> (dialog, "textEditor_");
    OrvaneAlertComponent& alert = child<OrvaneAlertComponent> (dialog, "alertComponent_");
};

TEST_F (NewFolderTest, ShowsModalInPlaceOfTheBrowser)
{
    EXPECT_TRUE (browser.isCurrentlyModal (true));
    openDialog();
    EXPECT_TRUE (dialog.isCurrentlyModal (true));
    EXPECT_FALSE (browser.isCurrentlyModal (false));
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (32, 100, 486, 200));
    EXPECT_EQ (child<juce::Label> (dialog, "titleText_").getText(), "Please enter the name of the new folder:");
    EXPECT_EQ (child<juce::Label> (dialog, "titleText_").getBounds(), juce::Rectangle<int> (0, 40, 486, 60));
    EXPECT_TRUE (dialog.isCheckingName());
    // OK starts disabled: the field is empty.
    EXPECT_FALSE (button (dialog, "OK").isEnabled());
    // A disabled OK button is drawn at half opacity.
    EXPECT_NEAR (button (dialog, "OK").getAlpha(), 0.5f, 0.01f);
}

TEST_F (NewFolderTest, MakesTheFolderUnderItsLegalName)
{
    // "a:b<c" loses its illegal characters and makes "abc". A name made only of illegal characters
    // still enables OK, because the field is not empty, but it makes nothing and leaves the dialog
    // open without an alert.
    const struct { const char* typed; juce::StringArray after; bool closes; } cases[] {
        { "a:b<c", { "abc" }, true },
        { "\"#@,;:<>*^|?\\/", {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        openDialog();
        type (field, c.typed);
        ASSERT_TRUE (runUntil ([&] { return button (dialog, "OK").isEnabled(); }));
        click (button (dialog, "OK"));

        EXPECT_EQ (entries(), c.after);
        EXPECT_EQ (dialog.isVisible(), ! c.closes);
        EXPECT_FALSE (alert.isVisible());
        if (c.closes)
        {
            EXPECT_TRUE (browser.isCurrentlyModal (true));
            EXPECT_FALSE (dialog.isCheckingName());
        }
        else
        {
            // The dialog stays open after an empty legal name, so CANCEL closes it before the next
            // case.
            click (button (dialog, "CANCEL"));
        }
        // Any "abc" folder is removed, so each case starts from an empty folder.
        temp.path().getChildFile ("abc").deleteRecursively();
    }
}

TEST_F (NewFolderTest, RefusesANameThatExists)
{
    // A plain file and a directory: both names count as taken.
    temp.file ("taken").replaceWithText ("a file");
    temp.file ("folder").createDirectory();

    for (const char* name : { "taken", "folder" })
    {
        SCOPED_TRACE (name);
        openDialog();
        type (field, name);
        runUntil ([&] { return button (dialog, "OK").isEnabled(); });
        click (button (dialog, "OK"));

        EXPECT_TRUE (alert.isVisible());
        EXPECT_EQ (alert.getMessage(), "The folder name already exist! Try different name.");
        EXPECT_TRUE (alert.isCurrentlyModal (true));
        EXPECT_FALSE (dialog.isCurrentlyModal (false));
        EXPECT_EQ (modalCount(), 1);

        // The dialog takes its modal state back and stays open for another name.
        click (button (alert, "OK"));
        EXPECT_FALSE (alert.isVisible());
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.isCurrentlyModal (true));
        EXPECT_EQ (field.getText(), name);
        click (button (dialog, "CANCEL"));
    }
    EXPECT_TRUE (temp.file ("taken").existsAsFile());
    EXPECT_TRUE (browser.isCurrentlyModal (true));
}

TEST_F (NewFolderTest, ReportsAFolderThatCannotBeMade)
{
    // A folder whose parent is a file can never be made.
    temp.file ("plain").replaceWithText ("x");
    // The browser's root is set under a plain file, so making the new folder fails. The dialog is
    // shown directly rather than through the button.
    browser.getFileBrowser()->setRoot (temp.file ("plain").getChildFile ("sub"));
    dialog.show();
    type (field, "new");
    runUntil ([&] { return button (dialog, "OK").isEnabled(); });
    click (button (dialog, "OK"));

    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "Couldn't create the folder! Try different name.");
    EXPECT_TRUE (dialog.isVisible());
}

TEST_F (NewFolderTest, CancelAndEscapeHandTheModalStateBack)
{
    openDialog();
    type (field, "never");
    click (button (dialog, "CANCEL"));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.isCheckingName());
    EXPECT_TRUE (browser.isCurrentlyModal (true));
    EXPECT_EQ (modalCount(), 1);

    // Reopening checks that the field was cleared. Escape is then sent to the field itself instead
    // of clicking CANCEL.
    openDialog();
    // Showing again starts from an empty field.
    EXPECT_EQ (field.getText(), "");
    type (field, "never");
    press (field, juce::KeyPress::escapeKey);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal (true));
    EXPECT_EQ (entries(), juce::StringArray());
}

TEST_F (NewFolderTest, OkFollowsTheFieldWithinOneTick)
{
    openDialog();
    auto& ok = button (dialog, "OK");
    type (field, "x");
    // A probe timer with the dialog's own check interval shows that OK follows the field within
    // one check period, not merely at some later point.
    ASSERT_TRUE (runOneTick (OrvaneNewFolderComponent::checkIntervalMs));
    EXPECT_TRUE (ok.isEnabled());
    EXPECT_NEAR (ok.getAlpha(), 1.0f, 0.01f);

    press (field, juce::KeyPress::backspaceKey);
    EXPECT_EQ (field.getText(), "");
    ASSERT_TRUE (runOneTick (OrvaneNewFolderComponent::checkIntervalMs));
    EXPECT_FALSE (ok.isEnabled());
    EXPECT_NEAR (ok.getAlpha(), 0.5f, 0.01f);

    // Return on the empty field is ignored; with a name it makes the folder.
    press (field, juce::KeyPress::returnKey);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (entries(), juce::StringArray());

    type (field, "Live");
    // The OK button must be enabled before Return counts, so the test waits for the next check.
    runUntil ([&] { return ok.isEnabled(); });
    press (field, juce::KeyPress::returnKey);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (entries(), juce::StringArray ("Live"));
}

//==============================================================================
TEST_F (DialogTest, AboutScreenShowsAndCloses)
{
    // The test builds its own owner and about screen, because the base fixture has neither.
    juce::Component owner;
    OrvaneSplashScreen about { "aboutContainer_" };
    owner.addChildComponent (about);
    about.setBounds (OrvaneSplashScreen::boundsInEditor());
    EXPECT_EQ (about.getLocalBounds(), juce::Rectangle<int> (460, 381));
    EXPECT_FALSE (about.isVisible());

    about.setVersionText ("1.1.3 (64bit)");
    EXPECT_EQ (child<juce::Label> (about, "versionLabel_").getText(), "1.1.3 (64bit)");
    EXPECT_EQ (child<juce::Label> (about, "versionLabel_").getBounds(), juce::Rectangle<int> (90, 105, 350, 16));
    EXPECT_EQ (button (about, "closeButton_").getBounds(), juce::Rectangle<int> (438, 7, 15, 15));

    // Showing twice still leaves exactly one modal component.
    about.show();
    about.show();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (modalCount(), 1);

    click (button (about, "closeButton_"));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (modalCount(), 0);
}
