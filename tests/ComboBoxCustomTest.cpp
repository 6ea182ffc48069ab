/*
 * Tests a custom combo box through its public calls, plus a subclass that counts menu requests
 * instead of opening a menu, so the tests run without showing any windows. The fixture adds four
 * items with ids 1 to 4 in order, selects nothing and attaches a counting listener. Asynchronous
 * notifications only arrive when runMessageLoop drains pending messages, so counts are checked
 * after the loop runs. The plain tests build their own boxes to check sizing, painting, replacing
 * the label on a look-and-feel change, and a listener that deletes the box while it is being
 * notified.
 */
#include "EditorTestSupport.h"
#include "editor/ComboBoxCustom.h"

#include <gtest/gtest.h>

#include <memory>

using namespace editortest;

namespace
{
// Records how many change notifications arrived and which box sent the latest, so tests can check
// both the count and the sender.
struct ChangeCounter : ComboBoxCustom::Listener
{
    int count = 0;
    ComboBoxCustom* last = nullptr;
    void comboBoxChanged (ComboBoxCustom* box) override { ++count; last = box; }
};

// Counts the requests to open the menu instead of opening one.
struct CountingBox : ComboBoxCustom
{
    using ComboBoxCustom::ComboBoxCustom;
    using ComboBoxCustom::onPopupClosed;
    int popups = 0;
    // No menu window is created; each request only raises popups, which the key and mouse tests
    // compare against.
    void showPopup() override { ++popups; }
};

// Finds the first child that is a juce::Label. A look-and-feel change replaces the label, so tests
// look it up each time instead of keeping a reference. It throws when there is no label, so that
// case fails the test instead of returning a bad reference.
juce::Label& labelOf (ComboBoxCustom& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::logic_error ("the box has no label");
}

// Copy of the item fields the menu test checks.
struct MenuEntry { int id; juce::String text; bool enabled, ticked; };

// Walks the menu's top-level items in order and flattens each into a MenuEntry, so assertions can
// index them. For example, four items give entries[0] to entries[3] with ids 1 to 4.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }
    return entries;
}

// Every test here starts with Left, Right, Left+Right and Stereo at ids 1 to 4, nothing selected,
// and changes listening.
struct ComboBox : ::testing::Test
{
    CountingBox box { "inputMenu_" };
    ChangeCounter changes;

    void SetUp() override
    {
        // A width of 120 is what the menu test later expects as the popup's minimum width.
        box.setSize (120, 21);
        // Each id is the count before adding plus one, so the ids run 1, 2, 3, 4 in insertion
        // order.
        for (const auto* text : { "Left", "Right", "Left+Right", "Stereo" })
            box.addItem (text, box.getNumItems() + 1);
        box.addListener (&changes);
    }
};
}

TEST_F (ComboBox, ItemsAreCountedInOrderAndEmptyTextsAreIgnored)
{
    // An item with empty text is dropped, so the count stays at 4.
    box.addItem ({}, 9);
    EXPECT_EQ (box.getNumItems(), 4);
    EXPECT_EQ (box.getItemText (2), "Left+Right");
    // Index 4 is past the end and gives an empty string.
    EXPECT_EQ (box.getItemText (4), juce::String());
    EXPECT_EQ (box.itemIdAt (3), 4);
    // A negative index gives id 0, the same value getSelectedId reports when nothing is selected.
    EXPECT_EQ (box.itemIdAt (-1), 0);
    EXPECT_EQ (box.itemIndexOfId (2), 1);
    EXPECT_EQ (box.itemIndexOfId (7), -1);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

TEST_F (ComboBox, NotifiesOnceAndOnlyAfterTheCallForAChangedSelection)
{
    // None: nothing at all.
    box.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (box.getLabelText(), "Right");
    // Drains pending messages, so any asynchronous notification would have arrived by now; none
    // did.
    runMessageLoop();
    EXPECT_EQ (changes.count, 0);

    // Asynchronous (the default): once, after the call has returned.
    box.setSelectedId (3);
    EXPECT_EQ (changes.count, 0);
    runMessageLoop();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (changes.last, &box);

    // Two changes before the loop runs still arrive as one.
    box.setSelectedId (1);
    box.setSelectedId (4);
    runMessageLoop();
    // The count is 2, not 3, because the two calls made before the loop ran are delivered as one.
    EXPECT_EQ (changes.count, 2);

    // The same id with the same label text: no change, no notification.
    box.setSelectedId (4);
    // Even a synchronous request is dropped when nothing changed.
    box.setSelectedId (4, juce::sendNotificationSync);
    runMessageLoop();
    EXPECT_EQ (changes.count, 2);

    // Synchronous: delivered before the call returns.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (changes.count, 3);
    runMessageLoop();
    EXPECT_EQ (changes.count, 3);

    // A choice from the menu notifies asynchronously; a dismissed menu changes nothing.
    box.onPopupClosed (3);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (changes.count, 3);
    runMessageLoop();
    EXPECT_EQ (changes.count, 4);
    box.onPopupClosed (0);
    runMessageLoop();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (changes.count, 4);
}

TEST_F (ComboBox, TheLabelTextDecidesWhatIsSelected)
{
    box.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getSelectedItemIndex(), 1);

    // Text that matches no item clears the selection, so the selected id follows the label text
    // and not a stored id.
    labelOf (box).setText ("Something else", juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);

    // The same id again now differs in text, so it is applied and notified.
    box.setSelectedId (2);
    EXPECT_EQ (box.getLabelText(), "Right");
    runMessageLoop();
    EXPECT_EQ (changes.count, 1);

    // A text change through the label notifies the box's listeners.
    labelOf (box).setText ("Typed", juce::sendNotification);
    runMessageLoop();
    EXPECT_EQ (changes.count, 2);
}

TEST_F (ComboBox, AnIndexPastTheEndOrAnUnknownIdSelectsNothing)
{
    box.setSelectedItemIndex (3, juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), 4);

    // Index 4 is one past the last index, 3. The label is cleared, and because the selection
    // changed from id 4 to nothing, one asynchronous notification follows.
    box.setSelectedItemIndex (4);
    EXPECT_EQ (box.getLabelText(), juce::String());
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    runMessageLoop();
    EXPECT_EQ (changes.count, 1);

    box.setSelectedId (2, juce::dontSendNotification);
    // An unknown id clears the existing selection instead of keeping id 2.
    box.setSelectedId (99, juce::dontSendNotification);
    EXPECT_EQ (box.getLabelText(), juce::String());
    EXPECT_EQ (box.getSelectedId(), 0);
}

TEST_F (ComboBox, TheSelectedIdValueSelectsItsItem)
{
    // juce::Value calls its listeners asynchronously, so the label, the id and the count are only
    // checked after the loop runs.
    box.getSelectedIdAsValue() = 3;
    runMessageLoop();
    EXPECT_EQ (box.getLabelText(), "Left+Right");
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (ComboBox, ArrowKeysStepWithoutWrappingAndOnlyPlainArrowsAreTaken)
{
    using juce::KeyPress;
    const KeyPress down (KeyPress::downKey), up (KeyPress::upKey), left (KeyPress::leftKey), right (KeyPress::rightKey);

    // Nothing selected counts as index -1: down reaches the first item, up nothing.
    EXPECT_TRUE (box.keyPressed (up));
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_TRUE (box.keyPressed (down));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    runMessageLoop();
    EXPECT_EQ (changes.count, 1);

    // At the first item, up and left change nothing.
    EXPECT_TRUE (box.keyPressed (up));
    EXPECT_TRUE (box.keyPressed (left));
    runMessageLoop();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    EXPECT_EQ (changes.count, 1);

    // Right steps like down: from index 0, right, down and down reach index 3.
    EXPECT_TRUE (box.keyPressed (right));
    EXPECT_TRUE (box.keyPressed (down));
    EXPECT_TRUE (box.keyPressed (down));
    EXPECT_EQ (box.getSelectedItemIndex(), 3);

    // At the last item, down and right change nothing.
    runMessageLoop();
    const auto atEnd = changes.count;
    // Stepping past the end leaves the selection at index 3 and sends nothing, as the checks below
    // show.
    box.nudgeSelectedItem (1);
    EXPECT_TRUE (box.keyPressed (right));
    runMessageLoop();
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    EXPECT_EQ (changes.count, atEnd);

    // Arrows with a modifier and other keys are left to others; return opens the menu.
    EXPECT_FALSE (box.keyPressed (KeyPress (KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (box.keyPressed (KeyPress (KeyPress::upKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (box.keyPressed (KeyPress ('a')));
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    EXPECT_TRUE (box.keyPressed (KeyPress (KeyPress::returnKey)));
    // The return key goes through showPopup and is counted once.
    EXPECT_EQ (box.popups, 1);
}

TEST_F (ComboBox, PressReleaseAndDragOpenTheMenuButNotARightClickOrADisabledBox)
{
    // A press inside the box requests the menu, and so does the release, so one click counts as
    // two requests.
    box.mouseDown (press (box, { 10, 10 }));
    EXPECT_EQ (box.popups, 1);
    box.mouseUp (press (box, { 10, 10 }));
    EXPECT_EQ (box.popups, 2);

    // Released outside the box: no second request.
    box.mouseDown (press (box, { 10, 10 }));
    // The release is at x 300, beyond the box's 120-pixel width, so it adds no request.
    box.mouseUp (mouseEvent (box, { 300, 10 }, { 10, 10 }, 1, true));
    EXPECT_EQ (box.popups, 3);

    box.mouseDown (press (box, { 10, 10 }));
    // A press followed by a drag requests the menu twice: the press takes the count from 3 to 4
    // and the drag takes it to 5.
    box.mouseDrag (drag (box, { 10, 10 }, { 30, 12 }));
    EXPECT_EQ (box.popups, 5);

    box.mouseDown (mouseEvent (box, { 10, 10 }, { 10, 10 }, 1, false, juce::ModifierKeys::rightButtonModifier));
    box.mouseUp (mouseEvent (box, { 10, 10 }, { 10, 10 }, 1, false, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (box.popups, 5);

    box.setEnabled (false);
    box.mouseDown (press (box, { 10, 10 }));
    box.mouseUp (press (box, { 10, 10 }));
    EXPECT_EQ (box.popups, 5);

    // A press on the label counts as a press on the box while the label is not editable.
    box.setEnabled (true);
    auto& label = labelOf (box);
    box.mouseDown (press (label, { 5, 5 }));
    EXPECT_EQ (box.popups, 6);
}

TEST_F (ComboBox, TheWheelStepsOnlyWhenSwitchedOn)
{
    box.setSelectedId (2, juce::dontSendNotification);
    const juce::MouseWheelDetails wheelUp { 0.0f, 0.25f, false, false, false };
    const juce::MouseWheelDetails wheelDown { 0.0f, -0.25f, false, false, false };

    // Wheel stepping is off by default, so the id stays at 2.
    box.mouseWheelMove (press (box, { 5, 5 }), wheelDown);
    EXPECT_EQ (box.getSelectedId(), 2);

    // 5 x 0.25 carries the accumulator across one whole step each time.
    box.setScrollWheelEnabled (true);
    box.mouseWheelMove (press (box, { 5, 5 }), wheelDown);
    EXPECT_EQ (box.getSelectedId(), 3);
    // Two upward turns from id 3 step back twice, to id 1.
    box.mouseWheelMove (press (box, { 5, 5 }), wheelUp);
    box.mouseWheelMove (press (box, { 5, 5 }), wheelUp);
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST_F (ComboBox, MenuHoldsTheItemsWithTheSelectionTickedOrASingleDisabledNoChoicesEntry)
{
    box.setSelectedId (2, juce::dontSendNotification);
    // The menu is built without being shown, so its contents can be read directly.
    const auto entries = entriesOf (box.createPopupMenu());
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[2].text, "Left+Right");
    EXPECT_EQ (entries[2].id, 3);
    for (const auto& e : entries)
    {
        EXPECT_TRUE (e.enabled);
        EXPECT_EQ (e.ticked, e.id == 2);
    }

    // The options tie the menu to the box. The selected id 2 must be visible, the menu is at least
    // as wide as the box (120), and it uses one column.
    const auto options = box.getPopupOptions();
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
    EXPECT_EQ (options.getMinimumWidth(), 120);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);

    // A box with no items still yields one disabled entry with id 1, so an empty box still has a
    // menu to show.
    ComboBoxCustom empty ("empty");
    const auto none = entriesOf (empty.createPopupMenu());
    ASSERT_EQ (none.size(), 1u);
    EXPECT_EQ (none[0].id, 1);
    EXPECT_EQ (none[0].text, "(no choices)");
    EXPECT_FALSE (none[0].enabled);
}

TEST (ComboBoxCustom, ItemHeightAndFontFollowTheBoxHeightWithinTheirLimits)
{
    struct Case { int height; int itemHeight; float fontHeight; };
    // The cases fit an item height kept between 12 and 24, and a font height of 0.85 times the box
    // height capped at 13. A height of 14 gives 11.9, and a height of 10 gives an item height of
    // 12 and a font height of 8.5.
    const Case cases[] { { 30, 24, 13.0f }, { 21, 21, 13.0f }, { 14, 14, 11.9f }, { 10, 12, 8.5f } };

    for (const auto& c : cases)
    {
        ComboBoxCustom box ("box");
        box.setSize (100, c.height);
        EXPECT_EQ (box.getPopupOptions().getStandardItemHeight(), c.itemHeight) << c.height;
        EXPECT_FLOAT_EQ (box.getLabelFont().getHeight(), c.fontHeight) << c.height;
        EXPECT_FLOAT_EQ (labelOf (box).getFont().getHeight(), c.fontHeight) << c.height;
        // At every height the label covers the whole box.
        EXPECT_EQ (labelOf (box).getBounds(), box.getLocalBounds());
    }
}

TEST (ComboBoxCustom, DrawsItsOutlineOnlyWithoutFocusAndTheEmptyTextAtHalfAlpha)
{
    ComboBoxCustom box ("box");
    box.setSize (100, 20);
    // A transparent background leaves only the outline and any text to show up in the picture.
    box.setColour (ComboBoxCustom::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (ComboBoxCustom::outlineColourId, juce::Colours::red);
    box.setColour (ComboBoxCustom::textColourId, juce::Colours::white);
    box.setJustification (juce::Justification::centred);
    box.addItem ("Stereo", 1);

    // Nothing selected and no empty text: only the outline.
    auto picture = render (box);
    EXPECT_EQ (picture.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (picture.getPixelAt (99, 19), juce::Colours::red);
    EXPECT_EQ (picture.getPixelAt (50, 10).getAlpha(), 0);

    // Skips the one-pixel border where the outline lies and returns the highest alpha inside,
    // which measures how strongly text was drawn.
    const auto brightestInside = [] (const juce::Image& image)
    {
        int alpha = 0;
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = 1; x < image.getWidth() - 1; ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    box.setTextWhenNothingSelected ("none");
    const auto emptyAlpha = brightestInside (render (box));
    // White text at half alpha can reach at most 128; a value above 100 shows that the text was
    // drawn at all.
    EXPECT_GT (emptyAlpha, 100);
    EXPECT_LE (emptyAlpha, 128);

    // A selection is drawn by the label at full strength, and the empty text goes.
    box.setSelectedId (1, juce::dontSendNotification);
    EXPECT_GT (brightestInside (render (box)), 200);

    // Disabled, it keeps the outline.
    box.setEnabled (false);
    EXPECT_EQ (render (box).getPixelAt (0, 10), juce::Colours::red);
}

TEST (ComboBoxCustom, ANewLookAndFeelReplacesTheLabelAndKeepsItsSettings)
{
    ComboBoxCustom box ("box");
    box.setSize (100, 20);
    box.addItem ("Cab 1", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setJustification (juce::Justification::centred);
    box.setTooltip ("Cabinet");
    box.setEditableText (true);
    // With editable text, the box itself does not want keyboard focus.
    EXPECT_FALSE (box.getWantsKeyboardFocus());

    // A SafePointer becomes null when the label is deleted, so the check below can tell the label
    // was replaced and not just restyled.
    juce::Component::SafePointer<juce::Label> before (&labelOf (box));
    juce::LookAndFeel_V3 other;
    box.setLookAndFeel (&other);
    auto& after = labelOf (box);

    EXPECT_EQ (before, nullptr); // the old label is gone
    // Only one child remains: the new label, with no old label left behind.
    EXPECT_EQ (box.getNumChildComponents(), 1);
    EXPECT_EQ (after.getText(), "Cab 1");
    EXPECT_EQ (after.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (after.getTooltip(), "Cabinet");
    EXPECT_TRUE (after.isEditableOnSingleClick());
    EXPECT_FALSE (box.getWantsKeyboardFocus());
    EXPECT_EQ (box.getSelectedId(), 1);

    // A colour change takes the same road: the label follows the box's text colour.
    box.setColour (ComboBoxCustom::textColourId, juce::Colours::green);
    EXPECT_EQ (labelOf (box).findColour (juce::Label::textColourId), juce::Colours::green);
    EXPECT_EQ (labelOf (box).findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);

    // Not editable again: the box takes the keyboard focus.
    box.setEditableText (false);
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    EXPECT_FALSE (labelOf (box).isEditable());
    // Cleared here because other is declared after box and is destroyed first, which would leave
    // box pointing at a deleted look and feel.
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxCustom, AListenerThatDeletesTheBoxStopsTheNotification)
{
    auto box = std::make_unique<ComboBoxCustom> ("box");
    box->addItem ("One", 1);

    struct Deleter : ComboBoxCustom::Listener
    {
        // Holds a reference to the owning unique_ptr, so reset destroys the box from inside the
        // callback.
        std::unique_ptr<ComboBoxCustom>& owner;
        explicit Deleter (std::unique_ptr<ComboBoxCustom>& o) : owner (o) {}
        void comboBoxChanged (ComboBoxCustom*) override { owner.reset(); }
    } deleter { box };
    ChangeCounter later;

    // Listeners are called in reverse order of adding: the deleter comes first.
    box->addListener (&later);
    box->addListener (&deleter);
    box->addListener (nullptr);
    box->setSelectedId (1);
    runMessageLoop();
    // The box is null, so the deleter ran; later was never called, so delivery stopped once the
    // box was gone.
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (later.count, 0);
}
