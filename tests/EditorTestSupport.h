#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Helpers for the editor's headless component tests: synthesised mouse events,
// rendering a component into an image, strips whose frames tell their index,
// and running the message loop for asynchronous notifications.
namespace editortest
{
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position, juce::Point<int> downPosition,
                                    int clicks = 1, bool dragged = false,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition.toFloat(), now,
             clicks, dragged };
}

inline juce::MouseEvent press (juce::Component& target, juce::Point<int> at)
{
    return mouseEvent (target, at, at);
}

inline juce::MouseEvent drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    return mouseEvent (target, to, from, 1, true);
}

inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

// Frame k is filled with red 2k, green 200 and blue 255 - k, so a pixel names its frame.
inline juce::Image numberedStrip (int frames, int width, int frameHeight)
{
    juce::Image strip (juce::Image::ARGB, width, frames * frameHeight, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (juce::Colour ((juce::uint8) (2 * k), (juce::uint8) 200, (juce::uint8) (255 - k)));
        g.fillRect (0, k * frameHeight, width, frameHeight);
    }
    return strip;
}

// The frame a pixel of a numbered strip came from, or -1 when it is not one.
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    if (c.getAlpha() != 255 || c.getGreen() != 200 || c.getRed() % 2 != 0 || c.getRed() / 2 != 255 - c.getBlue())
        return -1;
    return c.getRed() / 2;
}

inline bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The longest a test waits for an event it expects (a timer's tick, a file, a
// window): waits end as the event comes, so only a failing test takes this
// long. It leaves room for the instrumented build on a machine whose every
// core is busy.
constexpr int patienceMs = 60000;

// Runs the message loop until every message posted so far has been handled,
// and those they post in turn, `rounds` deep (a click's command message, the
// modal state it ends, the repaint that follows). A loop run for a fixed time
// can run out of it on a busy machine before it reaches them.
inline void runPostedMessages (int rounds = 3)
{
    auto* messages = juce::MessageManager::getInstance();
    for (int round = 0; round < rounds; ++round)
    {
        auto reached = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
        while (! *reached && juce::Time::getMillisecondCounter() < end)
            messages->runDispatchLoopUntil (1);
    }
}

// Runs the message loop for `milliseconds`, and on until what was posted by
// then has been handled.
inline void runMessageLoop (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    runPostedMessages();
}
}
