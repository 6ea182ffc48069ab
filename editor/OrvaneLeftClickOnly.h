#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// A control of the window that answers the left button alone. Right and
// middle clicks, and a press that another button joins, reach neither the
// control nor its listeners: no value changes and no gesture starts. The
// pointer's passing (enter, move, exit) and the wheel are handed on as they come.
// Presses that reach a control through its mouse listeners (a box's label)
// pass here too, since those call the control's own handlers.
template <typename Control>
class OrvaneLeftClickOnly final : public Control
{
public:
    using Control::Control;

    static bool isLeftClick (const juce::MouseEvent& e) noexcept
    {
        return e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu() && ! e.mods.isMiddleButtonDown();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        pressTaken = isLeftClick (e);
        if (pressTaken)
            Control::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (pressTaken)
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (std::exchange (pressTaken, false))
            Control::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (isLeftClick (e))
            Control::mouseDoubleClick (e);
    }

private:
    // The press under way began as a left click and was handed on.
    bool pressTaken = false;
};
