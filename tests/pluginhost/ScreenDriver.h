#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

// Drives the X display as a user would: finds top-level windows by name,
// reads what is on the screen, moves the pointer, clicks, drags and presses
// keys through the XTest extension, so events arrive through the server like
// real ones.
class ScreenDriver
{
public:
    ScreenDriver();
    ~ScreenDriver();

    bool isOpen() const noexcept { return display != nullptr; }

    // The screen rectangle of the first window whose name is `name`, or empty.
    juce::Rectangle<int> findWindow (const juce::String& name) const;
    // Asks that window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW); false when there is no such window.
    bool askToClose (const juce::String& name);

    // What the screen shows in `area` (screen coordinates).
    juce::Image grab (juce::Rectangle<int> area) const;
    juce::Rectangle<int> screenBounds() const;

    // X's pointer buttons.
    static constexpr int leftButton = 1;
    static constexpr int middleButton = 2;
    static constexpr int rightButton = 3;

    void click (juce::Point<int> at, int xButton = leftButton);
    void drag (juce::Point<int> from, juce::Point<int> to, int xButton = leftButton);
    void moveTo (juce::Point<int> at);
    // Key presses for lower-case letters, digits and dots, one after the other.
    void type (const juce::String& text);

private:
    unsigned long findWindowId (const juce::String& name) const;
    void button (int xButton, bool down);
    void flush();

    struct _XDisplay* display = nullptr;
};
