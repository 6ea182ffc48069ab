#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A VST3 host that embeds the plug-in's editor as a GTK host such as Ardour
// does, with nothing of JUCE on the host's side: the bundle's module is loaded
// by hand, its component and controller are connected directly, and the view
// is attached to a window the host made on an X connection of its own, inside
// a top-level window of its own. The host's thread runs the plug-in's file
// descriptors and timers through the frame's run loop.
//
// Like GTK's, the host's X error handler counts every error that reaches it: in
// a host that ends on an untrapped error each of them would have ended it.
class X11EmbeddingHost
{
public:
    struct Errors
    {
        int onHostConnection = 0;   // caused by the host's own requests
        int onOtherConnections = 0; // the plug-in's, handed to the host's handler
        juce::String requests;      // of those: "request code x count" for each
    };

    X11EmbeddingHost();
    ~X11EmbeddingHost();

    // Loads the bundle and makes its component and controller; an empty text on success.
    juce::String load (const juce::File& bundle);

    // Makes the host's windows, attaches a new editor view to the inner one and
    // runs the loop until the plug-in's window is on the screen inside it.
    juce::String openEditor (int patienceMs);
    // Destroys the host's windows first, as a host tearing down its window does,
    // moves another window of the host's, runs the loop as a host's idle time
    // would, then detaches the view.
    void destroyWindowThenCloseEditor (int loopMs);

    // Runs the host's loop (the plug-in's descriptors and timers) for this long.
    void runLoop (int ms);

    // A request of the host's own that fails (a query of a window that is gone):
    // the host's handler must still see its own errors.
    void makeAFailingRequest();

    Errors errors() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
