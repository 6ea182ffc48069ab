/*
 * Gives each pop-up menu window a watcher that repaints the desktop windows beneath it when the
 * menu hides or is deleted. If the style dies first, it hands those windows back to the default
 * look and feel. The style keeps raw pointers to the live watchers. Each watcher owns itself: it
 * removes itself from that list and deletes itself together with its window.
 */
#include "editor/OrvaneMenuLookAndFeel.h"

#include <algorithm>

// Follows one menu window from its preparation to its deletion and deletes
// itself with it.
class OrvaneMenuLookAndFeel::Watcher : private juce::ComponentListener
{
public:
    Watcher (OrvaneMenuLookAndFeel& styleToUse, juce::Component& windowToWatch)
        : style (&styleToUse), window (&windowToWatch)
    {
        window->addComponentListener (this);
    }

    ~Watcher() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
    }

    // The style is going: the window is handed to the framework's default.
    void release()
    {
        style = nullptr;
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
    }

private:
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible())
            repaintUncovered (c);
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        // A window deleted while still visible sends no hide first, so the area it covered is
        // repainted here.
        if (c.isVisible())
            repaintUncovered (c);
        c.removeComponentListener (this);
        // Cleared before `delete this`, so the destructor does not touch the dying window again.
        window = nullptr;
        if (style != nullptr)
            style->forget (this);
        // Must come last; nothing may use the watcher after it.
        delete this;
    }

    static void repaintUncovered (juce::Component& c)
    {
        if (c.isOnDesktop())
            OrvaneMenuLookAndFeel::repaintBeneath (c, c.getScreenBounds());
    }

    OrvaneMenuLookAndFeel* style;
    juce::Component* window;
};

OrvaneMenuLookAndFeel::~OrvaneMenuLookAndFeel()
{
    // Each watcher outlives the style, so clearing its style pointer keeps it from calling forget
    // on a destroyed object later.
    for (auto* watcher : watchers)
        watcher->release();
}

void OrvaneMenuLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    // Not owned by the vector: the watcher deletes itself with the window.
    watchers.push_back (new Watcher (*this, menuWindow));
}

void OrvaneMenuLookAndFeel::forget (const Watcher* watcher)
{
    watchers.erase (std::remove (watchers.begin(), watchers.end(), watcher), watchers.end());
}

void OrvaneMenuLookAndFeel::repaintBeneath (const juce::Component& covering, juce::Rectangle<int> screenArea)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == &covering)
            continue;
        // The screen area is turned into each window's local coordinates and clipped to its
        // bounds, so only windows it overlaps repaint, and only that part.
        if (const auto area = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds()); ! area.isEmpty())
            window->repaint (area);
    }
}
