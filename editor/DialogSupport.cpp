#include "editor/DialogSupport.h"

namespace
{
// The keyboard focus can only go to a component on the screen: one that will be
// showing once it is made visible.
bool canTakeFocus (const juce::Component& c)
{
    const auto* parent = c.getParentComponent();
    return c.isOnDesktop() || (parent != nullptr && parent->isShowing());
}
}

// A component counts as modal anywhere on the framework's stack, not only at its
// front, so that a component is never entered twice and a parent with a modal
// child above it still hands its state over.
void DialogSupport::enterModal (juce::Component& dialog, bool handover)
{
    if (auto* parent = dialog.getParentComponent(); handover && parent != nullptr && parent->isCurrentlyModal (false))
        parent->exitModalState (modalExitCode);

    if (! dialog.isCurrentlyModal (false))
        dialog.enterModalState (canTakeFocus (dialog), nullptr, false);
}

void DialogSupport::leaveModal (juce::Component& dialog, bool handover)
{
    dialog.exitModalState (modalExitCode);

    if (auto* parent = dialog.getParentComponent(); handover && parent != nullptr && ! parent->isCurrentlyModal (false))
        parent->enterModalState (canTakeFocus (*parent), nullptr, false);

    dialog.setVisible (false);
}

void DialogSupport::setUsable (juce::Button& button, bool usable)
{
    button.setAlpha (usable ? 1.0f : unusableAlpha);
    button.setEnabled (usable);
}

void DialogSupport::giveFocusTo (juce::Component& c)
{
    if (canTakeFocus (c))
        c.grabKeyboardFocus();
}

bool DialogSupport::cancelOnEscape (const juce::KeyPress& key, juce::Button& cancel)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    cancel.triggerClick();
    return true;
}

void DialogSupport::cancelOnEscape (juce::TextEditor& field, juce::Button& cancel)
{
    field.onEscapeKey = [button = juce::Component::SafePointer<juce::Button> (&cancel)]
    {
        if (button != nullptr)
            button->triggerClick();
    };
}
