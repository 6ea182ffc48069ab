/*
 * Runs the plugin editor as a real window on an X display and checks what a user's clicks, keys
 * and drags do to it. Set-up parks the pointer, then `open()` makes a fresh processor and editor
 * and puts the editor on the desktop at a fixed spot. Each test then acts through the screen
 * driver (real X events), the window's peer or direct calls. It checks parameter values, the host
 * notifications counted by `HostEars`, the modal stack and pixels read back from the screen.
 * Because events arrive asynchronously, `settle()` and `waitForScreenToShow()` poll the message
 * loop with `runUntil` until the window has caught up or `patienceMs` runs out. `closeWindow()`
 * must come before the processor is dropped, as a host does it.
 */
#include "editor/ComboBoxCustom.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneMicSlider.h"
#include "editor/OrvaneOptionMenuTree.h"
#include "editor/OrvaneSaffrelIrBrowser.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ParamIndex.h"
#include "tests/DialogTestSupport.h"
#include "tests/PatchTestSupport.h"
#include "tests/WavTestFiles.h"
#include "tests/pluginhost/ScreenDriver.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace dialogtest;
using Editor = CorvantaSaffrelAudioProcessorEditor;

// The real window on the screen: clicks and drags come through the X server
// (XTest), pictures are read back from the screen, keys are typed through the
// window's peer. Skipped without a display; CTest runs them on a virtual one.
namespace
{
// What the host hears of gestures and values.
struct HostEars : juce::AudioProcessorListener
{
    // Counts notifications of every kind, values and gesture starts and ends alike; tests zero it
    // before an action and expect it still zero afterwards.
    int heard = 0;
    // Each gesture start adds one and each end takes one away, so after a window closes, zero
    // means every begun gesture was also ended.
    int openGestures = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++heard; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++heard; ++openGestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++heard; --openGestures; }
    // Changes other than parameters are deliberately not counted, so `heard` reflects only values
    // and gestures.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Compares red, green and blue separately and ignores alpha; e.g. (100,100,100) against
// (110,95,100) passes with tolerance 12 but fails with 4.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The share of the pixels of `a` and `b` (same size) that agree.
double sameShare (const juce::Image& a, const juce::Image& b)
{
    // Walks the size of `a` only, so `b` must be at least as large.
    int same = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            same += near (a.getPixelAt (x, y), b.getPixelAt (x, y), 12) ? 1 : 0;
    // The `jmax (1, …)` keeps an empty image from dividing by zero; such an image yields 0.0,
    // which never reaches a wanted share.
    return (double) same / juce::jmax (1, a.getWidth() * a.getHeight());
}

// The colour most of the image shows.
juce::Colour mostCommonColour (const juce::Image& image)
{
    // Counts by the full ARGB value, so two pixels that differ only in alpha count as different
    // colours.
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    // The strict `>` keeps the earliest entry on a tie, i.e. the smallest ARGB value among the
    // equally common colours.
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return juce::Colour (best->first);
}

// Division by zero and invalid operations raise SIGFPE while one lives on this
// thread, as in a host that unmasks them.
class FloatingPointTraps
{
public:
    // Only division by zero and invalid operations trap; overflow, underflow and inexact results
    // stay silent.
    FloatingPointTraps()
    {
        // Pending flags are cleared first, so that only exceptions raised while the guard lives
        // are taken into account.
        std::feclearexcept (FE_ALL_EXCEPT);
        // `feenableexcept` and `fegetexcept` are glibc extensions, not standard C++.
        feenableexcept (FE_DIVBYZERO | FE_INVALID);
    }
    ~FloatingPointTraps()
    {
        // Masks everything, then unmasks exactly the set that was on before, so the thread leaves
        // the guard as it entered it.
        fedisableexcept (FE_ALL_EXCEPT);
        feenableexcept (previous);
        std::feclearexcept (FE_ALL_EXCEPT);
    }

private:
    // A default member initialiser runs before the constructor body, so this captures the mask
    // before the constructor changes it.
    const int previous = fegetexcept();
};

// Two levels above the executable's folder, then `snapshots/window`; the pictures are kept for
// looking at and are not compared by the tests.
juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory()
        .getChildFile ("snapshots").getChildFile ("window");
}

// The old file is deleted first because a file output stream on an existing file writes on from
// its end instead of replacing it; if no stream opens, nothing is written.
void savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);
}

// A press whose down position and current position are the same point, by default the component's
// top-left corner.
juce::MouseEvent leftPress (juce::Component& c, juce::Point<int> at = {})
{
    return editortest::mouseEvent (c, at, at);
}

// The pop-up menu on the screen, if one is: the framework's menus are modal while open.
juce::Component* openMenuWindow()
{
    // Only the topmost modal component is looked at, and it must both be named "menu" and sit on
    // the desktop as a window of its own.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->getName() == "menu" && modal->isOnDesktop() ? modal : nullptr;
}
}

// Shared fixture: owns the processor, its editor window, the listeners and a temporary home folder
// for one test.
class WindowOnScreen : public WindowTest
{
protected:
    void SetUp() override
    {
        // Skips when the framework sees no primary display or the screen driver could not connect
        // to the server.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || ! screen.isOpen())
        {
            // When the variable is set the run is meant to have a display, so a missing one fails
            // instead of silently skipping.
            if (std::getenv ("SAFFREL_ON_DISPLAY") != nullptr)
                FAIL() << "no display on tests/run-with-display.sh";
            GTEST_SKIP() << "needs a display (tests/run-with-display.sh)";
        }
        DialogTest::SetUp();
        // The pointer waits in a corner, away from the window and its menus.
        screen.moveTo (parkedPointer);
        // The pointer is parked before the window exists, so the window never sees it enter.
        open();
    }

    void TearDown() override
    {
        // Open menus are dismissed before the editor goes, so no pop-up is left over a deleted
        // window.
        juce::PopupMenu::dismissAllActiveMenus();
        close();
        DialogTest::TearDown();
    }

    void open()
    {
        // Each `open()` makes a new processor; the listener is attached before the editor exists
        // so that gestures from its first moments are heard.
        processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
        processor->addListener (&ears);
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        // A temporary window, placed at `windowTopLeft` so that spots such as the settle points
        // land at known screen positions.
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setTopLeftPosition (windowTopLeft.x, windowTopLeft.y);
        editor->setVisible (true);
        // With `true` the listener also gets moves over every nested child, so `pointerSeen`
        // updates wherever the pointer lands in the window.
        editor->addMouseListener (&pointerSeen, true);
        // With no window manager to give the focus back, a pop-up would take a
        // lost focus for a switch to another program and close itself.
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        // Three refresh periods of message loop, so the editor's timer-driven updates have run at
        // least once before a test starts.
        runFor (3 * Editor::refreshIntervalMs);
    }

    // As a host closes the window; the processor stays.
    void closeWindow()
    {
        // The processor is told before the editor is destroyed, in the order a host uses.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void close()
    {
        // The window goes first because `closeWindow()` needs the processor; only then is the
        // listener taken off and the processor destroyed.
        closeWindow();
        if (processor != nullptr)
            processor->removeListener (&ears);
        processor.reset();
    }

    template <typename T>
    T& get (const juce::String& name) { return child<T> (*editor, name); }

    juce::Point<int> onScreen (juce::Component& c, juce::Point<int> local) { return c.localPointToGlobal (local); }
    juce::Point<int> centreOf (const juce::String& name)
    {
        auto& c = get<juce::Component> (name);
        // The centre of the named component in screen coordinates, as the screen driver expects.
        return onScreen (c, c.getLocalBounds().getCentre());
    }

    // Waits until the screen shows the window as the window draws itself, in
    // `area` (the window's coordinates); returns the share of agreeing pixels.
    double waitForScreenToShow (juce::Rectangle<int> area, double wanted = 0.98, const std::function<void()>& meanwhile = {})
    {
        // Returns the last measured share even on timeout, so a failing expectation shows how
        // close the screen came.
        double share = 0.0;
        runUntil ([&]
        {
            if (meanwhile != nullptr)
                meanwhile();
            // The window is snapshotted afresh on each try, since it may repaint while the test
            // waits.
            const auto drawn = editor->createComponentSnapshot (area);
            // `area` is in window coordinates and is shifted by the window's screen position
            // before grabbing.
            share = sameShare (screen.grab (area + editor->getScreenPosition()), drawn);
            return share >= wanted;
        }, patienceMs);
        return share;
    }

    // Moves the pointer to a spot of the window that answers nothing and waits
    // until the window has handled that move: by then it has handled every
    // event sent before it. Asking the framework where the pointer is would not
    // do: it asks the server, which knows at once. The spot alternates, so that
    // each move is news; while the move is not handled the pointer moves on
    // between the two, as events that Xlib has read into its queue ahead of a
    // round trip wait there for the next one on the connection.
    bool settle()
    {
        // Two spots four pixels apart near the left edge; the right-and-middle-click test checks
        // that (6, 58), between them, is not a control.
        const auto spotA = onScreen (*editor, { 6, 56 }), spotB = onScreen (*editor, { 6, 60 });
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
        bool seen = false;
        // The loop ends as soon as one move has been seen or the deadline passes; each failed try
        // flips to the other spot.
        for (int i = 0; ! seen && juce::Time::getMillisecondCounter() < end; ++i)
        {
            const auto spot = i % 2 == 0 ? spotA : spotB;
            screen.moveTo (spot);
            // Exact equality is needed, so both points must be the same screen pixel; each try
            // waits up to 300 ms.
            seen = runUntil ([&] { return pointerSeen.lastMove == spot; }, 300);
        }
        // What those events posted (the pad's changes, a button's click) arrives next.
        runFor (100);
        return seen;
    }

    // Where the window last saw the pointer move, from the events themselves.
    struct PointerSeen : juce::MouseListener
    {
        juce::Point<int> lastMove;
        // Screen coordinates, to match the points passed to the screen driver.
        void mouseMove (const juce::MouseEvent& e) override { lastMove = e.getScreenPosition(); }
    };

    std::vector<float> parameters() const
    {
        std::vector<float> values;
        for (int i = 0; i < numParameters; ++i)
            values.push_back (processor->getParameter (i));
        return values;
    }

    PointerSeen pointerSeen;
    // The window's top-left corner on the screen; `settle()` and `onScreen()` depend on the window
    // staying there.
    static constexpr juce::Point<int> windowTopLeft { 40, 40 };
    // Far enough right and down to stay clear of the window and its menus.
    static constexpr juce::Point<int> parkedPointer { 1010, 750 };

    // Files the tests make under `home.home()` live in a temporary folder of their own.
    patchtest::ScopedTempHome home;
    ScreenDriver screen;
    HostEars ears;
    // Members are destroyed in reverse order, so the editor goes before the processor and the
    // processor before `ears`, which it still refers to.
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

TEST_F (WindowOnScreen, EscapeDoesWhatCancelDoesInEveryDialogAndBrowser)
{
    // A saved preset whose bytes are kept, so each case can check afterwards that nothing rewrote
    // it.
    processor->ensurePresetFolder();
    const auto preset = CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("A.csp");
    ASSERT_TRUE (processor->savePresetFile (preset));
    juce::MemoryBlock presetBytes;
    ASSERT_TRUE (preset.loadFileAsData (presetBytes));
    // A setting the preset does not hold: any save would change the file.
    processor->setParameter (ParamIndex::ampGain, 0.9f);

    auto& saveBrowser = get<OrvaneFileBrowser> ("savePresetBrowser_");
    auto& irBrowser = get<OrvaneSaffrelIrBrowser> ("irBrowser_");
    auto& question = get<OrvaneSaffrelOverwriteComponent> ("overwritePresetComponent_");
    auto& message = get<OrvaneAlertComponent> ("alert_");
    auto& about = get<juce::Component> ("aboutContainer_");
    // Finds the first text editor among the inner file browser's children and throws if there is
    // none.
    const auto nameBoxOf = [] (OrvaneFileBrowser& b) -> juce::TextEditor&
    {
        for (auto* c : b.getFileBrowser()->getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (c))
                return *box;
        throw std::runtime_error ("no file-name box");
    };
    // Key presses go through the peer, as typed keys do, and reach whichever component has the
    // focus; key code 0 carries just the character.
    const auto typeInto = [&] (const juce::String& text)
    {
        for (auto c : text)
            editor->getPeer()->handleKeyPress (juce::KeyPress (0, juce::ModifierKeys(), c));
    };
    // Opens Save As (file menu result 2), names the file "A" so it clashes with `A.csp`, waits for
    // OK to enable and clicks it; returns the overwrite question that then shows inside the
    // browser.
    const auto askToOverwriteInBrowser = [&]() -> juce::Component&
    {
        editor->handleFileMenuResult (2);
        saveBrowser.getFileBrowser()->setFileName ("A");
        auto& ok = button (saveBrowser, "OK");
        EXPECT_TRUE (runUntil ([&] { return ok.isEnabled(); }, patienceMs));
        click (ok);
        return child<juce::Component> (saveBrowser, "overwriteComponent_");
    };

    // What is opened, what Escape must close, and what must stay open beneath it.
    const struct
    {
        const char* dialog;
        std::function<juce::Component&()> open;
        // The dialog expected to remain as the only modal component once Escape closes the one on
        // top; null means nothing stays modal.
        juce::Component* staysOpen;
    } cases[] {
        { "Save As browser", [&]() -> juce::Component& { editor->handleFileMenuResult (2); return saveBrowser; }, nullptr },
        { "Save As browser, a name typed in its file-name box", [&]() -> juce::Component& {
              editor->handleFileMenuResult (2);
              nameBoxOf (saveBrowser).grabKeyboardFocus();
              typeInto ("kept");
              EXPECT_EQ (nameBoxOf (saveBrowser).getText(), "kept");
              return saveBrowser;
          }, nullptr },
        { "overwrite question of Save Preset", [&]() -> juce::Component& {
              processor->setPresetName ("A.csp");
              editor->handleFileMenuResult (1);
              return question;
          }, nullptr },
        { "overwrite question in the Save As browser", askToOverwriteInBrowser, &saveBrowser },
        { "new-folder dialog", [&]() -> juce::Component& {
              editor->handleFileMenuResult (2);
              click (button (saveBrowser, "New Folder"));
              return child<juce::Component> (saveBrowser, "newFolderComponent_");
          }, &saveBrowser },
        { "response browser", [&]() -> juce::Component& { editor->showIrBrowser(); return irBrowser; }, nullptr },
        { "message box in the response browser", [&]() -> juce::Component& {
              editor->showIrBrowser();
              auto& box = child<OrvaneAlertComponent> (irBrowser, "alert_");
              box.showMessage (OrvaneSaffrelIrBrowser::unrecognisedWavText, OrvaneAlertComponent::okOnly, 1);
              return box;
          }, &irBrowser },
        { "message box", [&]() -> juce::Component& {
              message.showMessage ("Something to read.", OrvaneAlertComponent::okOnly, 1);
              return message;
          }, nullptr },
        { "message box with OK and CANCEL", [&]() -> juce::Component& {
              message.showMessage ("Something to decide.", OrvaneAlertComponent::okAndCancel, 1);
              return message;
          }, nullptr },
        { "about box", [&]() -> juce::Component& { click (get<juce::Button> ("aboutShowButton_")); return about; }, nullptr },
    };

    // Kept so each case can check that no response was loaded.
    const auto irPath = processor->getIrPath();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dialog);
        auto& dialog = c.open();
        // A short run of the loop lets the opened dialog show itself and take the modal state.
        runFor (50);
        ASSERT_TRUE (dialog.isShowing());
        // With `true` only the foremost modal component counts, so the dialog must be the topmost
        // one.
        ASSERT_TRUE (dialog.isCurrentlyModal (true));

        // Escape goes through the peer, so it reaches whatever has the focus, as a real key would.
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (runUntil ([&] { return ! dialog.isVisible(); }, patienceMs));
        if (c.staysOpen != nullptr)
        {
            EXPECT_TRUE (c.staysOpen->isShowing());
            EXPECT_TRUE (c.staysOpen->isCurrentlyModal (true));
            EXPECT_EQ (modalCount(), 1);
        }
        else
        {
            EXPECT_EQ (modalCount(), 0);
        }

        // Nothing was saved, made or loaded.
        juce::MemoryBlock now;
        EXPECT_TRUE (preset.loadFileAsData (now));
        EXPECT_TRUE (now == presetBytes);
        // Only `A.csp` may exist, so no folder was made and nothing was saved under another name.
        EXPECT_EQ (CorvantaSaffrelAudioProcessor::getPresetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (processor->getIrPath(), irPath);

        // Both browsers are hidden and the modal stack is cleared, so the next case starts with
        // nothing open.
        saveBrowser.hide();
        irBrowser.hide();
        clearModalStack();
    }
}

TEST_F (WindowOnScreen, RightAndMiddleClicksChangeNothingAndTellTheHostNothing)
{
    // A preset, so that the preset menu has something to open.
    processor->ensurePresetFolder();
    // A saved preset, so that the preset menu has an entry and really opens under a left click.
    ASSERT_TRUE (processor->savePresetFile (CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("A.csp")));
    // The settle spot must be the editor itself or a picture, so that the pointer moves of
    // `settle()` press nothing.
    ASSERT_TRUE (editor->getComponentAt (juce::Point<int> (6, 58)) == editor.get()
                 || dynamic_cast<juce::ImageComponent*> (editor->getComponentAt (juce::Point<int> (6, 58))) != nullptr)
        << "the settling spot is no control";

    // The left button, at the same spots, does reach the controls.
    auto& gate = get<juce::Button> ("gateOnSwitch_");
    const bool gateWas = gate.getToggleState();
    // A real left click must flip the gate switch; this shows that X events reach the window
    // before the other buttons are tried.
    screen.click (centreOf ("gateOnSwitch_"));
    ASSERT_TRUE (runUntil ([&] { return gate.getToggleState() != gateWas; }, patienceMs)) << "a left click reaches the window";
    ASSERT_TRUE (settle());

    auto& pad = get<OrvaneMicSlider> ("micSlider1_");
    ASSERT_TRUE (pad.isShowing());
    // The pad's knob centre in screen coordinates, since pad drags must start on the knob.
    const auto padKnob = onScreen (pad, pad.getKnobBounds().getCentre());

    const struct
    {
        const char* control;
        juce::Point<int> at;
        // A zero offset means a click; any other value drags from `at` by this much.
        juce::Point<int> dragBy;   // none: a click
        bool twice;                // a double-click
    } cases[] {
        { "power switch", centreOf ("bypassButton_"), {}, false },
        { "HQ switch", centreOf ("hiqButton_"), {}, false },
        { "gate switch", centreOf ("gateOnSwitch_"), {}, false },
        { "A/B switch", centreOf ("presetABButton_"), {}, false },
        { "microphone stepper", centreOf ("micMenuInc1_"), {}, false },
        { "file menu button", centreOf ("fileButton_"), {}, false },
        { "about hot spot", centreOf ("aboutShowButton_"), {}, false },
        { "knob drag", centreOf ("ampGainKnob_"), { 0, -60 }, false },
        { "knob double-click", centreOf ("ampGainKnob_"), {}, true },
        { "amplifier switch drag", centreOf ("ampTypeSwitch_"), { 0, 30 }, false },
        { "mixing slider drag", centreOf ("monoPanning_"), { 100, 0 }, false },
        { "input menu", centreOf ("inChannelMenu_"), {}, false },
        { "cabinet menu", centreOf ("cabMenu1_"), {}, false },
        { "preset menu", centreOf ("presetMenu_"), {}, false },
        { "microphone pad drag", padKnob, { -30, 20 }, false },
        { "microphone pad double-click", padKnob, {}, true },
    };

    // Toggle states are compared on their own, next to the parameter values.
    const std::vector<juce::Button*> toggles { &gate, &get<juce::Button> ("bypassButton_"), &get<juce::Button> ("hiqButton_"),
                                               &get<juce::Button> ("presetABButton_") };
    // Every case is run once with the right button and once with the middle one.
    for (const int xButton : { ScreenDriver::rightButton, ScreenDriver::middleButton })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.control) + (xButton == ScreenDriver::rightButton ? ", right button" : ", middle button"));
            const auto before = parameters();
            std::vector<bool> states;
            for (auto* t : toggles)
                states.push_back (t->getToggleState());
            // Zeroed here so that only what this one action sends is counted.
            ears.heard = 0;

            // A non-zero `dragBy` means a drag; otherwise one click, or two quick ones for a
            // double-click.
            if (c.dragBy != juce::Point<int>())
                screen.drag (c.at, c.at + c.dragBy, xButton);
            else
                for (int i = 0; i < (c.twice ? 2 : 1); ++i)
                    screen.click (c.at, xButton);
            // Waiting until the window has handled the pointer's later move means the clicks
            // before it have been handled too.
            ASSERT_TRUE (settle());

            EXPECT_EQ (ears.heard, 0) << "values or gestures reached the host";
            EXPECT_EQ (parameters(), before);
            for (size_t i = 0; i < toggles.size(); ++i)
                EXPECT_EQ (toggles[i]->getToggleState(), states[i]) << toggles[i]->getName();
            EXPECT_EQ (modalCount(), 0) << "a menu or a dialog opened";
            EXPECT_FALSE (get<juce::Component> ("aboutContainer_").isVisible());

            // Anything that did open is closed, so one failing case does not spill into the next.
            juce::PopupMenu::dismissAllActiveMenus();
            clearModalStack();
        }
}

namespace
{
// Waits until the screen shows `menu` as it draws itself, and returns what the screen shows.
juce::Image grabMenu (ScreenDriver& screen, juce::Component& menu)
{
    // The dominant colour of the menu as it draws itself; grabs repeat until the screen's dominant
    // colour is within 12 of it, and the last grab is returned even on timeout.
    const auto drawn = mostCommonColour (menu.createComponentSnapshot (menu.getLocalBounds()));
    juce::Image shot;
    runUntil ([&] {
        shot = screen.grab (menu.getScreenBounds());
        return near (mostCommonColour (shot), drawn, 12);
    }, patienceMs);
    return shot;
}
}

TEST_F (WindowOnScreen, EveryMenuOfTheWindowIsDrawnInOneDarkStyle)
{
    processor->ensurePresetFolder();
    ASSERT_TRUE (processor->savePresetFile (CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("A.csp")));
    // Two responses, so that the response menu has entries; `Room.wav` is marked as the current
    // one.
    const auto responses = home.home().getChildFile ("responses");
    ASSERT_TRUE (responses.createDirectory().wasOk());
    // A default format (16-bit mono at 44100 Hz) with four samples.
    const auto wav = WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
    for (const char* name : { "Hall.wav", "Room.wav" })
        ASSERT_TRUE (responses.getChildFile (name).replaceWithData (wav.data(), wav.size()));
    get<OrvaneIrMenu> ("irMenu_").setCurrentIrFile (responses.getChildFile ("Room.wav").getFullPathName());

    // Each opener keeps a reference to its component, a child of the editor, and presses it
    // directly rather than through the screen.
    const auto openFolderMenu = [&] (const char* name) {
        auto& label = get<OrvaneOptionMenuTree> (name);
        return [&label] { label.mouseDown (leftPress (label)); };
    };
    const auto openBox = [&] (const char* name) {
        auto& box = get<ComboBoxCustom> (name);
        return [&box] { box.showPopup(); };
    };
    const struct { const char* menu; std::function<void()> open; } menus[] {
        { "preset", openFolderMenu ("presetMenu_") },
        { "file", [&] { click (get<juce::Button> ("fileButton_")); } },
        { "response", openFolderMenu ("irMenu_") },
        { "input", openBox ("inChannelMenu_") },
        { "cabinet", openBox ("cabMenu1_") },
        { "microphone", openBox ("micMenu2_") },
    };

    // The first menu measured, the preset menu, is the reference for the others.
    std::optional<juce::Colour> presetBackground;
    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.menu);
        m.open();
        ASSERT_TRUE (runUntil ([] { return openMenuWindow() != nullptr && openMenuWindow()->isShowing(); }, patienceMs));
        const auto shot = grabMenu (screen, *openMenuWindow());
        savePng (shot, juce::String ("menu-") + m.menu);
        const auto background = mostCommonColour (shot);
        if (! presetBackground.has_value())
            presetBackground = background;

        // Dark means a perceived brightness under 0.35.
        EXPECT_LT (background.getPerceivedBrightness(), 0.35f) << background.toDisplayString (false);
        EXPECT_TRUE (near (background, *presetBackground, 4))
            << background.toDisplayString (false) << " against the preset menu's " << presetBackground->toDisplayString (false);

        juce::PopupMenu::dismissAllActiveMenus();
        // Each menu must be fully gone before the next one opens.
        ASSERT_TRUE (runUntil ([] { return modalCount() == 0; }, patienceMs));
    }
}

TEST_F (WindowOnScreen, WhatAClosedMenuCoveredIsPaintedAgain)
{
    auto& saveBrowser = get<juce::Component> ("savePresetBrowser_");
    auto& cabinets = get<ComboBoxCustom> ("cabMenu1_");
    const auto cabinetWas = cabinets.getSelectedId();
    // The whole window must first be on the screen, so that a later mismatch can only come from
    // the menu.
    ASSERT_GT (waitForScreenToShow (editor->getLocalBounds()), 0.98) << "the screen shows the window";

    // How the menu opens, the item taken (counted from the top; none: Escape), and what the pick shows.
    const struct { const char* menu; std::function<void()> open; int item; std::function<bool()> picked; } cases[] {
        { "File, Save Preset on a fresh home folder", [&] { click (get<juce::Button> ("fileButton_")); }, 1,
          [&] { return saveBrowser.isShowing(); } },
        { "a cabinet", [&] { cabinets.showPopup(); }, 3, [&] { return cabinets.getSelectedId() != cabinetWas; } },
        // Nothing else in the window changes then.
        { "the microphone menu dismissed with Escape", [&] { get<ComboBoxCustom> ("micMenu2_").showPopup(); }, -1,
          [&] { return modalCount() == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        c.open();
        ASSERT_TRUE (runUntil ([] { return openMenuWindow() != nullptr && openMenuWindow()->isShowing(); }, patienceMs));
        auto& menu = *openMenuWindow();
        grabMenu (screen, menu);
        // The menu's screen rectangle is turned into window coordinates and clipped to the window,
        // giving the part of the window the menu hid.
        const auto covered = editor->getLocalArea (nullptr, menu.getScreenBounds()).getIntersection (editor->getLocalBounds());
        // An empty area would yield a share of 0.0 and fail for a reason that has nothing to do
        // with painting.
        ASSERT_FALSE (covered.isEmpty());

        // Down to the item and Return, as the keyboard takes it: the menu window
        // goes at once. (CTest's display has no shared-memory images, whose
        // completion events would wake the loop after any paint of the window.) Right then the window asks the server where the pointer
        // is, as the framework's own timers do (a menu's, the tooltip's): the
        // round trip reads the server's expose event for the uncovered area into
        // Xlib's queue, where the framework's loop, waiting on the connection,
        // does not look until some other event arrives. The pointer stays away.
        for (int i = 0; i < c.item; ++i)
            menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu.keyPressed (juce::KeyPress (c.item < 0 ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();

        // The pick must take effect before the uncovered area is compared.
        ASSERT_TRUE (runUntil (c.picked, patienceMs));
        const auto share = waitForScreenToShow (covered);
        // `&c - cases` is the case's index (0, 1 or 2) and names the picture.
        savePng (screen.grab (editor->getScreenBounds()), juce::String ("menu-closed-") + juce::String (&c - cases));
        EXPECT_GT (share, 0.98) << "the screen still shows the closed menu over the window";

        // Hides the Save As browser if it is a file browser, so the next case starts with it
        // closed.
        if (auto* browser = dynamic_cast<OrvaneFileBrowser*> (&saveBrowser))
            browser->hide();
        clearModalStack();
    }
}

TEST_F (WindowOnScreen, ClosingOrQuittingWithAnythingOpenLeavesNothingBehind)
{
    processor->ensurePresetFolder();
    const auto preset = CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("A.csp");
    ASSERT_TRUE (processor->savePresetFile (preset));
    const auto responses = home.home().getChildFile ("responses");
    ASSERT_TRUE (responses.createDirectory().wasOk());
    const auto wav = WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
    ASSERT_TRUE (responses.getChildFile ("Room.wav").replaceWithData (wav.data(), wav.size()));
    const auto room = responses.getChildFile ("Room.wav").getFullPathName();

    // True once any menu window is the topmost modal component.
    const auto menuUp = [] { return runUntil ([] { return openMenuWindow() != nullptr; }, patienceMs); };
    const auto folderMenu = [&] (const char* name) {
        // `name` is copied into the opener; it points at a string literal, which lives for the
        // whole program.
        return [this, name, menuUp] { auto& l = get<juce::Label> (name); l.mouseDown (leftPress (l)); return menuUp(); };
    };
    const auto box = [&] (const char* name) {
        return [this, name, menuUp] { get<ComboBoxCustom> (name).showPopup(); return menuUp(); };
    };
    const auto shown = [this] (const char* name) { return get<juce::Component> (name).isShowing(); };
    const auto saveAs = [this, shown] { editor->handleFileMenuResult (2); return shown ("savePresetBrowser_"); };
    const auto responseBrowser = [this, shown] { editor->showIrBrowser(); return shown ("irBrowser_"); };
    const auto inBrowser = [this] (const char* browser, const char* dialog) {
        return child<juce::Component> (get<juce::Component> (browser), dialog).isShowing();
    };

    const struct { const char* open; std::function<bool()> act; } states[] {
        { "file menu", [&] { click (get<juce::Button> ("fileButton_")); return menuUp(); } },
        { "preset menu", folderMenu ("presetMenu_") },
        { "response menu", folderMenu ("irMenu_") },
        { "input menu", box ("inChannelMenu_") },
        { "cabinet menu", box ("cabMenu2_") },
        { "microphone menu", box ("micMenu1_") },
        { "Save As browser", saveAs },
        { "new-folder dialog", [&] {
              saveAs();
              click (button (get<juce::Component> ("savePresetBrowser_"), "New Folder"));
              return inBrowser ("savePresetBrowser_", "newFolderComponent_");
          } },
        { "overwrite question in the Save As browser", [&] {
              saveAs();
              auto& browser = get<OrvaneFileBrowser> ("savePresetBrowser_");
              browser.getFileBrowser()->setFileName ("A");
              auto& ok = button (browser, "OK");
              runUntil ([&] { return ok.isEnabled(); }, patienceMs);
              click (ok);
              return inBrowser ("savePresetBrowser_", "overwriteComponent_");
          } },
        { "overwrite question", [&] {
              processor->setPresetName ("A.csp");
              editor->handleFileMenuResult (1);
              return shown ("overwritePresetComponent_");
          } },
        { "response browser", responseBrowser },
        { "message box in the response browser", [&] {
              responseBrowser();
              child<OrvaneAlertComponent> (get<juce::Component> ("irBrowser_"), "alert_")
                  .showMessage (OrvaneSaffrelIrBrowser::pathTooLongText, OrvaneAlertComponent::okOnly, 1);
              return inBrowser ("irBrowser_", "alert_");
          } },
        { "message box", [&] {
              get<OrvaneAlertComponent> ("alert_").showMessage ("Something to read.", OrvaneAlertComponent::okOnly, 1);
              return shown ("alert_");
          } },
        { "about box", [&] { click (get<juce::Button> ("aboutShowButton_")); return shown ("aboutContainer_"); } },
        { "knob mid-drag", [&] {
              auto& knob = get<juce::Slider> ("ampMasterKnob_");
              knob.mouseDown (leftPress (knob, { 20, 30 }));
              knob.mouseDrag (editortest::drag (knob, { 20, 30 }, { 20, 5 }));
              return ears.openGestures == 1;
          } },
        { "pad mid-drag", [&] {
              auto& pad = get<OrvaneMicSlider> ("micSlider1_");
              const auto from = pad.getKnobBounds().getCentre();
              pad.mouseDown (leftPress (pad, from));
              pad.mouseDrag (editortest::drag (pad, from, from + juce::Point<int> (25, 10)));
              return runUntil ([&] { return ears.openGestures == 2; }, patienceMs);
          } },
        { "switch held down", [&] {
              auto& gate = get<juce::Button> ("gateOnSwitch_");
              // Button's own `mouseDown` is not public; called through the `Component` base it
              // still dispatches to Button's override and leaves the switch held down.
              static_cast<juce::Component&> (gate).mouseDown (leftPress (gate, { 4, 4 }));
              return gate.isDown();
          } },
    };

    // Each state is tried twice: once closing only the window, once also dropping the processor
    // straight after it.
    for (const bool quitting : { false, true })
        for (const auto& s : states)
        {
            SCOPED_TRACE (juce::String (quitting ? "quitting with the " : "closing with the ") + s.open + " open");
            // A fresh processor and editor per state, so nothing from the previous state carries
            // over.
            close();
            open();
            // The new editor does not know the response yet, so it is set again for the response
            // menu to have a current entry.
            get<OrvaneIrMenu> ("irMenu_").setCurrentIrFile (room);
            // Zeroed so that only gestures opened by this state's action are counted.
            ears.openGestures = 0;
            ASSERT_TRUE (s.act()) << "it did not open";

            {
                // While this guard lives, division by zero or an invalid floating-point operation
                // during the shutdown raises SIGFPE.
                const FloatingPointTraps traps;
                closeWindow();
                if (quitting)
                {
                    // The host goes on at once: the processor follows its window
                    // before any message of the window's last moments is handled.
                    processor->removeListener (&ears);
                    processor.reset();
                }
                // Nothing may be left behind: no modal component and no window on the desktop.
                EXPECT_TRUE (runUntil ([] { return modalCount() == 0 && juce::Desktop::getInstance().getNumComponents() == 0; }, patienceMs))
                    << modalCount() << " modal, " << juce::Desktop::getInstance().getNumComponents() << " windows left";
                // A little more message loop, still inside the traps, so messages posted late by
                // the closing also run with trapping on.
                runFor (100);
            }
            // Closing must end every gesture begun in the state, whether or not the processor is
            // still there.
            EXPECT_EQ (ears.openGestures, 0) << "a gesture was left open";
        }
}
