/*
 * Implements the drop-down box: the items live in a vector, a juce::Label child shows the selected
 * text, and a juce::Value holds the selected id. setSelectedId writes the label, lastSelectedId
 * and the Value together. Writes made elsewhere to the Value come back through valueChanged and
 * are applied the same way. Notifications go through an AsyncUpdater, so several changes made
 * before the message loop runs reach listeners as one comboBoxChanged call. Mouse, return and
 * arrow-key input end in showPopup or nudgeSelectedItem, and the menu's answer comes back through
 * onPopupClosed.
 */
#include "editor/ComboBoxCustom.h"

ComboBoxCustom::ComboBoxCustom (const juce::String& name)
    : juce::Component (name)
{
    setRepaintsOnMouseActivity (true);
    // Builds the first label; textLabel is null until this call, so every later use of it relies
    // on this running in the constructor.
    lookAndFeelChanged();
    selectedIdValue.addListener (this);
}

ComboBoxCustom::~ComboBoxCustom()
{
    selectedIdValue.removeListener (this);
    // dismissAllActiveMenus closes every open pop-up, not only this box's. It is only called when
    // this box's own menu is open. The menu's callback holds a SafePointer, so it will not reach
    // the deleted box.
    if (popupActive)
        juce::PopupMenu::dismissAllActiveMenus();
    textLabel.reset();
}

void ComboBoxCustom::addItem (const juce::String& text, int id)
{
    // Duplicate ids are accepted; findItemWithId then resolves to the last one added.
    if (text.isNotEmpty())
        items.push_back ({ text, id, true });
}

juce::String ComboBoxCustom::getItemText (int index) const
{
    return juce::isPositiveAndBelow (index, getNumItems()) ? items[(size_t) index].text : juce::String();
}

int ComboBoxCustom::itemIdAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumItems()) ? items[(size_t) index].id : 0;
}

int ComboBoxCustom::itemIndexOfId (int id) const noexcept
{
    // Scans from the front, so with duplicate ids the first item added is the one found; returns
    // -1 when no item has the id.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return (int) i;
    return -1;
}

const ComboBoxCustom::ItemRecord* ComboBoxCustom::findItemWithId (int id) const noexcept
{
    // Id 0 is reserved for "nothing selected" and never matches an item, even one added with id 0.
    if (id == 0)
        return nullptr;

    // Searching backwards makes the most recently added item win when ids repeat.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

int ComboBoxCustom::getSelectedId() const
{
    if (const auto* item = findItemWithId ((int) selectedIdValue.getValue()))
        if (getLabelText() == item->text)
            return item->id;
    return 0;
}

int ComboBoxCustom::getSelectedItemIndex() const
{
    const auto index = itemIndexOfId ((int) selectedIdValue.getValue());
    return getLabelText() == getItemText (index) ? index : -1;
}

void ComboBoxCustom::setSelectedId (int id, juce::NotificationType notification)
{
    const auto* item = findItemWithId (id);
    const auto text = item != nullptr ? item->text : juce::String();

    // Skipping here stops repeated selections from repainting and from notifying listeners again.
    if (id == lastSelectedId && textLabel->getText() == text)
        return;

    // dontSendNotification keeps labelTextChanged from firing a second, separate notification.
    textLabel->setText (text, juce::dontSendNotification);
    // lastSelectedId is set before the Value is written. When valueChanged reads the stored id
    // back, it finds the two equal and does not select again.
    lastSelectedId = id;
    selectedIdValue = id;
    repaint();
    sendChange (notification);
}

void ComboBoxCustom::setSelectedItemIndex (int index, juce::NotificationType notification)
{
    setSelectedId (itemIdAt (index), notification);
}

bool ComboBoxCustom::selectIfEnabled (int index)
{
    // Disabled items and indices out of range are refused, so a nudge can step past them.
    if (! juce::isPositiveAndBelow (index, getNumItems()) || ! items[(size_t) index].enabled)
        return false;

    setSelectedItemIndex (index, juce::sendNotificationAsync);
    return true;
}

void ComboBoxCustom::nudgeSelectedItem (int delta)
{
    if (delta == 0)
        return;

    // The loop starts one delta past the selection and keeps stepping while the index is in range.
    // With nothing selected (-1) and delta +1 it begins at index 0; with delta -1 it begins at -2
    // and ends at once.
    for (int i = getSelectedItemIndex() + delta; juce::isPositiveAndBelow (i, getNumItems()); i += delta)
        if (selectIfEnabled (i))
            return;
}

juce::String ComboBoxCustom::getLabelText() const
{
    return textLabel->getText();
}

void ComboBoxCustom::setTextWhenNothingSelected (const juce::String& text)
{
    if (emptyText == text)
        return;

    emptyText = text;
    repaint();
}

void ComboBoxCustom::setJustification (juce::Justification justification)
{
    textLabel->setJustificationType (justification);
}

void ComboBoxCustom::setEditableText (bool isEditable)
{
    if (textLabel->isEditableOnSingleClick() == isEditable && textLabel->isEditableOnDoubleClick() == isEditable)
        return;

    textLabel->setEditable (isEditable, isEditable, false);
    setWantsKeyboardFocus (! isEditable);
    resized();
}

void ComboBoxCustom::setTooltip (const juce::String& newTooltip)
{
    SettableTooltipClient::setTooltip (newTooltip);
    textLabel->setTooltip (newTooltip);
}

void ComboBoxCustom::addListener (Listener* listener)
{
    if (listener != nullptr)
        changeListeners.add (listener);
}

void ComboBoxCustom::removeListener (Listener* listener)
{
    changeListeners.remove (listener);
}

void ComboBoxCustom::sendChange (juce::NotificationType notification)
{
    // With dontSendNotification nothing is queued at all, so callers that set the selection from
    // the processor cause no echo.
    if (notification == juce::dontSendNotification)
        return;

    // An async request coalesces with any request already pending. In the sync case,
    // handleUpdateNowIfNeeded runs the pending update at once and cancels the queued one.
    triggerAsyncUpdate();
    if (notification == juce::sendNotificationSync)
        handleUpdateNowIfNeeded();
}

void ComboBoxCustom::handleAsyncUpdate()
{
    // If a listener deletes the box, the checker stops the rest of the list from being called on a
    // dead object.
    juce::Component::BailOutChecker checker (this);
    changeListeners.callChecked (checker, [this] (Listener& l) { l.comboBoxChanged (this); });
}

void ComboBoxCustom::labelTextChanged (juce::Label*)
{
    // Text typed into an editable label notifies listeners without changing the stored id.
    triggerAsyncUpdate();
}

void ComboBoxCustom::valueChanged (juce::Value&)
{
    // Only ids that differ from the last one set here are applied, so the box's own writes to the
    // Value come back as no-ops.
    const int id = selectedIdValue.getValue();
    if (id != lastSelectedId)
        setSelectedId (id, juce::sendNotificationAsync);
}

juce::Font ComboBoxCustom::getLabelFont() const
{
    // Scales with the box and caps at maximumFontHeight. A box 15 high gets 0.85 × 15 = 12.75; a
    // box 18 high would get 15.3 and is capped at 13.
    return juce::Font (juce::jmin (fontHeightPerBoxHeight * (float) getHeight(), maximumFontHeight));
}

void ComboBoxCustom::positionLabel()
{
    textLabel->setBounds (0, 0, getWidth(), getHeight());
    textLabel->setFont (getLabelFont());
}

void ComboBoxCustom::resized()
{
    // Skips a zero-sized box, so the label is only sized and given a font once there is an area to
    // fill.
    if (getWidth() > 0 && getHeight() > 0)
        positionLabel();
}

void ComboBoxCustom::lookAndFeelChanged()
{
    repaint();

    // The label is rebuilt on every look-and-feel, colour or parent change. Its editable state,
    // justification, tooltip and text are carried over from the old one, which is destroyed on
    // assignment together with its listener registrations.
    auto label = std::make_unique<juce::Label>();
    if (textLabel != nullptr)
    {
        label->setEditable (textLabel->isEditableOnSingleClick(), textLabel->isEditableOnDoubleClick(),
                            textLabel->doesLossOfFocusDiscardChanges());
        label->setJustificationType (textLabel->getJustificationType());
        label->setTooltip (textLabel->getTooltip());
        label->setText (textLabel->getText(), juce::dontSendNotification);
    }
    textLabel = std::move (label);

    addAndMakeVisible (*textLabel);
    // An editable label takes the keys itself, so only the non-editable box asks for keyboard
    // focus.
    setWantsKeyboardFocus (! textLabel->isEditable());
    textLabel->addListener (this);
    // Presses on the label reach the box.
    textLabel->addMouseListener (this, false);

    const auto textColour = findColour (textColourId);
    // The label's own backgrounds and outlines are transparent, so paintBox's fill and outline
    // show through.
    textLabel->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    textLabel->setColour (juce::Label::textColourId, textColour);
    textLabel->setColour (juce::TextEditor::textColourId, textColour);
    textLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textLabel->setColour (juce::TextEditor::highlightColourId, findColour (juce::TextEditor::highlightColourId));
    textLabel->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);

    resized();
}

void ComboBoxCustom::colourChanged()
{
    lookAndFeelChanged();
}

void ComboBoxCustom::parentHierarchyChanged()
{
    lookAndFeelChanged();
}

void ComboBoxCustom::enablementChanged()
{
    repaint();
}

void ComboBoxCustom::focusGained (FocusChangeType)
{
    repaint();
}

void ComboBoxCustom::focusLost (FocusChangeType)
{
    repaint();
}

void ComboBoxCustom::paintBox (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (backgroundColourId));
    g.fillRect (0, 0, width, height);

    // While the box is enabled and focused, only the fill is drawn; the outline appears when focus
    // is lost.
    if (isEnabled() && hasKeyboardFocus (false))
        return;

    g.setColour (findColour (outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

void ComboBoxCustom::paint (juce::Graphics& g)
{
    paintBox (g, getWidth(), getHeight());

    // The placeholder is only drawn when there is placeholder text, the label is empty and it is
    // not being edited.
    if (emptyText.isEmpty() || textLabel->getText().isNotEmpty() || textLabel->isBeingEdited())
        return;

    const auto font = textLabel->getFont();
    g.setColour (findColour (textColourId).withMultipliedAlpha (0.5f));
    g.setFont (font);
    // The line limit is the label height over the font height, but at least 1: a label 18 high
    // with a 13-high font allows one line.
    g.drawFittedText (emptyText, textLabel->getBounds().reduced (2, 1), textLabel->getJustificationType(),
                      juce::jmax (1, (int) ((float) textLabel->getHeight() / font.getHeight())));
}

juce::PopupMenu ComboBoxCustom::createPopupMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel.get());

    if (items.empty())
    {
        // The placeholder entry has id 1 but is disabled, so the menu cannot return it as a
        // choice.
        menu.addItem (1, noChoicesText, false, false);
        return menu;
    }

    const auto selectedId = getSelectedId();
    for (const auto& item : items)
        menu.addItem (item.id, item.text, item.enabled, item.id == selectedId);
    return menu;
}

juce::PopupMenu::Options ComboBoxCustom::getPopupOptions() const
{
    // The item height is clamped to 12..24: a box 18 high gives 18-high items, a box 30 high gives
    // 24.
    return juce::PopupMenu::Options()
        .withTargetComponent (const_cast<ComboBoxCustom*> (this))
        .withItemThatMustBeVisible (getSelectedId())
        .withMinimumWidth (getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (juce::jlimit (minimumItemHeight, maximumItemHeight, getHeight()));
}

void ComboBoxCustom::showPopup()
{
    // mouseDown, mouseDrag and mouseUp can each call this during one click; the flag keeps it to a
    // single menu.
    if (popupActive)
        return;

    auto menu = createPopupMenu();
    popupActive = true;
    // The SafePointer lets the callback find out whether the box was deleted while the menu was
    // open.
    menu.showMenuAsync (getPopupOptions(), [safeThis = juce::Component::SafePointer<ComboBoxCustom> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->onPopupClosed (result);
    });
}

void ComboBoxCustom::onPopupClosed (int result)
{
    popupActive = false;
    // A dismissed menu (0) leaves the selection alone; a choice notifies listeners asynchronously.
    if (result != 0)
        setSelectedId (result, juce::sendNotificationAsync);
}

bool ComboBoxCustom::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a bare key code also requires that no modifier is held.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey)
    {
        // Up and left move towards index 0, down and right towards the end; neither wraps.
        nudgeSelectedItem (-1);
        return true;
    }
    if (key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey)
    {
        nudgeSelectedItem (1);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        showPopup();
        return true;
    }
    return false;
}

bool ComboBoxCustom::keyStateChanged (bool isKeyDown)
{
    using juce::KeyPress;
    // Reports arrow keys held down as handled.
    return isKeyDown
        && (KeyPress::isKeyCurrentlyDown (KeyPress::upKey) || KeyPress::isKeyCurrentlyDown (KeyPress::leftKey)
            || KeyPress::isKeyCurrentlyDown (KeyPress::downKey) || KeyPress::isKeyCurrentlyDown (KeyPress::rightKey));
}

void ComboBoxCustom::mouseDown (const juce::MouseEvent& e)
{
    // Drag auto-repeat keeps mouseDrag arriving during a press; 300 ms on press, 50 ms once
    // dragging.
    beginDragAutoRepeat (300);
    // Right-clicks and presses on a disabled box do not count as presses.
    mouseIsDown = isEnabled() && ! e.mods.isPopupMenu();

    // A press on an editable label is left to the label, so the user can edit the text rather than
    // open the menu.
    if (mouseIsDown && (e.eventComponent == this || ! textLabel->isEditable()))
        showPopup();
}

void ComboBoxCustom::mouseDrag (const juce::MouseEvent& e)
{
    beginDragAutoRepeat (50);

    if (mouseIsDown && e.mouseWasDraggedSinceMouseDown())
        showPopup();
}

void ComboBoxCustom::mouseUp (const juce::MouseEvent& e)
{
    if (! mouseIsDown)
        return;

    mouseIsDown = false;
    repaint();

    // Released over the box (or over its label, which covers it).
    const auto relative = e.getEventRelativeTo (this);
    if (getLocalBounds().contains (relative.getPosition()) && (e.eventComponent == this || ! textLabel->isEditable()))
        showPopup();
}

void ComboBoxCustom::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel input is passed to the base class (and on to the parent) while the menu is open, when
    // wheel stepping is off, when the event came through the label, or when there is no vertical
    // movement.
    if (popupActive || ! wheelEnabled || e.eventComponent != this || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // Wheel motion builds up and moves the selection by whole units of the accumulator. From 0, a
    // deltaY of 0.3 adds 1.5: before is 0 and after is 1, giving one step towards index 0.
    const auto before = (int) wheelAccumulator;
    wheelAccumulator += 5.0f * wheel.deltaY;
    const auto steps = before - (int) wheelAccumulator;
    if (steps != 0)
        nudgeSelectedItem (steps);
}
