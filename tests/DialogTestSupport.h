#pragma once

#include "tests/EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Helpers of the dialog and browser tests, which run headless: components are
// not on the desktop, and asynchronous clicks and timers are delivered by
// running the message loop.
namespace dialogtest
{
// The descendant of `parent` whose component name is `name`, nearest to
// `parent` first: a dialog's own children may share names with the window's.
inline juce::Component* findChild (juce::Component& parent, const juce::String& name)
{
    std::vector<juce::Component*> level { &parent };
    while (! level.empty())
    {
        std::vector<juce::Component*> next;
        for (auto* c : level)
            for (auto* child : c->getChildren())
            {
                if (child->getName() == name)
                    return child;
                next.push_back (child);
            }
        level = std::move (next);
    }
    return nullptr;
}

template <typename Type>
Type& child (juce::Component& parent, const juce::String& name)
{
    auto* found = dynamic_cast<Type*> (findChild (parent, name));
    if (found == nullptr)
        throw std::runtime_error (("no child " + name).toStdString());
    return *found;
}

inline juce::Button& button (juce::Component& parent, const juce::String& name)
{
    return child<juce::Button> (parent, name);
}

using editortest::patienceMs;

// Runs the message loop until `done` holds or `timeoutMs` has passed; returns `done`.
inline bool runUntil (const std::function<bool()>& done, int timeoutMs = patienceMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

inline void runFor (int ms)
{
    editortest::runMessageLoop (ms);
}

// Runs the message loop until a timer of `intervalMs` started now has ticked.
// By then every timer already running at that interval has ticked since, even
// on a machine too busy to keep their times: the framework calls due timers in
// the order they fell due. Says whether the tick came.
inline bool runOneTick (int intervalMs)
{
    struct Probe : juce::Timer
    {
        bool ticked = false;
        void timerCallback() override
        {
            ticked = true;
            stopTimer();
        }
    } probe;
    probe.startTimer (intervalMs + 1);
    return runUntil ([&] { return probe.ticked; });
}

// Clicks through the framework's asynchronous path, as Return and Escape do.
inline void click (juce::Button& b)
{
    b.triggerClick();
    runFor (20);
}

inline int modalCount()
{
    return juce::Component::getNumCurrentlyModalComponents();
}

// Every test starts and ends with nothing modal.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override { clearModalStack(); }
    void TearDown() override { clearModalStack(); }

    static void clearModalStack()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        runFor (10);
    }
};

// A test suite of whole windows. Each window decodes the microphone strips its
// pads show, and lets them go when it closes.
using WindowTest = DialogTest;

// True when every pixel of `area` in `a` equals the same pixel of `b`.
inline bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}
}
