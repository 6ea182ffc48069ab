#pragma once

#include "editor/OrvaneMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's drop-down selector. A label covering the whole box shows the
// selected item's text; a click (or return) opens a pop-up menu of the items,
// and the arrow keys step through them without wrapping. The box draws only a
// background fill and, while it has no keyboard focus, a one-pixel outline, so
// the artwork behind it shows through. Listeners hear of every selection
// change on the message thread, after the call that made it has returned.
class ComboBoxCustom : public juce::Component,
                       public juce::SettableTooltipClient,
                       private juce::Label::Listener,
                       private juce::Value::Listener,
                       private juce::AsyncUpdater
{
public:
    // The framework combo box's ids, so a look and feel's colours for it apply here too.
    enum ColourIds
    {
        textColourId = juce::ComboBox::textColourId,
        backgroundColourId = juce::ComboBox::backgroundColourId,
        outlineColourId = juce::ComboBox::outlineColourId,
        buttonColourId = juce::ComboBox::buttonColourId
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxChanged (ComboBoxCustom* box) = 0;
    };

    static constexpr int minimumItemHeight = 12;
    static constexpr int maximumItemHeight = 24;
    static constexpr float maximumFontHeight = 13.0f;
    static constexpr float fontHeightPerBoxHeight = 0.85f;

    explicit ComboBoxCustom (const juce::String& name = {});
    ~ComboBoxCustom() override;

    // Items, counted by index in the order they were added. An empty text is ignored.
    void addItem (const juce::String& text, int id);
    int getNumItems() const noexcept { return (int) items.size(); }
    juce::String getItemText (int index) const;
    int itemIdAt (int index) const noexcept;
    int itemIndexOfId (int id) const noexcept;

    // The selection is what the label shows: when its text is not the text of
    // the item with the stored id, nothing counts as selected.
    int getSelectedId() const;
    int getSelectedItemIndex() const;
    // Does nothing, and notifies no one, when the id and the label's text are
    // already those of the item. Id 0 (or an unknown id) selects nothing.
    void setSelectedId (int id, juce::NotificationType notification = juce::sendNotificationAsync);
    // An index out of range selects nothing.
    void setSelectedItemIndex (int index, juce::NotificationType notification = juce::sendNotificationAsync);
    bool selectIfEnabled (int index);
    // Steps from the selection (index -1 when there is none) by delta to the
    // first enabled item; stops at either end.
    void nudgeSelectedItem (int delta);
    juce::Value& getSelectedIdAsValue() noexcept { return selectedIdValue; }

    juce::String getLabelText() const;
    void setTextWhenNothingSelected (const juce::String& text);
    juce::String getTextWhenNothingSelected() const { return emptyText; }
    void setJustification (juce::Justification justification);
    void setEditableText (bool isEditable);
    void setTooltip (const juce::String& newTooltip) override;
    // Mouse-wheel stepping, off unless switched on.
    void setScrollWheelEnabled (bool enabled) noexcept { wheelEnabled = enabled; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Height of the label's text: 0.85 of the box, at most 13.
    juce::Font getLabelFont() const;
    // The menu showPopup opens: every item, ticked when selected, or a single
    // disabled "(no choices)" entry when there are none.
    juce::PopupMenu createPopupMenu() const;
    // Attached to the box, at least as wide as it, one column, items as high
    // as the box within 12..24, the selected item kept in view.
    juce::PopupMenu::Options getPopupOptions() const;
    bool isPopupActive() const noexcept { return popupActive; }

    virtual void showPopup();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

protected:
    // The menu's answer: 0 when it was dismissed, else the chosen id.
    void onPopupClosed (int result);

private:
    struct ItemRecord
    {
        juce::String text;
        int id = 0;
        bool enabled = true;
    };

    const ItemRecord* findItemWithId (int id) const noexcept;
    void sendChange (juce::NotificationType notification);
    void paintBox (juce::Graphics& g, int width, int height);
    void positionLabel();

    void labelTextChanged (juce::Label*) override;
    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;

    std::vector<ItemRecord> items;
    juce::Value selectedIdValue;
    int lastSelectedId = 0;
    bool mouseIsDown = false;
    bool popupActive = false;
    bool wheelEnabled = false;
    float wheelAccumulator = 0.0f;
    std::unique_ptr<juce::Label> textLabel;
    juce::String emptyText;
    juce::String noChoicesText { "(no choices)" };
    juce::ListenerList<Listener> changeListeners;
    juce::SharedResourcePointer<OrvaneMenuLookAndFeel> menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxCustom)
};
