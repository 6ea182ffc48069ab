/*
 * Checks the file browser's new-folder dialog, its nested alert and the about screen inside a real
 * desktop window, where key presses go through the window's peer to whichever component holds
 * keyboard focus. The fixture puts a plain 650 by 500 window on the desktop and adds the browser
 * and about screen to it as hidden children at their editor bounds. Each test shows one of them,
 * drives it by clicks and keys, and checks visibility, focus and which component holds the modal
 * state. Without a display the tests are skipped, unless SAFFREL_ON_DISPLAY is set, in which case
 * they fail.
 */
#include "editor/DialogImages.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneFileBrowser.h"
#include "editor/OrvaneSplashScreen.h"
#include "tests/DialogTestSupport.h"
#include "tests/PatchTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dialogtest;

// The dialogs in a window on the screen, where keyboard focus and the
// framework's watch over modal components that stop showing come into play.
// Skipped without a display; CTest runs them on a virtual one.
class DialogsOnScreen : public DialogTest
{
protected:
    void SetUp() override
    {
        // A null primary display means there is no screen for the window. When the variable is
        // set, a missing display becomes a failure, so a run that is meant to have a display
        // cannot pass by skipping.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            if (std::getenv ("SAFFREL_ON_DISPLAY") != nullptr)
                FAIL() << "no display on tests/run-with-display.sh";
            GTEST_SKIP() << "needs a display (tests/run-with-display.sh)";
        }
        DialogTest::SetUp();
        window.setSize (650, 500);
        // This creates the peer that typeOnScreen and pressOnScreen send keys through; a component
        // that is not on the desktop has no peer, so getPeer() would return null.
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        // Both dialogs start hidden; their show() makes them visible and modal.
        window.addChildComponent (browser);
        browser.setBounds (OrvaneFileBrowser::boundsInEditor());
        window.addChildComponent (about);
        about.setBounds (OrvaneSplashScreen::boundsInEditor());
    }

    // Types through the window's peer, which delivers each key to the focused component.
    void typeOnScreen (const juce::String& text)
    {
        // Each character is sent with key code 0, so only its text character identifies the key.
        // No message loop runs between characters.
        for (auto c : text)
            window.getPeer()->handleKeyPress (juce::KeyPress (0, juce::ModifierKeys(), c));
    }

    void pressOnScreen (int keyCode)
    {
        // Return and Escape reach their buttons asynchronously, so the loop runs for 30 ms before
        // the test looks at the result.
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        runFor (30);
    }

    patchtest::TempFolder temp;
    juce::Component window;
    OrvaneFileBrowser browser { "browser", "Save", temp.path(), "*.csp", OrvaneFileBrowser::saveFile,
                                OrvaneFileBrowser::saveAsTitle, DialogImageIndex::save };
    OrvaneSplashScreen about { "aboutContainer_" };
};

TEST_F (DialogsOnScreen, NewFolderNameIsTypedStraightAway)
{
    browser.show();
    ASSERT_TRUE (browser.isShowing());
    click (button (browser, "New Folder"));

    auto& dialog = child<juce::Component> (browser, "newFolderComponent_");
    auto& field = child<juce::TextEditor> (dialog, "textEditor_");
    EXPECT_TRUE (dialog.isCurrentlyModal (true));
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    // The colon is typed but left out of the folder that gets made, which is checked as "OnStage"
    // below.
    typeOnScreen ("On:Stage");
    EXPECT_EQ (field.getText(), "On:Stage");
    // The OK button enables only once the dialog's periodic name check has seen the text, so the
    // test waits for it.
    ASSERT_TRUE (runUntil ([&] { return button (dialog, "OK").isEnabled(); }));
    pressOnScreen (juce::KeyPress::returnKey);

    EXPECT_TRUE (temp.file ("OnStage").isDirectory());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal (true));
    EXPECT_EQ (modalCount(), 1);
}

TEST_F (DialogsOnScreen, MessageInsideTheDialogHandsTheModalStateBack)
{
    // A folder with the typed name already exists, which forces the alert inside the dialog to
    // appear.
    temp.file ("taken").createDirectory();
    browser.show();
    click (button (browser, "New Folder"));
    auto& dialog = child<juce::Component> (browser, "newFolderComponent_");
    auto& alert = child<OrvaneAlertComponent> (dialog, "alertComponent_");

    typeOnScreen ("taken");
    runUntil ([&] { return button (dialog, "OK").isEnabled(); });
    pressOnScreen (juce::KeyPress::returnKey);
    ASSERT_TRUE (alert.isShowing());
    EXPECT_TRUE (alert.isCurrentlyModal (true));
    EXPECT_EQ (modalCount(), 1);

    // Closing the alert hands the modal state back to the dialog. Escape then closes the dialog
    // and hands the modal state on to the browser, so one modal component remains.
    click (button (alert, "OK"));
    EXPECT_FALSE (alert.isVisible());
    EXPECT_TRUE (dialog.isCurrentlyModal (true));
    pressOnScreen (juce::KeyPress::escapeKey);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (browser.isCurrentlyModal (true));
    EXPECT_EQ (modalCount(), 1);
}

TEST_F (DialogsOnScreen, ClosedAboutScreenIsNoLongerModal)
{
    about.show();
    ASSERT_TRUE (about.isShowing());
    EXPECT_TRUE (about.isCurrentlyModal (true));
    click (button (about, "closeButton_"));
    // Extra loop time lets the framework finish its asynchronous handling before the modal
    // components are counted.
    runFor (30);
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (modalCount(), 0);
}
