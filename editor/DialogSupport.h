#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The steps that the dialogs and browsers share: handing the modal state over
// between a dialog and its parent, and showing whether a button can be used.
class DialogSupport
{
public:
    // Showing: with `handover`, a modal parent gives up its modal state first;
    // then `dialog` becomes modal (taking the keyboard focus when it is on the screen, no callback, not
    // deleted on dismissal) unless it already is, which also makes it visible.
    static void enterModal (juce::Component& dialog, bool handover);

    // Hiding: `dialog` leaves its modal state; with `handover`, a parent that
    // is no longer modal takes it back. Then `dialog` becomes invisible.
    static void leaveModal (juce::Component& dialog, bool handover);

    // Takes the keyboard focus when `c` can have it (it is on the screen).
    static void giveFocusTo (juce::Component& c);

    // Escape does what a dialog's CANCEL button does (a message box's only
    // button): it clicks `cancel` through the framework's asynchronous click, as
    // Escape in a dialog's text field does, which a disabled button ignores.
    // True when `key` was Escape, which the dialog then keeps from its parents.
    static bool cancelOnEscape (const juce::KeyPress& key, juce::Button& cancel);
    // The same for Escape typed into `field`, which keeps the key to itself.
    static void cancelOnEscape (juce::TextEditor& field, juce::Button& cancel);

    // A usable button is enabled and opaque; an unusable one disabled at half opacity.
    static void setUsable (juce::Button& button, bool usable);

    static constexpr int modalExitCode = 1;
    static constexpr float unusableAlpha = 0.5f;
};
