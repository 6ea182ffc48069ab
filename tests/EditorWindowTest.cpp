/*
 * Headless GoogleTest suite for the editor window. A processor is built under a temporary home,
 * its window is opened through the processor as a host would open it, and controls are driven
 * either directly or with synthesised mouse and key events. Each test then checks the processor's
 * parameters and change flags, and what a HostLog listener recorded. The fixture stops the
 * window's timer once it has opened, and tests call tick() for each refresh, so no refresh falls
 * between an action and its check. HostLog keeps values and gesture begins and ends in arrival
 * order, and gestures() folds that order into one summary per parameter. The expectedLayout table
 * drives the layout test and fixes each child's parent, bounds, visibility and stacking.
 */
#include "editor/ComboBoxCustom.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneImage.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneMicSlider.h"
#include "editor/OrvaneSaffrelOverwriteComponent.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "editor/OrvaneVerticalSwitch.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "resources/EditorResourceImages.h"
#include "resources/MicImageSet.h"
#include "tests/DialogTestSupport.h"
#include "tests/IrTestFiles.h"
#include "tests/Lv2ScalePoints.h"
#include "tests/PatchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <map>
#include <numeric>
#include <thread>
#include <vector>

using namespace dialogtest;
using Editor = CorvantaSaffrelAudioProcessorEditor;

namespace
{
// Tells the processor that its window is going away, then destroys the window. The processor drops
// its active-editor pointer while the window still exists. With a null window the processor call
// is skipped, so closing a second time, as TearDown does after a test that already closed, only
// resets an empty pointer.
void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<CorvantaSaffrelAudioProcessorEditor>& window)
{
    if (window != nullptr)
        processor.editorBeingDeleted (window.get());
    // Leaves the pointer null, so the processor has no active editor and the next
    // createEditorIfNeeded builds a fresh window.
    window.reset();
}

// What the host hears: parameter notifications, gestures and display updates.
struct HostLog : juce::AudioProcessorListener
{
    // The three kinds of notification a parameter receives. Event keeps only the kind and the
    // index, so it preserves the order across all parameters, while the values themselves are kept
    // in `changes`.
    enum class What { begin, value, end };
    struct Event { What what; int index; };

    // How one parameter's notifications fell into gestures.
    struct Gestures
    {
        int gestures = 0;        // begins
        int values = 0;          // values inside a gesture
        int strayValues = 0;     // values outside any gesture
        bool misnested = false;  // a begin inside a gesture, or an end outside one
        bool open = false;       // a gesture left open
    };

    // Every value notification in arrival order, as (parameter index, normalised value). Tests
    // read its size for "told exactly once" checks.
    std::vector<std::pair<int, float>> changes;
    // Begins, values and ends of all parameters, interleaved in arrival order. gestures() and
    // anyGestureOpen() both work from this one sequence.
    std::vector<Event> events;
    // Counts audioProcessorChanged calls. Tests use it to see that a channel switch or a preset
    // load refreshes the host's display exactly once.
    int displayUpdates = 0;

    // A value is recorded twice: with its number in `changes`, and as an ordered event in
    // `events`, so the gesture checks can see where it fell.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
        events.push_back ({ What::value, index });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ What::begin, index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ What::end, index }); }
    // The ChangeDetails are ignored: any kind of processor change counts as one display update.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }
    // Called right before the action under test, so every count afterwards covers that action
    // alone.
    void clear() { changes.clear(); events.clear(); displayUpdates = 0; }
    // Counts only values, not gestures. For example, changes (3, 0.1), (5, 0.2), (3, 0.4) give
    // countFor (3) == 2 and countFor (5) == 1.
    int countFor (int index) const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [index] (const auto& c) { return c.first == index; });
    }
    // Begins and ends are counted together, so one complete gesture gives 2. Tests expect 0 where
    // nothing may open a gesture.
    int gestureEvents() const
    {
        return (int) std::count_if (events.begin(), events.end(), [] (const auto& e) { return e.what != What::value; });
    }
    // Rebuilds the per-parameter summary for each logged event and asks whether that event's
    // parameter still has an unclosed begin. An empty log gives false, which is why the wait in
    // the gesture test also requires a non-empty log.
    bool anyGestureOpen() const
    {
        return std::any_of (events.begin(), events.end(), [this] (const auto& e) { return gestures()[e.index].open; });
    }
    // Replays the events in order through a small state machine per parameter. For one parameter,
    // begin, value, value, end gives gestures 1, values 2 and open false. The sequence value,
    // begin, begin gives strayValues 1, gestures 2, misnested true and open true. The map is
    // ordered by index, so iterating it visits parameters in ascending order.
    std::map<int, Gestures> gestures() const
    {
        std::map<int, Gestures> byParameter;
        for (const auto& e : events)
        {
            // operator[] creates a zeroed entry on a parameter's first event, so a parameter that
            // only ever received stray values still appears in the map.
            auto& g = byParameter[e.index];
            switch (e.what)
            {
                // A second begin while open is flagged as misnested, yet it still counts as a
                // gesture and leaves the parameter open.
                case What::begin: g.misnested |= g.open; g.open = true; ++g.gestures; break;
                // The conditional yields a reference to one of the two counters, and that counter
                // is incremented.
                case What::value: ++(g.open ? g.values : g.strayValues); break;
                // An end without an open gesture is flagged. The parameter is closed either way,
                // so one extra end does not hide a later misnesting.
                case What::end:   g.misnested |= ! g.open; g.open = false; break;
            }
        }
        return byParameter;
    }
};

// A processor and its window as a host holds them, with the user's documents
// folder in a temporary home.
class EditorWindow : public WindowTest
{
protected:
    // Listening starts once the base setup has run, so everything from opening the window onwards
    // lands in the log.
    void SetUp() override
    {
        DialogTest::SetUp();
        processor->addListener (&log);
    }

    // The window is closed while the log is still attached, so the gesture ends sent on closing
    // are still recorded. The base teardown runs last.
    void TearDown() override
    {
        close();
        processor->removeListener (&log);
        DialogTest::TearDown();
    }

    // Opens the window and lets its first tick and the asynchronous notification
    // arrive. Then the test runs the ticks itself, so that none falls between
    // a handler and the flags it raised.
    Editor& open()
    {
        // The fixture owns the window from here on. The processor holds only a pointer to it as
        // its active editor, and closeEditor clears that pointer.
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        // Three refresh intervals of message loop let the notification posted while the window was
        // built arrive, and let the timer run.
        runFor (3 * Editor::refreshIntervalMs);
        // One more timer tick at the normal rate, so the window has refreshed once from the
        // processor before its timer is stopped.
        runOneTick (Editor::refreshIntervalMs);
        // From now on only tick() refreshes the window, so a test decides exactly when the
        // processor's state is read.
        editor->stopTimer();
        return *editor;
    }

    // As a host's wrapper closes it: the processor hears first.
    void close() { closeEditor (*processor, editor); }

    // Finds a named child anywhere under the fixture's window and returns it as T. Tests call
    // child directly when they need a second window's children.
    template <typename T>
    T& get (const juce::String& name) { return child<T> (*editor, name); }

    // One refresh, as the timer would run it.
    void tick() { editor->timerCallback(); }

    // Writes a normalised value straight to the processor, as a host thread would. The window
    // picks it up only at its next refresh.
    void setParameter (int index, float value) { processor->setParameter (index, value); }
    float parameter (int index) { return processor->getParameter (index); }

    // Presets "A.csp" and "B.csp" in the preset folder, differing in their gain;
    // "B.csp" is the current preset.
    void saveTwoPresets (float gainOfA, float gainOfB)
    {
        // Creates the preset folder under the temporary home before any file is written into it.
        processor->ensurePresetFolder();
        const auto folder = CorvantaSaffrelAudioProcessor::getPresetFolder();
        // The gain is set before each save, so each file carries its own gain. B is saved last, so
        // the live settings match B's file as well as its name.
        setParameter (ParamIndex::ampGain, gainOfA);
        ASSERT_TRUE (processor->savePresetFile (folder.getChildFile ("A.csp")));
        setParameter (ParamIndex::ampGain, gainOfB);
        ASSERT_TRUE (processor->savePresetFile (folder.getChildFile ("B.csp")));
        // Only the name is set and no file is loaded, which is why the live gain already had to
        // equal B's gain.
        processor->setPresetName ("B.csp");
    }

    // Declared first, so it is constructed before the processor and destroyed after it. The
    // processor is therefore built and torn down with the temporary home in place.
    patchtest::ScopedTempHome home;
    // Members are destroyed in reverse order, so `editor`, declared later, always goes before the
    // processor it points into.
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    // Attached to the processor in SetUp and detached in TearDown.
    HostLog log;
    // Null whenever no window is open. open() fills it and close() empties it.
    std::unique_ptr<Editor> editor;
};

// The window's children as the layout says: name, parent ("" for the editor),
// bounds in the parent and whether they show after opening with the default settings.
struct ExpectedChild
{
    // The component name that findChild and getName compare against.
    const char* name;
    // An empty string means the window itself. Otherwise the parent is looked up by name in the
    // same window.
    const char* parent;
    // Bounds relative to the parent, not to the window. For example, aboutShowButton_ at (10, 10)
    // inside outputContainer_ at (0, 470) sits at (10, 480) in the window.
    int x, y, w, h;
    // The component's own visible flag, not whether it is on screen, so micVol1_ reads true inside
    // its hidden panel.
    bool visible;
};

// For each parent, the rows are listed in its stacking order, with one exception:
// outputContainer_, which the first test moves to just after micSlider2_. The size is asserted to
// be 82, so a new child of the window needs a row here.
const ExpectedChild expectedLayout[] {
    { "inContainer_", "", 0, 0, 650, 30, true },
    { "inChannelMenu_", "inContainer_", 2, 8, 54, 15, true },
    { "inputKnob_", "inContainer_", 59, 3, 26, 26, true },
    { "inputMeter_", "inContainer_", 89, 9, 43, 12, true },
    { "fileButton_", "inContainer_", 140, 6, 27, 18, true },
    { "presetMenu_", "inContainer_", 172, 5, 138, 20, true },
    { "presetDecButton_", "inContainer_", 309, 7, 14, 16, true },
    { "presetIncButton_", "inContainer_", 323, 7, 14, 16, true },
    { "presetABButton_", "inContainer_", 344, 5, 47, 20, true },
    { "presetCopyButton_", "inContainer_", 394, 5, 47, 20, true },
    { "gateOnSwitch_", "inContainer_", 450, 14, 32, 12, true },
    { "gateThrKnob_", "inContainer_", 487, 13, 15, 15, true },
    { "gateAttKnob_", "inContainer_", 511, 13, 15, 15, true },
    { "gateDecKnob_", "inContainer_", 535, 13, 15, 15, true },
    { "cabsetButton_", "inContainer_", 559, 6, 29, 18, true },
    { "hiqButton_", "inContainer_", 592, 5, 29, 19, true },
    { "bypassButton_", "", 626, 5, 21, 21, true },
    { "ampOnSwitch_", "", 33, 97, 76, 48, true },
    { "ampGainKnob_", "", 109, 85, 48, 50, true },
    { "ampLowKnob_", "", 157, 85, 47, 50, true },
    { "ampMidKnob_", "", 204, 85, 46, 50, true },
    { "ampHighKnob_", "", 252, 85, 46, 50, true },
    { "ampPresKnob_", "", 299, 85, 46, 50, true },
    { "ampMasterKnob_", "", 347, 85, 44, 50, true },
    { "ampTypeSwitch_", "", 393, 79, 13, 34, true },
    { "ampChannelSwitch_", "", 393, 119, 13, 24, true },
    { "fxOnSwitch_", "", 596, 109, 14, 14, true },
    { "fxSyncButton_", "", 596, 89, 14, 13, true },
    { "fxSpeedKnob_", "", 449, 84, 46, 50, true },
    { "fxDepthKnob_", "", 497, 84, 46, 50, true },
    { "fxReverbKnob_", "", 545, 84, 46, 50, true },
    { "cabContainer_", "", 32, 160, 588, 110, true },
    { "monoStereoButton_", "cabContainer_", 280, 78, 24, 20, true },
    { "cabOnButton1_", "cabContainer_", 7, 0, 20, 20, true },
    { "cabTypeLeftBG_", "cabContainer_", 31, 0, 240, 21, true },
    { "cabMenu1_", "cabTypeLeftBG_", 0, 0, 207, 18, true },
    { "cabMenuDec1_", "cabTypeLeftBG_", 207, 3, 14, 16, true },
    { "cabMenuInc1_", "cabTypeLeftBG_", 222, 3, 14, 16, true },
    { "cabOnButton2_", "cabContainer_", 559, 0, 20, 20, true },
    { "cabTypeRightBG_", "cabContainer_", 315, 0, 240, 21, true },
    { "cabMenu2_", "cabTypeRightBG_", 32, 0, 207, 18, true },
    { "cabMenuDec2_", "cabTypeRightBG_", 3, 3, 14, 16, true },
    { "cabMenuInc2_", "cabTypeRightBG_", 18, 3, 14, 16, true },
    { "micPhaseButton1_", "cabContainer_", 7, 26, 20, 20, true },
    { "micTypeLeftBG_", "cabContainer_", 31, 26, 240, 21, true },
    { "micMenu1_", "micTypeLeftBG_", 0, 0, 207, 18, true },
    { "micMenuDec1_", "micTypeLeftBG_", 207, 3, 14, 16, true },
    { "micMenuInc1_", "micTypeLeftBG_", 222, 3, 14, 16, true },
    { "micPhaseButton2_", "cabContainer_", 559, 26, 20, 20, true },
    { "micTypeRightBG_", "cabContainer_", 315, 26, 240, 21, true },
    { "micMenu2_", "micTypeRightBG_", 32, 0, 207, 18, true },
    { "micMenuDec2_", "micTypeRightBG_", 3, 3, 14, 16, true },
    { "micMenuInc2_", "micTypeRightBG_", 18, 3, 14, 16, true },
    { "micAngleButton1_", "cabContainer_", 7, 52, 20, 20, true },
    { "micAngleButton2_", "cabContainer_", 559, 52, 20, 20, true },
    { "cabMicMonoSliderBG_", "cabContainer_", 146, 52, 292, 21, true },
    { "monoPanning_", "cabMicMonoSliderBG_", 0, 0, 292, 9, true },
    { "micVolPanLeftBG_", "cabContainer_", 31, 52, 240, 21, false },
    { "micVol1_", "micVolPanLeftBG_", 0, 0, 116, 9, true },
    { "micPan1_", "micVolPanLeftBG_", 125, 0, 116, 9, true },
    { "micVolPanRightBG_", "cabContainer_", 315, 52, 240, 21, false },
    { "micVol2_", "micVolPanRightBG_", 124, 0, 116, 8, true },
    { "micPan2_", "micVolPanRightBG_", 0, 0, 116, 8, true },
    { "cabMicImage_", "cabContainer_", 279, 5, 28, 35, true },
    { "outputContainer_", "", 0, 470, 650, 30, true },
    { "autoResamplerButton_", "outputContainer_", 105, 6, 27, 18, true },
    { "irMenu_", "outputContainer_", 185, 4, 290, 21, true },
    { "irLoadButton_", "outputContainer_", 141, 5, 20, 20, true },
    { "irUnloadButton_", "outputContainer_", 162, 5, 20, 20, true },
    { "irDecButton_", "outputContainer_", 479, 5, 14, 20, true },
    { "irIncButton_", "outputContainer_", 494, 5, 14, 20, true },
    { "limiterButton_", "outputContainer_", 518, 6, 27, 18, true },
    { "outputClipLed_", "outputContainer_", 558, 9, 12, 12, true },
    { "outputKnob_", "outputContainer_", 580, 3, 26, 26, true },
    // Default microphones: slot 1 a straight "Dynamic 57", slot 2 an angled "Ribbon 1".
    { "micSlider1_", "", 0, 277, 291, 223, true },
    { "micSlider2_", "", 372, 254, 296, 246, true },
    { "aboutShowButton_", "outputContainer_", 10, 10, 80, 10, true },
    { "aboutContainer_", "", 95, 60, 460, 381, false },
    { "savePresetBrowser_", "", 50, 50, 550, 400, false },
    { "overwritePresetComponent_", "", 82, 150, 486, 200, false },
    { "irBrowser_", "", 50, 50, 550, 400, false },
    { "alert_", "", 82, 150, 486, 200, false },
};

}

//==============================================================================
TEST_F (EditorWindow, EveryChildAtItsPlaceInItsParentAndInCreationOrder)
{
    auto& window = open();
    EXPECT_TRUE (processor->hasEditor());
    // The window is 650 by 500 and sits at its host's origin.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 650, 500));
    // Guards the table's length, so a row dropped from it is noticed rather than silently
    // untested.
    ASSERT_EQ (std::size (expectedLayout), 82u);

    // Stacking: the children of one parent in table order, except the footer,
    // which was brought in front of the microphone pads.
    std::map<juce::String, std::vector<juce::String>> expectedOrder;
    // Groups the names by parent in table order. The window's own children are grouped under the
    // empty string.
    for (const auto& row : expectedLayout)
        expectedOrder[row.parent].push_back (row.name);
    // Moves the footer from its table position to just after micSlider2_, the last pad, which is
    // where the expected stacking puts it.
    auto& top = expectedOrder[""];
    top.erase (std::find (top.begin(), top.end(), "outputContainer_"));
    top.insert (std::find (top.begin(), top.end(), "micSlider2_") + 1, "outputContainer_");

    for (const auto& row : expectedLayout)
    {
        SCOPED_TRACE (row.name);
        auto* c = findChild (window, row.name);
        ASSERT_NE (c, nullptr);
        const juce::String parentName (row.parent);
        // The parent is compared by identity, so a child with the right bounds inside the wrong
        // container still fails.
        EXPECT_EQ (c->getParentComponent(), parentName.isEmpty() ? &window : findChild (window, parentName));
        // Compared in the parent's coordinates, exactly as the table gives them.
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (row.x, row.y, row.w, row.h));
        EXPECT_EQ (c->isVisible(), row.visible);
    }

    // A second pass compares each parent's complete child list. An extra unlisted child or a wrong
    // order therefore fails, even when every row above passed.
    for (const auto& [parentName, names] : expectedOrder)
    {
        SCOPED_TRACE (parentName);
        // The static_cast gives both branches of the conditional the same type, juce::Component&.
        auto& parent = parentName.isEmpty() ? static_cast<juce::Component&> (window) : *findChild (window, parentName);
        std::vector<juce::String> actual;
        for (auto* c : parent.getChildren())
            actual.push_back (c->getName());
        EXPECT_EQ (actual, names);
    }
}

TEST_F (EditorWindow, StartingStatesComeFromTheProcessor)
{
    struct MenuCase { float value; int index; const char* text; };
    // Each case reopens the window with the cabinet value already set, so the menu's selection is
    // read at construction. The value 0.25 shows item 1 while 0.26 already shows item 2, so a
    // value a little above a step lands on the next item.
    for (const auto& c : { MenuCase { 0.25f, 1, "Red Tolex (1 x 12)" }, MenuCase { 0.26f, 2, "Blonde Vintage (1 x 10)" },
                           MenuCase { 0.0f, 0, "Black Tolex (2 x 12)" } })
    {
        SCOPED_TRACE (c.value);
        setParameter (ParamIndex::cabType1, c.value);
        // Built without open(): no message loop and no tick run, so only what the window reads at
        // construction is seen.
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        auto& menu = get<ComboBoxCustom> ("cabMenu1_");
        EXPECT_EQ (menu.getSelectedItemIndex(), c.index);
        EXPECT_EQ (menu.getItemText (c.index), c.text);
        // Each case closes its window, so the next createEditorIfNeeded builds a new one instead
        // of returning this one.
        close();
    }

    // Toggles are on for anything but exactly 0; the four level and pan
    // sliders wait for the first tick; a hidden pad still gets its place.
    setParameter (ParamIndex::gateOn, 0.01f);
    // The high-quality toggle starts off here, the opposite of the gate, so both directions of the
    // toggle rule are covered.
    setParameter (ParamIndex::hiq, 0.0f);
    setParameter (ParamIndex::micVol1, 0.75f);
    setParameter (ParamIndex::ampGain, 0.8f);
    setParameter (ParamIndex::cabOn1, 0.0f);
    // 2/3 selects the third of the four microphone types, index 2. The bounds checked below belong
    // to that type's picture.
    setParameter (ParamIndex::micType1, 2.0f / 3.0f);
    // A non-zero value also counts as on for this toggle, so 0.3 shows both level/pan panels and
    // hides the mono panel.
    setParameter (ParamIndex::cabIrType, 0.3f);
    editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));

    EXPECT_TRUE (get<juce::Button> ("gateOnSwitch_").getToggleState());
    EXPECT_FALSE (get<juce::Button> ("hiqButton_").getToggleState());
    EXPECT_DOUBLE_EQ (get<juce::Slider> ("ampGainKnob_").getValue(), 0.8);
    // Before the first tick the level slider still holds 0, not the 0.75 written above.
    EXPECT_DOUBLE_EQ (get<juce::Slider> ("micVol1_").getValue(), 0.0);
    auto& pad = get<OrvaneMicSlider> ("micSlider1_");
    // Slot 1's pad is hidden because its cabinet was switched off above.
    EXPECT_FALSE (pad.isVisible());
    EXPECT_EQ (pad.getBounds(), juce::Rectangle<int> (0, 256, 295, 244)) << "a straight Condenser 1";
    // The knob width follows the chosen microphone's picture, not the slot.
    EXPECT_EQ (pad.getKnobBounds().getWidth(), 85);
    EXPECT_FALSE (get<juce::Component> ("cabMicMonoSliderBG_").isVisible());
    EXPECT_TRUE (get<juce::Component> ("micVolPanLeftBG_").isVisible());
    EXPECT_TRUE (get<juce::Component> ("micVolPanRightBG_").isVisible());
    // The double-click value is the float 0.1f widened to double, which differs from 0.1 in its
    // last digits. Comparing against 0.1 would fail.
    EXPECT_DOUBLE_EQ (get<juce::Slider> ("gateAttKnob_").getDoubleClickReturnValue(), 0.10000000149011612);

    // The first refresh is what loads the four level and pan sliders.
    tick();
    EXPECT_DOUBLE_EQ (get<juce::Slider> ("micVol1_").getValue(), 0.75);
}

TEST_F (EditorWindow, OpeningTellsTheHostOnlyTheMixingValueOnceWhileTheWindowIsBuilt)
{
    // 0 is also the slider's own starting value: it is told all the same.
    for (const float mix : { 0.3f, 0.0f })
    {
        SCOPED_TRACE (mix);
        // Set before each batch of openings, so every window in the batch reads the same mix.
        setParameter (ParamIndex::micRatio, mix);
        // Five openings in a row check that reopening a window does not pile up notifications.
        for (int opening = 0; opening < 5; ++opening)
        {
            log.clear();
            editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
            // The single change is already in the log when construction returns, before any
            // message is dispatched, so it is sent synchronously while the window is built.
            ASSERT_EQ (log.changes.size(), 1u) << "before the message loop ran";
            EXPECT_EQ (log.changes[0].first, (int) ParamIndex::micRatio);
            EXPECT_FLOAT_EQ (log.changes[0].second, mix);

            // Running the loop afterwards shows that no second copy was posted for later.
            runFor (3 * Editor::refreshIntervalMs);
            EXPECT_EQ (log.changes.size(), 1u) << "nothing left to arrive later";
            // The opening notification comes without a begin or end, so the host does not record
            // it as a user edit.
            EXPECT_EQ (log.gestureEvents(), 0) << "opening is no edit of the user's";
            close();
        }
    }
}

TEST_F (EditorWindow, AWindowBuiltOffTheMessageThreadTellsTheHostOnceItIsThere)
{
    // As the VST3 wrapper on Linux builds it before it takes the host's thread
    // for its message thread: a notification from there would not reach the host.
    setParameter (ParamIndex::micRatio, 0.4f);
    log.clear();
    // Atomic because it is written by the builder thread and polled on the main thread.
    std::atomic<bool> built { false };
    // The builder thread takes the MessageManagerLock, which it gets only while the main thread is
    // dispatching messages inside runUntil below.
    std::thread builder ([&]
    {
        const juce::MessageManagerLock lock;
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        built = true;
    });
    // Dispatches messages on the main thread until the build is done, and fails the test if it
    // never is.
    ASSERT_TRUE (runUntil ([&] { return built.load(); }));
    builder.join();
    // A window built away from the message thread must not send the mixing value yet.
    EXPECT_TRUE (log.changes.empty());

    // The host places it, now on the message thread: told once.
    juce::Component hostWindow;
    // Being placed in a parent, now on the message thread, is what sends the value.
    hostWindow.addAndMakeVisible (*editor);
    // Removing the window and placing it again checks that only the first placement sends the
    // value.
    hostWindow.removeChildComponent (editor.get());
    hostWindow.addAndMakeVisible (*editor);
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (log.changes[0].first, (int) ParamIndex::micRatio);
    EXPECT_FLOAT_EQ (log.changes[0].second, 0.4f);
    // Detached before the local hostWindow goes out of scope, so the window is not left with a
    // destroyed parent.
    hostWindow.removeChildComponent (editor.get());
}

TEST_F (EditorWindow, SlidersAndPadsWriteTheirParametersAndTellTheHost)
{
    open();
    // Every slider gets a different value, so a slider writing some other parameter would fail the
    // value check.
    const struct { const char* name; int parameter; double value; } sliders[] {
        { "inputKnob_", ParamIndex::inputVol, 0.1 },     { "gateThrKnob_", ParamIndex::gateThr, 0.2 },
        { "gateAttKnob_", ParamIndex::gateAtt, 0.3 },    { "gateDecKnob_", ParamIndex::gateDec, 0.4 },
        { "ampGainKnob_", ParamIndex::ampGain, 0.9 },    { "ampLowKnob_", ParamIndex::ampLow, 0.11 },
        { "ampMidKnob_", ParamIndex::ampMid, 0.12 },     { "ampHighKnob_", ParamIndex::ampHigh, 0.13 },
        { "ampPresKnob_", ParamIndex::ampPresence, 0.14 }, { "ampMasterKnob_", ParamIndex::ampMaster, 0.15 },
        { "ampTypeSwitch_", ParamIndex::ampType, 0.5 },  { "ampChannelSwitch_", ParamIndex::ampChannel, 1.0 },
        { "fxSpeedKnob_", ParamIndex::fxSpeed, 0.16 },   { "fxDepthKnob_", ParamIndex::fxDepth, 0.17 },
        { "fxReverbKnob_", ParamIndex::fxReverb, 0.18 }, { "monoPanning_", ParamIndex::micRatio, 0.19 },
        { "micVol1_", ParamIndex::micVol1, 0.21 },       { "micPan1_", ParamIndex::micPan1, 0.22 },
        { "micVol2_", ParamIndex::micVol2, 0.23 },       { "micPan2_", ParamIndex::micPan2, 0.24 },
        { "outputKnob_", ParamIndex::outputVol, 0.25 },
    };
    for (const auto& s : sliders)
    {
        SCOPED_TRACE (s.name);
        log.clear();
        // With sendNotificationSync the slider's listeners run before setValue returns, so the
        // parameter and the log can be checked right away.
        get<juce::Slider> (s.name).setValue (s.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameter (s.parameter), (float) s.value);
        // Exactly one change per slider: a doubled notification or a second parameter written both
        // fail here.
        ASSERT_EQ (log.changes.size(), 1u);
        EXPECT_EQ (log.changes[0].first, s.parameter);
    }

    // A real drag: upwards turns the knob up.
    auto& knob = get<juce::Slider> ("ampMidKnob_");
    log.clear();
    // A press at y 30 dragged to y 0 moves the mouse 30 pixels up, which must raise the mid knob
    // above the 0.12 written in the loop.
    knob.mouseDown (editortest::press (knob, { 20, 30 }));
    knob.mouseDrag (editortest::drag (knob, { 20, 30 }, { 20, 0 }));
    // The mouse-up carries the same positions as the last drag, as a real release at that spot
    // would.
    knob.mouseUp (editortest::drag (knob, { 20, 30 }, { 20, 0 }));
    EXPECT_GT (parameter (ParamIndex::ampMid), 0.12f);
    // The knob and the processor must agree after the drag, not just both have moved.
    EXPECT_FLOAT_EQ (parameter (ParamIndex::ampMid), (float) knob.getValue());
    EXPECT_GT (log.countFor (ParamIndex::ampMid), 0);

    // The pad sends its own x and y, x first.
    auto& pad = get<OrvaneMicSlider> ("micSlider2_");
    // In the pad's own coordinates, like the positions of the synthesised events.
    const auto knobCentre = pad.getKnobBounds().getCentre();
    // Brought in line first, so that no refresh falls between the drag and its notification.
    tick();
    log.clear();
    // Presses on the knob itself and drags it 40 pixels left and 30 down.
    pad.mouseDown (editortest::press (pad, knobCentre));
    pad.mouseDrag (editortest::drag (pad, knobCentre, knobCentre + juce::Point<int> (-40, 30)));
    // The pad's writes arrive through the message loop, so the test waits for two changes instead
    // of checking at once.
    ASSERT_TRUE (runUntil ([&] { return log.changes.size() >= 2; }));
    EXPECT_EQ (log.changes[0].first, (int) ParamIndex::mixAxis2);
    EXPECT_EQ (log.changes[1].first, (int) ParamIndex::micDistance2);
    EXPECT_FLOAT_EQ (parameter (ParamIndex::mixAxis2), pad.getXValue());
    EXPECT_FLOAT_EQ (parameter (ParamIndex::micDistance2), pad.getYValue());
    // The downward drag raised the distance above zero.
    EXPECT_GT (pad.getYValue(), 0.0f);
}

TEST_F (EditorWindow, TogglesWriteOneOrZeroAndTellTheHost)
{
    open();
    const struct { const char* name; int parameter; } toggles[] {
        { "gateOnSwitch_", ParamIndex::gateOn },         { "hiqButton_", ParamIndex::hiq },
        { "bypassButton_", ParamIndex::bypass },         { "ampOnSwitch_", ParamIndex::ampOn },
        { "fxOnSwitch_", ParamIndex::fxOn },             { "fxSyncButton_", ParamIndex::fxSync },
        { "monoStereoButton_", ParamIndex::cabIrType },  { "cabOnButton1_", ParamIndex::cabOn1 },
        { "micPhaseButton1_", ParamIndex::micPhase1 },   { "micAngleButton1_", ParamIndex::micAngle1 },
        { "cabOnButton2_", ParamIndex::cabOn2 },         { "micPhaseButton2_", ParamIndex::micPhase2 },
        { "micAngleButton2_", ParamIndex::micAngle2 },   { "limiterButton_", ParamIndex::limiterOn },
        { "autoResamplerButton_", ParamIndex::autoResample },
    };
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.name);
        // Read before the click, so the expected value is the opposite of whatever this toggle's
        // default is.
        const float before = parameter (t.parameter);
        log.clear();
        click (get<juce::Button> (t.name));
        // The result is exactly 0 or exactly 1: any non-zero value before the click gives 0, and 0
        // gives 1.
        EXPECT_EQ (parameter (t.parameter), before != 0.0f ? 0.0f : 1.0f);
        EXPECT_EQ (log.countFor (t.parameter), 1);
        // One change in total: a toggle must not write any other parameter along the way.
        EXPECT_EQ (log.changes.size(), 1u);
    }

    // The angle button gives the pad its angled picture at once.
    EXPECT_EQ (get<juce::Component> ("micSlider1_").getBounds(), juce::Rectangle<int> (-30, 277, 303, 229));
    // Stereo now: the panels follow on the next refresh.
    tick();
    // The click on monoStereoButton_ in the loop left the stereo setting on.
    EXPECT_TRUE (get<juce::Component> ("micVolPanLeftBG_").isVisible());
    EXPECT_FALSE (get<juce::Component> ("cabMicMonoSliderBG_").isVisible());
}

TEST_F (EditorWindow, MenusSendIndexOverCountAndTellTheHost)
{
    open();
    log.clear();
    auto& inputs = get<ComboBoxCustom> ("inChannelMenu_");
    // Index 2 is written to the processor as 2/3.
    inputs.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter (ParamIndex::inChannel), 2.0f / 3.0f);
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (log.changes[0].first, (int) ParamIndex::inChannel);
    EXPECT_FLOAT_EQ (log.changes[0].second, 2.0f / 3.0f) << "the host holds the pick";
    auto* hostInChannel = processor->getParameters()[ParamIndex::inChannel];
    // The host prints the stored value as the item's text.
    EXPECT_EQ (hostInChannel->getCurrentValueAsText(), "Sum L + R");

    // So the host's own "Input L" is a change, and the window follows it.
    hostInChannel->setValue (0.0f);
    tick();
    // The menu's label follows after one refresh.
    EXPECT_EQ (inputs.getLabelText(), "Input L");

    get<ComboBoxCustom> ("micMenu1_").setSelectedItemIndex (2, juce::sendNotificationSync);
    // 0.6666667f is the float nearest to 2/3, the value of microphone index 2.
    EXPECT_FLOAT_EQ (parameter (ParamIndex::micType1), 0.6666667f);
    EXPECT_EQ (log.countFor (ParamIndex::micType1), 1);
    // Picking this type resizes pad 1 at once, to the same bounds the starting-state test got for
    // it.
    EXPECT_EQ (get<juce::Component> ("micSlider1_").getBounds(), juce::Rectangle<int> (0, 256, 295, 244));

    // Index 4 is the last cabinet and is written as 1.0, so each step is 0.25: 4 × 0.25 = 1.0.
    get<ComboBoxCustom> ("cabMenu2_").setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter (ParamIndex::cabType2), 1.0f);
    EXPECT_EQ (log.countFor (ParamIndex::cabType2), 1);
}

// The six-digit values of the LV2 bundle's scale points: each label's item is
// shown by the window as it opens and after the host sets the value.
TEST_F (EditorWindow, ScalePointsOfTheLv2BundleShowTheirItems)
{
    // Skips rather than fails when the bundle's description file is not built.
    const auto ttl = lv2test::dspTtl();
    if (! ttl.existsAsFile())
        GTEST_SKIP() << "no LV2 bundle at " << ttl.getFullPathName();
    // Maps each control key to its scale points, each with a label, its written text and its
    // value.
    const auto points = lv2test::readScalePoints (ttl);

    // Five of the controls are menus and ampType is a vertical switch, so the shown lambda reads
    // whichever kind the name refers to.
    const struct { const char* key; int parameter; const char* control; } controls[] {
        { "inChannel", ParamIndex::inChannel, "inChannelMenu_" }, { "ampType", ParamIndex::ampType, "ampTypeSwitch_" },
        { "cabType1", ParamIndex::cabType1, "cabMenu1_" },         { "cabType2", ParamIndex::cabType2, "cabMenu2_" },
        { "micType1", ParamIndex::micType1, "micMenu1_" },         { "micType2", ParamIndex::micType2, "micMenu2_" },
    };
    // Returns a menu's selected index, or else the switch's current frame.
    const auto shown = [this] (const char* control)
    {
        if (auto* menu = dynamic_cast<ComboBoxCustom*> (findChild (*editor, control)))
            return menu->getSelectedItemIndex();
        return get<OrvaneVerticalSwitch> (control).getCurrentFrame();
    };

    for (const auto& c : controls)
    {
        // Each key must have exactly one list of points, as long as the list of items the test
        // support expects, so a point missing from the bundle fails before any value is tried.
        ASSERT_EQ (points.count (c.key), 1u) << c.key;
        ASSERT_EQ (points.at (c.key).size(), lv2test::steppedItems().at (c.key).size()) << c.key;
        for (const auto& p : points.at (c.key))
        {
            SCOPED_TRACE (std::string (c.key) + ": " + p.label + " = " + p.written);
            // The item the label names, taken from the test support's list, not from the window.
            const int position = lv2test::positionOf (c.key, p.label);

            // The window is reopened for each point, so this half checks what opening reads.
            setParameter (c.parameter, p.value);
            editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
            EXPECT_EQ (shown (c.control), position) << "as the window opens";
            close();
        }
    }

    // The second half uses one window and drives its refreshes by hand.
    open();
    for (const auto& c : controls)
        for (const auto& p : points.at (c.key))
        {
            SCOPED_TRACE (std::string (c.key) + ": " + p.label + " = " + p.written);
            // From another item, so that the refresh has something to change.
            const int position = lv2test::positionOf (c.key, p.label);
            // For position 0 the control is first moved to 1.0, and otherwise to 0.0, so the value
            // set next is always a change the refresh has to show.
            setParameter (c.parameter, position == 0 ? 1.0f : 0.0f);
            tick();
            setParameter (c.parameter, p.value);
            tick();
            EXPECT_EQ (shown (c.control), position) << "after the host set it";
        }
}

TEST_F (EditorWindow, SteppersWrapAroundTheirMenus)
{
    open();
    // The first two cases wrap the cabinet menu, from 1.0 to item 0 and from 0 to item 4.
    // micMenuDec1_ wraps from 0 to the last microphone, index 3 at 1.0. The last two step once:
    // microphone 1/3 becomes 2/3, and cabinet 0.5 becomes 0.75.
    const struct { const char* button; const char* menu; int parameter; float start; float sent; int index; } cases[] {
        { "cabMenuInc1_", "cabMenu1_", ParamIndex::cabType1, 1.0f, 0.0f, 0 },
        { "cabMenuDec1_", "cabMenu1_", ParamIndex::cabType1, 0.0f, 1.0f, 4 },
        { "micMenuDec1_", "micMenu1_", ParamIndex::micType1, 0.0f, 1.0f, 3 },
        { "micMenuInc2_", "micMenu2_", ParamIndex::micType2, 1.0f / 3.0f, 2.0f / 3.0f, 2 },
        { "cabMenuInc2_", "cabMenu2_", ParamIndex::cabType2, 0.5f, 0.75f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Set and refreshed first, so the menu shows the start before the stepper reads it.
        setParameter (c.parameter, c.start);
        tick();
        log.clear();
        click (get<juce::Button> (c.button));
        EXPECT_FLOAT_EQ (parameter (c.parameter), c.sent);
        EXPECT_EQ (get<ComboBoxCustom> (c.menu).getSelectedItemIndex(), c.index);
        // One write per click, on the stepper's own parameter.
        EXPECT_EQ (log.countFor (c.parameter), 1);
    }
    tick();
    EXPECT_EQ (get<juce::Component> ("micSlider2_").getBounds(), juce::Rectangle<int> (372, 256, 296, 244))
        << "the timer gives the stepped microphone its picture: an angled Condenser 1";
}

TEST_F (EditorWindow, SwitchingToBSendsAllValuesOfBAndCopyCopiesQuietly)
{
    // Writes straight into channel B of the current program, which the window does not display
    // until the switch.
    auto& program = processor->getCurrentProgramSlot();
    // Every parameter of B gets (i % 7) / 7. For example, index 11 gets 4/7 ≈ 0.571, so each
    // logged value can be matched to its index.
    for (int i = 0; i < numParameters; ++i)
        program.channel[1].value[(size_t) i].store ((float) (i % 7) / 7.0f);
    program.presetName[1] = "Lead.csp";
    // B gets a response file that exists and passes the WAV check, and a preset name, so the
    // switch has something to show in both menus.
    const auto irB = home.home().getChildFile ("irs/b.wav");
    irtest::writeValidWav (irB);
    program.channel[1].irPath = irB.getFullPathName();

    open();
    log.clear();
    click (get<juce::Button> ("presetABButton_"));

    // One notification per parameter and no more; the loop below also checks that they come in
    // index order.
    ASSERT_EQ (log.changes.size(), (size_t) numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (log.changes[(size_t) i].first, i);
        EXPECT_FLOAT_EQ (log.changes[(size_t) i].second, (float) (i % 7) / 7.0f);
    }
    EXPECT_EQ (program.activeChannel.load(), 1);
    // The switch refreshes the host's display once, not once per parameter.
    EXPECT_EQ (log.displayUpdates, 1);
    EXPECT_EQ (get<OrvaneSaffrelPresetMenu> ("presetMenu_").getCurrentItem(), "Lead.csp");
    EXPECT_EQ (get<OrvaneIrMenu> ("irMenu_").getSelectedPath(), irB.getFullPathName());
    tick();
    EXPECT_NEAR (get<juce::Slider> ("ampGainKnob_").getValue(), 4.0 / 7.0, 1e-5) << "on the knob's grid of 0.00001";

    // B onto A: values and response, not the name; nothing on screen changes, the host hears nothing.
    log.clear();
    // The click copies channel B onto A.
    click (get<juce::Button> ("presetCopyButton_"));
    // ampGain is index 11, so it gets 11 % 7 = 4, which is 4/7.
    EXPECT_FLOAT_EQ (program.channel[0].value[ParamIndex::ampGain].load(), (float) (11 % 7) / 7.0f);
    EXPECT_EQ (program.channel[0].irPath, irB.getFullPathName());
    // A keeps its own name, so the copy covers values and response only.
    EXPECT_EQ (program.presetName[0], "Clean Reverb.csp");
    EXPECT_TRUE (log.changes.empty());
    // The copy does not raise the change flag, so the next refresh has nothing to do.
    EXPECT_FALSE (processor->getChangeFlags().parameterChanged.load());
}

TEST_F (EditorWindow, ANewWindowShowsTheActiveChannelB)
{
    // Set before opening, so the window reads the active channel at construction.
    processor->getCurrentProgramSlot().activeChannel.store (1);
    open();
    EXPECT_TRUE (get<juce::Button> ("presetABButton_").getToggleState());
}

TEST_F (EditorWindow, ResponseUnloadAndStepsRefuseWhatCannotBeLoaded)
{
    open();
    // Cleared, so only the clicks below can raise flags.
    auto& flags = processor->getChangeFlags();
    flags.clear();
    log.clear();
    // With no response loaded, the unload button changes nothing.
    click (get<juce::Button> ("irUnloadButton_"));
    EXPECT_FALSE (flags.parameterChanged.load());
    EXPECT_FALSE (flags.irPathChanged.load());
    EXPECT_TRUE (log.changes.empty());
    click (get<juce::Button> ("irIncButton_"));
    EXPECT_FALSE (flags.parameterChanged.load()) << "no response, nothing to step from";

    // Three files in one folder: a good one, one the WAV check refuses, another good one.
    const auto folder = home.home().getChildFile ("irs");
    // b.wav holds plain text, which the WAV check refuses.
    irtest::writeValidWav (folder.getChildFile ("a.wav"));
    ASSERT_TRUE (folder.getChildFile ("b.wav").replaceWithText ("not a wave file"));
    irtest::writeValidWav (folder.getChildFile ("c.wav"));
    const auto first = folder.getChildFile ("a.wav").getFullPathName();
    // The processor and the menu both point at a.wav, as if the user had loaded it.
    processor->setIrPath (first);
    get<OrvaneIrMenu> ("irMenu_").setCurrentIrFile (first);

    // The next file is b, which is refused: the processor keeps a and the alert explains why.
    click (get<juce::Button> ("irIncButton_"));
    EXPECT_EQ (processor->getIrPath(), first);
    auto& alert = get<OrvaneAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "Unrecognised *.wav format. Please use another file.");
    alert.hide();

    // The second step goes past b to c, which loads.
    click (get<juce::Button> ("irIncButton_"));
    EXPECT_EQ (processor->getIrPath(), folder.getChildFile ("c.wav").getFullPathName());
    // The editor marks that its own step already updated the menu.
    EXPECT_TRUE (editor->isSkippingIrMenuRefresh());
    EXPECT_TRUE (flags.irPathChanged.load());

    // The refresh after the editor's own step leaves the menu alone and clears the skip.
    tick();
    EXPECT_FALSE (editor->isSkippingIrMenuRefresh());

    // Unloading a loaded response clears the path and shows the placeholder.
    click (get<juce::Button> ("irUnloadButton_"));
    EXPECT_TRUE (processor->getIrPath().isEmpty());
    EXPECT_EQ (get<OrvaneIrMenu> ("irMenu_").getText(), OrvaneIrMenu::placeholderText);
    EXPECT_TRUE (flags.irPathChanged.load());
}

TEST_F (EditorWindow, ResponsePathsAreCountedInCharacters)
{
    open();
    // A name of two-byte characters: 259 characters pass although they take more bytes.
    auto base = home.home().getChildFile (juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9"));
    // Builds a file whose full path has exactly this many characters under `base`.
    const auto longest = irtest::fileWithPathLength (base, 259);
    const auto tooLong = irtest::fileWithPathLength (base, 260);
    irtest::writeValidWav (longest);
    irtest::writeValidWav (tooLong);
    // The 259-character path takes more than 259 bytes in UTF-8, so accepting it shows that the
    // limit counts characters, not bytes.
    ASSERT_GT (longest.getFullPathName().getNumBytesAsUTF8(), 259u);

    auto& menu = get<OrvaneIrMenu> ("irMenu_");
    auto& alert = get<OrvaneAlertComponent> ("alert_");
    for (const auto& [file, accepted] : { std::pair { longest, true }, std::pair { tooLong, false } })
    {
        SCOPED_TRACE (file.getFullPathName().length());
        // The path is cleared first, so acceptance shows as the path changing to the file.
        processor->setIrPath ({});
        menu.setCurrentIrFile (file.getFullPathName());
        // Calls the editor's label handler directly, as if the menu's text had just changed.
        editor->labelTextChanged (&menu);
        EXPECT_EQ (processor->getIrPath() == file.getFullPathName(), accepted);
        EXPECT_EQ (alert.isVisible(), ! accepted);
        if (! accepted)
        {
            EXPECT_EQ (alert.getMessage(), "The Impulse Response file path is too long, it cannot be loaded.");
        }
        alert.hide();
    }
}

TEST_F (EditorWindow, AfterARefusedResponseTheFooterNamesTheOneThatPlays)
{
    open();
    // A folder of a good file, one the WAV check refuses, another good one (item ids 1, 2, 3).
    const auto folder = home.home().getChildFile ("irs");
    irtest::writeValidWav (folder.getChildFile ("a.wav"));
    ASSERT_TRUE (folder.getChildFile ("b.wav").replaceWithText ("not a wave file"));
    irtest::writeValidWav (folder.getChildFile ("c.wav"));
    const auto pathOf = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    auto& menu = get<OrvaneIrMenu> ("irMenu_");
    auto& alert = get<OrvaneAlertComponent> ("alert_");
    // The menu's text colour, as ARGB, so it can be compared with the menu's two constants.
    const auto textColour = [&] { return menu.findColour (juce::Label::textColourId).getARGB(); };
    // Runs an action, requires the "unrecognised" alert, then dismisses it through its OK button
    // as the user would.
    const auto refusedThenOk = [&] (const std::function<void()>& act)
    {
        act();
        ASSERT_TRUE (alert.isVisible());
        EXPECT_EQ (alert.getMessage(), Editor::irUnrecognisedText);
        click (button (alert, "OK"));
        EXPECT_FALSE (alert.isVisible());
    };

    processor->setIrPath (pathOf ("a.wav"));
    menu.setCurrentIrFile (pathOf ("a.wav"));
    // The step from a reaches the refused b.
    refusedThenOk ([&] { click (get<juce::Button> ("irIncButton_")); });
    EXPECT_EQ (processor->getIrPath(), pathOf ("a.wav"));
    // The menu shows the file's name without its extension.
    EXPECT_EQ (menu.getText(), "a") << "the refused b is not what plays";
    EXPECT_EQ (textColour(), OrvaneIrMenu::textColourArgb);

    // The next step goes on past the refused file.
    click (get<juce::Button> ("irIncButton_"));
    EXPECT_EQ (processor->getIrPath(), pathOf ("c.wav"));
    EXPECT_EQ (menu.getText(), "c");

    // A refused pick from the pop-up, while the playing file has gone missing: named in grey.
    ASSERT_TRUE (folder.getChildFile ("c.wav").moveFileTo (folder.getChildFile ("c.bak")));
    // rebuildMenu fills the pop-up from the folder, and handlePick (2) chooses b.
    refusedThenOk ([&] { menu.rebuildMenu(); menu.handlePick (2); });
    EXPECT_EQ (processor->getIrPath(), pathOf ("c.wav"));
    EXPECT_EQ (menu.getText(), "c");
    // c, still the processor's path, no longer exists, so its name is drawn in the menu's colour
    // for missing files.
    EXPECT_EQ (textColour(), OrvaneIrMenu::missingTextColourArgb);

    // Nothing plays: the footer says so.
    processor->setIrPath ({});
    // Nothing plays, yet the menu still points at a, so the step from there is again refused.
    menu.setCurrentIrFile (pathOf ("a.wav"));
    refusedThenOk ([&] { click (get<juce::Button> ("irIncButton_")); });
    EXPECT_TRUE (processor->getIrPath().isEmpty());
    // With nothing loaded the placeholder is shown, not the refused b.
    EXPECT_EQ (menu.getText(), OrvaneIrMenu::placeholderText);
}

TEST_F (EditorWindow, AHostChangeLandingDuringTheRefreshIsShownByTheNextTick)
{
    // Calls `during` from inside the refresh, where it shows or hides a panel.
    struct InsideTheRefresh : juce::ComponentListener
    {
        // Set only around one tick. A null function makes visibility changes do nothing.
        std::function<void()> during;
        // Fires when the refresh shows or hides either of the two panels this hook is attached to.
        void componentVisibilityChanged (juce::Component&) override
        {
            if (during != nullptr)
                during();
        }
    } hook;

    open();
    // Four ticks first settle the window before the timed loop.
    for (int i = 0; i < 4; ++i)
        tick();
    // The input level is the second control the refresh reads. The host's
    // change lands after that read, while the refresh switches the mono panel
    // (half way) or the cabinet section (at its end).
    auto* hostInput = processor->getParameters()[ParamIndex::inputVol];
    auto& knob = get<juce::Slider> ("inputKnob_");
    auto& monoPanel = get<juce::Component> ("cabMicMonoSliderBG_");
    auto& cabSection = get<juce::Component> ("cabContainer_");
    // Attached to both panels, so whichever one a given refresh switches triggers the hook.
    monoPanel.addComponentListener (&hook);
    cabSection.addComponentListener (&hook);

    // Many repetitions, because a change that is lost only sometimes would slip through a single
    // try.
    constexpr int iterations = 200;
    int missed = 0;
    for (int i = 0; i < iterations; ++i)
    {
        // Resets the knob to 0.2 through a tick, so each value the host writes below is a change.
        setParameter (ParamIndex::inputVol, 0.2f);
        tick();
        // Even iterations flip mono/stereo, which switches a panel half way through the refresh.
        // Odd iterations flip the cabinet section, which switches at its end. Each flip goes to
        // the opposite of the current state, so the refresh always has a panel to switch.
        if (i % 2 == 0)
            setParameter (ParamIndex::cabIrType, parameter (ParamIndex::cabIrType) > 0.0f ? 0.0f : 1.0f);
        else
            processor->cabSectionVisible.store (! cabSection.isVisible());
        // Makes the refresh run its reads even where the flips above raised no flag.
        processor->getChangeFlags().parameterChanged.store (true);

        // For example, i = 3 gives 0.503, so no iteration reuses a value an earlier one wrote.
        const float fromTheHost = 0.5f + 0.001f * (float) i;
        // Both threads arrive at the latch, so the host thread is already running when the tick
        // starts.
        std::latch bothThere (2);
        std::atomic<bool> released { false }, written { false };
        // The host thread spins until it is released, then writes the input level and reports that
        // it has.
        std::thread host ([&]
        {
            bothThere.count_down();
            while (! released.load())
            {
            }
            hostInput->setValue (fromTheHost);
            written = true;
        });
        // The refresh stands still until the host's thread has made its change.
        hook.during = [&]
        {
            // The hook releases the host thread and then holds the refresh until the write is
            // done. The write therefore lands after the refresh read the input level and before
            // the refresh ends.
            released = true;
            while (! written.load())
            {
            }
        };
        // The tick starts only once the host thread is waiting.
        bothThere.arrive_and_wait();
        tick();
        hook.during = nullptr;
        // Read before the release below, so it records only whether the write happened inside the
        // tick.
        const bool writtenDuringTheRefresh = written.load();
        // Also set here, so the host thread finishes even when the hook never ran; otherwise join
        // would never return.
        released = true;
        host.join();
        // False when the tick switched no panel, which would make this iteration test nothing.
        ASSERT_TRUE (writtenDuringTheRefresh) << "the refresh switched no panel";

        tick();
        // Misses are counted over all iterations and reported together at the end.
        missed += std::abs (knob.getValue() - fromTheHost) < 1.0e-5 ? 0 : 1;
    }
    monoPanel.removeComponentListener (&hook);
    cabSection.removeComponentListener (&hook);
    EXPECT_EQ (missed, 0) << "of " << iterations << " host changes, these were not shown by the next tick";
}

TEST_F (EditorWindow, TimerFollowsTheHostAndMarksThePresetModified)
{
    // A preset file that matches the live settings.
    processor->ensurePresetFolder();
    // Saved under the current preset's name while the live settings still match it, so the name
    // starts unmarked.
    ASSERT_TRUE (processor->savePresetFile (CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("Clean Reverb.csp")));
    open();
    auto& presetMenu = get<OrvaneSaffrelPresetMenu> ("presetMenu_");
    // The window only re-reads the name when it opens; the asterisk is added when the settings
    // differ.
    EXPECT_EQ (presetMenu.getText(), "Clean Reverb") << "opening re-reads the name without marking it";
    for (int i = 0; i < 4; ++i)
        tick();
    // After a few ticks the repeated re-reading of the name has stopped.
    EXPECT_FALSE (editor->isPresetRefreshActive());

    // Host automation, as a host thread would set it: shown on the next tick, and marked.
    setParameter (ParamIndex::ampMaster, 0.9f);
    // Host automation of a knob and of a toggle, written without a gesture.
    setParameter (ParamIndex::cabIrType, 1.0f);
    tick();
    EXPECT_NEAR (get<juce::Slider> ("ampMasterKnob_").getValue(), 0.9, 1e-6);
    EXPECT_TRUE (get<juce::Button> ("monoStereoButton_").getToggleState());
    EXPECT_TRUE (get<juce::Component> ("micVolPanRightBG_").isVisible());
    // The asterisk marks live settings that differ from the preset's file.
    EXPECT_EQ (presetMenu.getText(), "Clean Reverb*");
    tick();
    // The mark is added once, not once per tick.
    EXPECT_EQ (presetMenu.getText(), "Clean Reverb*") << "marked once";

    // A response path raised without the general flag waits for a refresh.
    const auto ir = home.home().getChildFile ("x.wav");
    // A valid file, so loading it is not refused.
    irtest::writeValidWav (ir);
    processor->setIrPath (ir.getFullPathName());
    // Only the response flag is raised, without the general change flag.
    processor->getChangeFlags().parameterChanged.store (false);
    processor->getChangeFlags().irPathChanged.store (true);
    tick();
    // Not shown yet: the refresh waited for the general flag.
    EXPECT_NE (get<OrvaneIrMenu> ("irMenu_").getSelectedPath(), ir.getFullPathName());
    processor->getChangeFlags().parameterChanged.store (true);
    // With the general flag raised, the path is shown.
    tick();
    EXPECT_EQ (get<OrvaneIrMenu> ("irMenu_").getSelectedPath(), ir.getFullPathName());

    // A host program change: the other program's values, its name re-read for three ticks.
    processor->getProgram (5).channel[0].value[ParamIndex::ampMaster].store (0.2f);
    // Program 5 has a different master value and the same preset name; setCurrentProgram then
    // switches to it.
    processor->getProgram (5).presetName[0] = "Clean Reverb.csp";
    processor->setCurrentProgram (5);
    tick();
    EXPECT_NEAR (get<juce::Slider> ("ampMasterKnob_").getValue(), 0.2, 1e-6);
    // The program change starts the repeated re-reading of the preset name.
    EXPECT_TRUE (editor->isPresetRefreshActive());
    EXPECT_EQ (presetMenu.getText(), "Clean Reverb*") << "program 5's values differ from the file";
    // The re-reading is still active after three ticks since the change and ends on the fourth.
    tick();
    tick();
    EXPECT_TRUE (editor->isPresetRefreshActive());
    tick();
    EXPECT_FALSE (editor->isPresetRefreshActive());

    // Pad values are taken up to the next multiple of 0.00001.
    setParameter (ParamIndex::mixAxis1, 0.123451f);
    // 0.123451 becomes 0.12346, the next multiple of 0.00001 upwards, not the nearest one,
    // 0.12345.
    tick();
    EXPECT_FLOAT_EQ (get<OrvaneMicSlider> ("micSlider1_").getXValue(), 0.12346f);
}

TEST_F (EditorWindow, PickingAPresetLoadsItAndClearsTheMark)
{
    // Stops the test here if an assertion inside the helper failed.
    ASSERT_NO_FATAL_FAILURE (saveTwoPresets (0.7f, 0.3f));
    open();

    auto& menu = get<OrvaneSaffrelPresetMenu> ("presetMenu_");
    log.clear();
    click (get<juce::Button> ("presetIncButton_"));   // B wraps round to A
    EXPECT_EQ (processor->getPresetName(), "A.csp");
    EXPECT_FLOAT_EQ (parameter (ParamIndex::ampGain), 0.7f);
    // A preset load refreshes the host's display once.
    EXPECT_EQ (log.displayUpdates, 1);
    tick();
    EXPECT_EQ (menu.getText(), "A");
    EXPECT_NEAR (get<juce::Slider> ("ampGainKnob_").getValue(), 0.7, 1e-6);

    // A user edit after loading marks the name at the next refresh.
    get<juce::Slider> ("ampGainKnob_").setValue (0.5, juce::sendNotificationSync);
    tick();
    EXPECT_EQ (menu.getText(), "A*");

    click (get<juce::Button> ("presetDecButton_"));   // A back to B
    EXPECT_EQ (processor->getPresetName(), "B.csp");
    tick();
    EXPECT_EQ (menu.getText(), "B");

    // A pick from the pop-up: a preset made by a newer version is applied and reported.
    setParameter (ParamIndex::ampGain, 0.9f);
    // C is saved with gain 0.9, its version attribute is raised in the file's text, and the live
    // gain is then set to 0.2, so loading C visibly changes the gain.
    const auto newer = CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("C.csp");
    ASSERT_TRUE (processor->savePresetFile (newer));
    ASSERT_TRUE (newer.replaceWithText (newer.loadFileAsString().replace ("presetVersion=\"2.0\"", "presetVersion=\"2.1\"")));
    setParameter (ParamIndex::ampGain, 0.2f);
    tick();
    // Flags and log are cleared, so only the pick's effects are seen.
    processor->getChangeFlags().clear();
    log.clear();
    menu.rebuildMenu();
    menu.handlePick (3);   // A, B, C in the root folder
    EXPECT_EQ (processor->getPresetName(), "C.csp");
    EXPECT_FLOAT_EQ (parameter (ParamIndex::ampGain), 0.9f);
    EXPECT_EQ (log.displayUpdates, 1);
    auto& flags = processor->getChangeFlags();
    // Loading raises several of the processor's change flags, including those for cabinet 1,
    // microphone 2 and the mono/stereo setting.
    EXPECT_TRUE (flags.programLoaded.load() && flags.cab1Changed.load() && flags.mic2Changed.load() && flags.cabIrTypeChanged.load());
    auto& alert = get<OrvaneAlertComponent> ("alert_");
    // The alert names the file and reports that it was made by a newer version.
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "\"C.csp\"\nwas made using a newer version of Corvanta Saffrel.\n"
                                   "To use this preset correctly, please install the newest version from: https://orvane.invalid/downloads");
    tick();
    EXPECT_EQ (menu.getText(), "C");
}

TEST_F (EditorWindow, MeterAndClipLightFollowTheAudio)
{
    open();
    auto& meter = get<OrvaneImage> ("inputMeter_");
    // Frame 0 before any audio has been processed.
    EXPECT_EQ (meter.getCurrentFrame(), 0) << "silence";

    // Prepared at 48 kHz with 512-sample blocks, the sizes of the buffer below.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.9f * (float) std::sin (0.05 * (block * 512 + i)));
        // Processed on the test thread, so the meter level is ready before the tick.
        processor->processBlock (buffer, midi);
    }
    tick();
    const double level = processor->getInputMeterLevel();
    ASSERT_GT (level, 0.0);
    // The meter's frame is ceil (9 × level). For example, a level of 0.5 gives ceil (4.5) = 5.
    EXPECT_EQ (meter.getCurrentFrame(), (int) std::ceil (9.0 * level));
    // The clip light's frame is the clip level rounded up, so 0 gives frame 0 and 0.3 gives frame
    // 1.
    EXPECT_EQ (get<OrvaneImage> ("outputClipLed_").getCurrentFrame(), (int) std::ceil ((double) processor->getClipLedLevel()));
    // Releases what prepareToPlay set up.
    processor->releaseResources();
}

TEST_F (EditorWindow, FileMenuItemsOpenTheirDialogs)
{
    open();
    // No file of the preset's name: Save Preset asks for a name like Save Preset As...
    editor->handleFileMenuResult (1);
    // Choosing Save Preset also creates the preset folder if it is missing.
    EXPECT_TRUE (get<juce::Component> ("savePresetBrowser_").isVisible());
    EXPECT_FALSE (get<juce::Component> ("overwritePresetComponent_").isVisible());
    EXPECT_TRUE (CorvantaSaffrelAudioProcessor::getPresetFolder().isDirectory());
    // The dialog is closed before the next menu item is tried.
    clearModalStack();
    get<juce::Component> ("savePresetBrowser_").setVisible (false);

    // A file now exists under the preset's name, so item 1 asks whether to overwrite it.
    ASSERT_TRUE (processor->savePresetFile (CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("Clean Reverb.csp")));
    editor->handleFileMenuResult (1);
    auto& question = get<OrvaneSaffrelOverwriteComponent> ("overwritePresetComponent_");
    EXPECT_TRUE (question.isVisible());
    // The question holds the full path it would overwrite.
    EXPECT_EQ (question.targetPath, CorvantaSaffrelAudioProcessor::getPresetFolder().getChildFile ("Clean Reverb.csp").getFullPathName());
    EXPECT_EQ (question.getMessage(), "Are you sure you want to overwrite this preset?\n\n\"Clean Reverb.csp\"");
    question.hide();

    // Item 3 opens the user manual, which does not exist under the temporary home, so an alert
    // explains that.
    editor->handleFileMenuResult (3);
    auto& alert = get<OrvaneAlertComponent> ("alert_");
    EXPECT_TRUE (alert.isVisible());
    EXPECT_EQ (alert.getMessage(), "User manual on: \"" + Editor::userManualFile().getFullPathName() + "\" not available.");
    EXPECT_TRUE (Editor::userManualFile().getFullPathName().endsWith ("Orvane/User Manuals/CorvantaSaffrel Manual.pdf"));
    alert.hide();

    // Result 0, a menu dismissed without a choice, opens nothing.
    editor->handleFileMenuResult (0);
    for (const auto* name : { "savePresetBrowser_", "overwritePresetComponent_", "alert_", "irBrowser_" })
        EXPECT_FALSE (get<juce::Component> (name).isVisible()) << name;
}

TEST_F (EditorWindow, AboutHotSpotAndResponseBrowserOpen)
{
    auto& window = open();
    // Made visible, because getComponentAt skips invisible components.
    window.setVisible (true);
    auto& hotSpot = get<juce::Button> ("aboutShowButton_");
    // The hot spot (10, 10, 80, 10) in the footer at y 470 covers window x 10..89 and y 480..489.
    // (89, 489) is its last pixel and (90, 489) lies just past it.
    EXPECT_EQ (window.getComponentAt (10, 480), &hotSpot);
    EXPECT_EQ (window.getComponentAt (89, 489), &hotSpot);
    EXPECT_NE (window.getComponentAt (90, 489), &hotSpot);
    // The hot spot draws nothing of its own, so what lies under it stays visible.
    EXPECT_TRUE (editortest::isFullyTransparent (editortest::render (hotSpot)));

    click (hotSpot);
    EXPECT_TRUE (get<juce::Component> ("aboutContainer_").isVisible());
    clearModalStack();

    // The load button opens the response browser.
    click (get<juce::Button> ("irLoadButton_"));
    EXPECT_TRUE (get<juce::Component> ("irBrowser_").isVisible());
}

TEST_F (EditorWindow, OnlyTheShownStripsAreDecodedAndTheyGoWithTheLastWindow)
{
    // Cabinet 1 is switched off before opening, so its pad starts hidden.
    setParameter (ParamIndex::cabOn1, 0.0f);
    open();
    auto& pad1 = get<OrvaneMicSlider> ("micSlider1_");
    auto& pad2 = get<OrvaneMicSlider> ("micSlider2_");
    {
        // Holds the shared strip set for these checks. Its scope ends before close, so afterwards
        // the window's holders are the only ones left.
        juce::SharedResourcePointer<MicImageSet> strips;
        // Built and never painted, as a host's check for an editor leaves one.
        EXPECT_EQ (strips->numDecoded(), 0);

        // Painting a snapshot draws only visible components, so only pad 2 decodes its strip.
        editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (strips->numDecoded(), 1) << "slot 1's pad is hidden with its cabinet off";
        // The hidden pad holds no picture.
        EXPECT_FALSE (pad1.getKnobImage().isValid());

        // Switching the cabinet on and refreshing shows pad 1, and the next paint decodes its
        // strip.
        setParameter (ParamIndex::cabOn1, 1.0f);
        tick();
        editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (strips->numDecoded(), 2);
    }

    // Copies that outlive the window: afterwards they are the only holders.
    const auto strip1 = pad1.getKnobImage();
    // Copies that share the pictures' data with the pads.
    const auto strip2 = pad2.getKnobImage();
    ASSERT_TRUE (strip1.isValid());
    ASSERT_TRUE (strip2.isValid());
    // While the window is open, the copy and the window both hold the data.
    EXPECT_GT (strip1.getReferenceCount(), 1);
    close();
    // After closing, only the copies hold their data.
    EXPECT_EQ (strip1.getReferenceCount(), 1);
    EXPECT_EQ (strip2.getReferenceCount(), 1);
    // A new pointer makes a fresh, empty set, because the last holder of the old one went with the
    // window.
    EXPECT_EQ (juce::SharedResourcePointer<MicImageSet>()->numDecoded(), 0) << "the set went with the window";
}

TEST_F (EditorWindow, APickedMicrophoneShowsItsOwnStrip)
{
    using Accessor = EditorResourceImages::Entry (*)() noexcept;
    struct Pick
    {
        // True for slot 1, false for slot 2.
        bool slot1;
        int type;      // 1..4
        bool angled;
        bool byMenu;   // the user's menu, else the host's parameters
        // Returns the picture resource expected for this slot, type and angle.
        Accessor expected;
    };
    // The defaults are a straight "Dynamic 57" in slot 1 and an angled "Ribbon 1" in slot 2.
    const Pick picks[] {
        { true, 3, true, false, EditorResourceImages::micCondenser1LeftAngledPng },
        { false, 2, false, false, EditorResourceImages::micDynamic441RightPng },
        { true, 4, false, true, EditorResourceImages::micRibbon1LeftPng },
        { false, 1, true, true, EditorResourceImages::micDynamic57RightAngledPng },
    };

    // Values on the pad's grid, so that the reference pad takes them unchanged.
    for (const auto index : { ParamIndex::mixAxis1, ParamIndex::mixAxis2 })
        setParameter (index, 0.25f);
    // 0.5 is on the pad's grid too; the last check below uses 1.0.
    for (const auto index : { ParamIndex::micDistance1, ParamIndex::micDistance2 })
        setParameter (index, 0.5f);
    open();
    juce::SharedResourcePointer<MicImageSet> strips;
    // The first paint decodes the two default strips.
    editor->createComponentSnapshot (editor->getLocalBounds());

    // The pad draws what a pad given the strip decoded here draws, at the same place and values.
    const auto expectPadShows = [this] (bool slot1, Accessor strip, float distance)
    {
        auto& pad = get<OrvaneMicSlider> (slot1 ? "micSlider1_" : "micSlider2_");
        // A pad built from scratch and given the expected strip, decoded here.
        OrvaneMicSlider reference;
        reference.setKnobImage (strip().decode(), slot1);
        reference.setSize (pad.getWidth(), pad.getHeight());
        // Same knob size and default pad area as the window's pad, so both work out the same
        // geometry.
        reference.setKnobSize (pad.getKnobBounds().getWidth(), pad.getKnobBounds().getHeight());
        reference.setDefaultPadArea();
        reference.setXValue (0.25f);
        reference.setYValue (distance);
        // Geometry and frame are asserted first, so a pixel mismatch below can only come from the
        // picture.
        ASSERT_EQ (reference.getKnobBounds(), pad.getKnobBounds());
        ASSERT_EQ (reference.getCurrentFrame(), pad.getCurrentFrame());

        const auto shown = pad.createComponentSnapshot (pad.getLocalBounds());
        const auto expected = reference.createComponentSnapshot (reference.getLocalBounds());
        // Compares every pixel of the two snapshots.
        EXPECT_TRUE (samePixels (shown, expected, shown.getBounds()));
    };

    for (const auto& pick : picks)
    {
        SCOPED_TRACE (juce::String (pick.slot1 ? "slot 1, type " : "slot 2, type ") + juce::String (pick.type)
                      + (pick.angled ? ", angled" : ", straight") + (pick.byMenu ? ", by the menu" : ", by the host"));
        const int typeParameter = pick.slot1 ? ParamIndex::micType1 : ParamIndex::micType2;
        const int angleParameter = pick.slot1 ? ParamIndex::micAngle1 : ParamIndex::micAngle2;
        if (pick.byMenu)
        {
            // Angle first, then type, both with synchronous notification, so the parameters are
            // written before the asserts below.
            get<juce::Button> (pick.slot1 ? "micAngleButton1_" : "micAngleButton2_").setToggleState (pick.angled, juce::sendNotificationSync);
            get<ComboBoxCustom> (pick.slot1 ? "micMenu1_" : "micMenu2_").setSelectedId (pick.type, juce::sendNotificationSync);
            // Type t is written as (t − 1) / 3: type 3 gives 2/3 and type 1 gives 0.
            ASSERT_FLOAT_EQ (parameter (typeParameter), (float) (pick.type - 1) / 3.0f);
            ASSERT_FLOAT_EQ (parameter (angleParameter), pick.angled ? 1.0f : 0.0f);
        }
        else
        {
            // The same values written by the host instead, so the refresh has to pick the picture.
            setParameter (typeParameter, (float) (pick.type - 1) / 3.0f);
            setParameter (angleParameter, pick.angled ? 1.0f : 0.0f);
        }
        tick();
        editor->createComponentSnapshot (editor->getLocalBounds());
        // Still two strips: the one the previous pick left behind was dropped.
        EXPECT_EQ (strips->numDecoded(), 2) << "the strip left behind is dropped";
        expectPadShows (pick.slot1, pick.expected, 0.5f);
    }

    // The farthest frame, below those decoded for the middle one.
    setParameter (ParamIndex::micDistance2, 1.0f);
    // A distance of 1.0 picks the farthest frame, lower in the strip than the middle frame used
    // above.
    tick();
    editor->createComponentSnapshot (editor->getLocalBounds());
    expectPadShows (false, picks[3].expected, 1.0f);
}

TEST_F (EditorWindow, CabinetSectionVisibilityOutlivesTheWindow)
{
    open();
    auto& cabset = get<juce::Button> ("cabsetButton_");
    // The cabinet section starts visible.
    EXPECT_TRUE (cabset.getToggleState());
    log.clear();
    click (cabset);
    // The setting is kept on the processor, not in the window.
    EXPECT_FALSE (processor->cabSectionVisible.load());
    EXPECT_FALSE (get<juce::Component> ("cabContainer_").isVisible());
    // It is no host parameter, so the host hears nothing.
    EXPECT_TRUE (log.changes.empty());
    close();

    open();
    // The reopened window reads the setting back from the processor.
    EXPECT_FALSE (get<juce::Button> ("cabsetButton_").getToggleState());
    EXPECT_FALSE (get<juce::Component> ("cabContainer_").isVisible());
}

TEST_F (EditorWindow, WindowsOfSeveralProcessorsOpenAtOnceAndCloseInAnyOrder)
{
    // A second processor, outside the fixture's listener and teardown.
    auto other = std::make_unique<CorvantaSaffrelAudioProcessor>();
    open();
    // Owned by the test. It is closed explicitly at the end, before both are destroyed.
    std::unique_ptr<Editor> second (dynamic_cast<Editor*> (other->createEditorIfNeeded()));
    // Asking again returns the window that already exists.
    EXPECT_EQ (other->createEditorIfNeeded(), second.get()) << "one window per processor";
    runFor (3 * Editor::refreshIntervalMs);

    // Editing the second window writes only its own processor.
    child<juce::Slider> (*second, "ampGainKnob_").setValue (0.66, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (other->getParameter (ParamIndex::ampGain), 0.66f);
    EXPECT_NE (parameter (ParamIndex::ampGain), 0.66f);

    // Closing the first window leaves the second window's timer running, so it still follows its
    // processor.
    close();
    runFor (3 * Editor::refreshIntervalMs);
    other->setParameter (ParamIndex::ampLow, 0.01f);
    runOneTick (Editor::refreshIntervalMs);
    EXPECT_NEAR (child<juce::Slider> (*second, "ampLowKnob_").getValue(), 0.01, 1e-6);

    // Reopening and closing the first window repeatedly must not disturb the second.
    for (int i = 0; i < 5; ++i)
    {
        open();
        close();
    }
    closeEditor (*other, second);
    // Closing told the second processor too, so it no longer has an active editor.
    EXPECT_EQ (other->getActiveEditor(), nullptr);
}

TEST_F (EditorWindow, RunningPluginShowsALitPowerButton)
{
    // "bypass" 1 is running: the switch is on and its picture the brighter one.
    open();
    // The power switch drives the parameter named bypass.
    auto& power = get<juce::Button> ("bypassButton_");
    // Sums the colour channels weighted by alpha, so transparent pixels add nothing.
    const auto brightness = [] (const juce::Image& image)
    {
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                sum += c.getAlpha() / 255.0 * (c.getRed() + c.getGreen() + c.getBlue());
            }
        return sum;
    };
    ASSERT_TRUE (power.getToggleState());
    const auto running = brightness (editortest::render (power));
    click (power);
    EXPECT_EQ (parameter (ParamIndex::bypass), 0.0f);
    EXPECT_FALSE (power.getToggleState());
    const auto passing = brightness (editortest::render (power));
    // Running must draw at least 30% brighter than passing.
    EXPECT_GT (running, 1.3 * passing);
}

TEST_F (EditorWindow, EveryEditIsOneGesturePerParameterAroundItsValues)
{
    // Two presets to step between and pick.
    ASSERT_NO_FATAL_FAILURE (saveTwoPresets (0.7f, 0.8f));
    // Opens on presets A and B, so the preset edits below have files to step between and pick.
    open();
    tick();

    using namespace editortest;
    // Components reused by several edits below.
    auto& knob = get<juce::Slider> ("ampMidKnob_");
    auto& gain = get<juce::Slider> ("ampGainKnob_");
    auto& typeSwitch = get<juce::Slider> ("ampTypeSwitch_");
    auto& mix = get<juce::Slider> ("monoPanning_");
    auto& pad = get<OrvaneMicSlider> ("micSlider2_");
    const auto padKnob = [&] { return pad.getKnobBounds().getCentre(); };

    // All parameter indices from 0 up to numParameters − 1, in order, for edits that send every
    // parameter.
    std::vector<int> all (numParameters);
    std::iota (all.begin(), all.end(), 0);

    // What the user does, the parameters it writes, and how many values each
    // gesture holds (0: one or more).
    const struct { const char* edit; std::function<void()> act; std::vector<int> parameters; int values; } edits[] {
        { "knob drag", [&] {
              // Two drags from the same press, first to y 15 and then to y 0, so the gesture holds
              // more than one value.
              knob.mouseDown (press (knob, { 20, 30 }));
              knob.mouseDrag (drag (knob, { 20, 30 }, { 20, 15 }));
              knob.mouseDrag (drag (knob, { 20, 30 }, { 20, 0 }));
              knob.mouseUp (drag (knob, { 20, 30 }, { 20, 0 }));
          }, { ParamIndex::ampMid }, 0 },
        { "switch drag", [&] {
              // Starts on the position the switch is in and drags to the other one, 2 and 31 being
              // near its two ends, so the drag always changes it.
              const int from = typeSwitch.getValue() < 0.5 ? 2 : 31, to = from == 2 ? 31 : 2;
              typeSwitch.mouseDown (press (typeSwitch, { 6, from }));
              typeSwitch.mouseDrag (drag (typeSwitch, { 6, from }, { 6, to }));
              typeSwitch.mouseUp (drag (typeSwitch, { 6, from }, { 6, to }));
          }, { ParamIndex::ampType }, 0 },
        { "slider drag", [&] {
              // A drag to the right across the mixing slider in two steps.
              mix.mouseDown (press (mix, { 20, 4 }));
              mix.mouseDrag (drag (mix, { 20, 4 }, { 150, 4 }));
              mix.mouseDrag (drag (mix, { 20, 4 }, { 250, 4 }));
              mix.mouseUp (drag (mix, { 20, 4 }, { 250, 4 }));
          }, { ParamIndex::micRatio }, 0 },
        { "double-click reset", [&] { gain.mouseDoubleClick (mouseEvent (gain, { 20, 20 }, { 20, 20 }, 2)); },
          { ParamIndex::ampGain }, 1 },
        { "wheel", [&] {
              // A wheel turn with no modifier keys: 0.5 vertical, nothing horizontal.
              gain.mouseWheelMove (mouseEvent (gain, { 20, 20 }, { 20, 20 }, 1, false, {}), juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
          }, { ParamIndex::ampGain }, 1 },
        { "arrow key on a knob", [&] { gain.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); }, { ParamIndex::ampGain }, 1 },
        { "switch click", [&] { click (get<juce::Button> ("gateOnSwitch_")); }, { ParamIndex::gateOn }, 1 },
        { "menu pick", [&] { get<ComboBoxCustom> ("cabMenu1_").setSelectedId (3, juce::sendNotificationAsync); },
          { ParamIndex::cabType1 }, 1 },
        { "input channel menu pick", [&] { get<ComboBoxCustom> ("inChannelMenu_").setSelectedId (3, juce::sendNotificationAsync); },
          { ParamIndex::inChannel }, 1 },
        { "arrow key on a menu", [&] { get<ComboBoxCustom> ("micMenu1_").keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },
          { ParamIndex::micType1 }, 1 },
        { "stepper", [&] { click (get<juce::Button> ("micMenuInc2_")); }, { ParamIndex::micType2 }, 1 },
        { "pad drag", [&] {
              tick();   // the stepped microphone's picture and knob
              const auto from = padKnob();
              pad.mouseDown (press (pad, from));
              pad.mouseDrag (drag (pad, from, from + juce::Point<int> (-30, 20)));
              pad.mouseDrag (drag (pad, from, from + juce::Point<int> (-40, 30)));
              pad.mouseUp (drag (pad, from, from + juce::Point<int> (-40, 30)));
          }, { ParamIndex::mixAxis2, ParamIndex::micDistance2 }, 0 },
        { "pad double-click reset", [&] {
              // A full double click: one plain press and release, then a two-click press and
              // release, and finally mouseDoubleClick, the order real input produces.
              const auto at = padKnob();
              pad.mouseDown (press (pad, at));
              pad.mouseUp (press (pad, at));
              pad.mouseDown (mouseEvent (pad, at, at, 2));
              pad.mouseUp (mouseEvent (pad, at, at, 2));
              pad.mouseDoubleClick (mouseEvent (pad, at, at, 2));
          }, { ParamIndex::mixAxis2, ParamIndex::micDistance2 }, 0 },
        { "A/B switch", [&] { click (get<juce::Button> ("presetABButton_")); }, all, 1 },
        { "preset step", [&] { click (get<juce::Button> ("presetIncButton_")); }, all, 1 },
        { "preset pick", [&] {
              // rebuildMenu fills the pop-up, and handlePick (2) then picks the second preset.
              auto& menu = get<OrvaneSaffrelPresetMenu> ("presetMenu_");
              menu.rebuildMenu();
              menu.handlePick (2);
          }, all, 1 },
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.edit);
        log.clear();
        e.act();
        // The pad's changes and the menus' picks come through the message loop.
        runUntil ([&] { return ! log.events.empty() && ! log.anyGestureOpen(); }, 1000);

        // The summary map yields indices in ascending order, so each expected list of parameters
        // has to be ascending too.
        const auto gestures = log.gestures();
        std::vector<int> written;
        for (const auto& [index, g] : gestures)
        {
            SCOPED_TRACE (index);
            written.push_back (index);
            // Exactly one gesture per parameter, with no value outside it, properly nested and
            // closed.
            EXPECT_EQ (g.gestures, 1);
            EXPECT_EQ (g.strayValues, 0);
            EXPECT_FALSE (g.misnested);
            EXPECT_FALSE (g.open);
            // A positive count must match exactly, while 0 accepts any number of values from one
            // upwards.
            if (e.values > 0)
                EXPECT_EQ (g.values, e.values);
            else
                EXPECT_GE (g.values, 1);
        }
        EXPECT_EQ (written, e.parameters);
        // A refresh between edits lets the window catch up before the next edit starts.
        tick();
    }
}

TEST_F (EditorWindow, ChangesFromTheHostAreNotEchoedBack)
{
    open();
    juce::MemoryBlock state;
    // The state saved at the start is restored later as one of the host's changes.
    processor->getStateInformation (state);

    const struct { const char* change; std::function<void()> act; } changes[] {
        { "automation", [&] { processor->getParameters()[ParamIndex::ampGain]->setValue (0.15f); } },
        { "automation of a switch and a pad", [&] {
              processor->getParameters()[ParamIndex::cabIrType]->setValue (1.0f);
              processor->getParameters()[ParamIndex::mixAxis1]->setValue (0.3f);
          } },
        { "state restore", [&] { processor->setStateInformation (state.getData(), (int) state.getSize()); } },
        { "program change", [&] {
              processor->getProgram (3).channel[0].value[ParamIndex::ampLow].store (0.9f);
              processor->setCurrentProgram (3);
          } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.change);
        log.clear();
        c.act();
        // No host change may start or end a gesture.
        EXPECT_EQ (log.gestureEvents(), 0);
        // The window follows, without telling the host anything.
        const auto told = log.events.size();
        // Refreshes and message loop let the window follow; anything it sent back to the host
        // would add events.
        for (int i = 0; i < 4; ++i)
            tick();
        // Also catches notifications the window only posts for later.
        runFor (3 * Editor::refreshIntervalMs);
        EXPECT_EQ (log.events.size(), told);
    }
    // Program 3's low value reached the knob, so the window did follow without echoing anything.
    EXPECT_NEAR (get<juce::Slider> ("ampLowKnob_").getValue(), 0.9, 1e-6) << "the window did follow";
}

TEST_F (EditorWindow, ADragCutShortByClosingTheWindowEndsItsGesture)
{
    using namespace editortest;
    // The same check for a knob drag and for a pad drag.
    for (const bool onThePad : { false, true })
    {
        SCOPED_TRACE (onThePad ? "pad" : "knob");
        open();
        // Refreshes once, so the pad's knob is in place before the press.
        tick();
        log.clear();
        if (onThePad)
        {
            auto& pad = get<OrvaneMicSlider> ("micSlider1_");
            const auto from = pad.getKnobBounds().getCentre();
            pad.mouseDown (press (pad, from));
            pad.mouseDrag (drag (pad, from, from + juce::Point<int> (25, 10)));
            // The pad's writes arrive through the message loop, so it runs briefly to let the
            // begin be logged.
            runFor (20);
        }
        else
        {
            auto& knob = get<juce::Slider> ("fxDepthKnob_");
            knob.mouseDown (press (knob, { 20, 30 }));
            knob.mouseDrag (drag (knob, { 20, 30 }, { 20, 5 }));
        }
        // The drag is left mid-way with its gesture open.
        ASSERT_TRUE (log.anyGestureOpen());
        // Closing the window mid-drag has to end the open gestures.
        close();
        runFor (20);

        const auto gestures = log.gestures();
        // The pad writes two parameters and the knob one, so the log holds that many entries.
        EXPECT_EQ (gestures.size(), onThePad ? 2u : 1u);
        for (const auto& [index, g] : gestures)
        {
            SCOPED_TRACE (index);
            EXPECT_EQ (g.gestures, 1);
            EXPECT_FALSE (g.open);
            EXPECT_FALSE (g.misnested);
            EXPECT_EQ (g.strayValues, 0);
        }
    }
}
