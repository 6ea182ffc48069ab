#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The one style of every pop-up menu of the window: the framework's dark
// scheme. Each holder of a menu keeps the shared instance alive with a
// juce::SharedResourcePointer and gives it to its menus; sub-menus take it
// from the menu above them.
//
// A menu window leaving the screen repaints whatever it covered in the
// framework's windows beneath it. On X11 the server's expose event for the
// uncovered area can be read into Xlib's queue by another request's round trip
// while the menu closes; JUCE's loop waits on the connection, so that event
// would only be handled once some later event arrives, and the closed menu
// would stay painted on the window until then.
class OrvaneMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvaneMenuLookAndFeel() = default;
    // Menus still open fall back to the framework's default style, which is the same.
    ~OrvaneMenuLookAndFeel() override;

    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    // Repaints, in every window on the desktop other than `covering`, the part
    // that `screenArea` covers.
    static void repaintBeneath (const juce::Component& covering, juce::Rectangle<int> screenArea);

private:
    class Watcher;
    friend class Watcher;
    void forget (const Watcher* watcher);

    std::vector<Watcher*> watchers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneMenuLookAndFeel)
};
