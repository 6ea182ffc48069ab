/*
 * Opens the default X display and keeps it only when the XTest extension is there, then uses that
 * one connection both to read the screen and to fake input. Window lookups walk the window tree
 * depth-first from the root, matching each window's WM name and viewable state. While they query,
 * a silent error handler is installed so a window that vanishes mid-walk only fails its own query.
 * Each input method sends an XTest event, flushes and syncs, then sleeps briefly so the target
 * program handles it before the next one; click and drag are built from moveTo and button.
 */
#include "tests/pluginhost/ScreenDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Blocks the calling thread; each faked event is followed by one of these so the receiving program
// has time to react.
void pause (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// Visits `window` before its children and stops the whole walk as soon as `visit` returns true,
// passing that true back up. A window whose children can't be listed counts as not found.
bool forEachWindow (Display* display, Window window, const std::function<bool (Window)>& visit)
{
    if (visit (window))
        return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
        found = forEachWindow (display, children[i], visit);
    // XQueryTree allocates the child list for the caller to free; it may be null when there are no
    // children.
    if (children != nullptr)
        XFree (children);
    return found;
}

// A window can go between listing it and asking about it (a starting program
// makes and drops windows of its own); Xlib's default handler would end the
// check for that. Such a query just fails.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
}

ScreenDriver::ScreenDriver()
{
    // A null name makes Xlib use the DISPLAY environment variable; without XTest the connection is
    // dropped, so isOpen() is false.
    display = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display != nullptr && ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }
}

ScreenDriver::~ScreenDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

juce::Rectangle<int> ScreenDriver::screenBounds() const
{
    // Always anchored at 0,0 and sized to the default screen.
    const auto screen = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

unsigned long ScreenDriver::findWindowId (const juce::String& name) const
{
    Window found = 0;
    // Syncing before swapping handlers sends errors from earlier requests to the previous handler;
    // the sync after delivers this search's errors to ignoreXError before it is removed.
    XSync (display, False);
    const auto previousHandler = XSetErrorHandler (ignoreXError);
    forEachWindow (display, DefaultRootWindow (display), [&] (Window w)
    {
        // The title's bytes as they are: the framework stores it as UTF-8.
        XTextProperty title {};
        // Unnamed windows are skipped; nitems is used as the title's byte length.
        if (XGetWMName (display, w, &title) == 0 || title.value == nullptr)
            return false;
        const bool matches = name == juce::String::fromUTF8 ((const char*) title.value, (int) title.nitems);
        XFree (title.value);
        XWindowAttributes attributes {};
        // A matching window that isn't viewable is passed over, so the first viewable match in
        // depth-first order wins.
        if (! matches || XGetWindowAttributes (display, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        found = w;
        return true;
    });
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    return found;
}

juce::Rectangle<int> ScreenDriver::findWindow (const juce::String& name) const
{
    const auto window = (Window) findWindowId (name);
    if (window == 0)
        return {};
    juce::Rectangle<int> result;
    const auto previousHandler = XSetErrorHandler (ignoreXError);
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give the size; translating the window's 0,0 into root coordinates gives its
    // position on screen. If either call fails, the result stays empty.
    if (XGetWindowAttributes (display, window, &attributes) != 0
        && XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        result = { x, y, attributes.width, attributes.height };
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    return result;
}

bool ScreenDriver::askToClose (const juce::String& name)
{
    const auto window = (Window) findWindowId (name);
    if (window == 0)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A WM_PROTOCOLS client message whose first long is the WM_DELETE_WINDOW atom and whose second
    // is the timestamp. With no event mask it goes only to the window's owner, and the result only
    // says whether the send succeeded, not whether the window closed.
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    flush();
    return sent;
}

juce::Image ScreenDriver::grab (juce::Rectangle<int> area) const
{
    // Clamped to the screen before capturing; the image is at least 1x1, so an empty area or a
    // failed capture still returns a valid black image.
    area = area.getIntersection (screenBounds());
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                         (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (x == nullptr)
        return image;
    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto pixel = XGetPixel (x, px, py);
            // Red, green and blue come from bits 16–23, 8–15 and 0–7: pixel 0x336699 gives red
            // 0x33, green 0x66, blue 0x99.
            image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                    (juce::uint8) (pixel & 0xff)));
        }
    XDestroyImage (x);
    return image;
}

void ScreenDriver::flush()
{
    // XSync after XFlush waits until the server has processed every sent request.
    XFlush (display);
    XSync (display, False);
}

void ScreenDriver::moveTo (juce::Point<int> at)
{
    // Screen -1 means the pointer's current screen.
    XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
    flush();
    pause (30);
}

void ScreenDriver::button (int xButton, bool down)
{
    XTestFakeButtonEvent (display, (unsigned) xButton, down ? True : False, CurrentTime);
    flush();
    // 60 ms after each press or release.
    pause (60);
}

void ScreenDriver::click (juce::Point<int> at, int xButton)
{
    moveTo (at);
    button (xButton, true);
    button (xButton, false);
}

void ScreenDriver::drag (juce::Point<int> from, juce::Point<int> to, int xButton)
{
    moveTo (from);
    button (xButton, true);
    // Ten intermediate moves. From (0,0) to (100,50), i=1 gives (10,5) and i=10 lands exactly on
    // (100,50); each move pauses 30 ms.
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);
    button (xButton, false);
}

void ScreenDriver::type (const juce::String& text)
{
    for (const auto character : text)
    {
        // The character itself is used as the keysym name, which works for letters and digits; '.'
        // needs the name "period". No modifier keys are pressed, and characters without a keycode
        // are skipped.
        const char name[] { (char) character, 0 };
        const auto symbol = character == '.' ? XStringToKeysym ("period") : XStringToKeysym (name);
        const auto code = XKeysymToKeycode (display, symbol);
        if (code == 0)
            continue;
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        flush();
        pause (30);
    }
}
