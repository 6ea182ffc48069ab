/*
 * Hosts a VST3 plug-in's editor on a bare Xlib connection. load() opens the bundle's shared
 * object, makes the audio component and its controller from the factory and joins their connection
 * points. openEditor() builds a top-level window with an inner child, attaches the view to that
 * child and turns the Frame's loop until a window of the plug-in's is viewable inside it. The
 * Frame is both the view's IPlugFrame and its Linux run loop: on the calling thread it polls the
 * host's X connection and the plug-in's descriptors and fires due timers. A process-wide Xlib
 * error handler counts errors on the host's display apart from those on any other connection,
 * which it also tallies by request code.
 */
#include "tests/pluginhost/X11EmbeddingHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Defined only around this one include, so the macro reaches JUCE's VST3 header and nothing after
// it.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
using namespace Steinberg;

// What the host's X error handler has seen; Xlib has one handler for the process.
std::atomic<::Display*> hostDisplay { nullptr };
// Errors whose Display is the one the host opened.
std::atomic<int> errorsOnHost { 0 };
// Errors from any other Display that fell through to this handler; these counters are never reset,
// so they add up over every host made in the process.
std::atomic<int> errorsOnOthers { 0 };
// Indexed by XErrorEvent::request_code, an unsigned char, so 256 slots cover every value.
std::array<std::atomic<int>, 256> othersByRequestCode {};

// Returning, rather than exiting as Xlib's default handler does, lets the process keep running so
// every error is counted.
int hostErrorHandler (::Display* display, XErrorEvent* event)
{
    if (display == hostDisplay.load())
    {
        ++errorsOnHost;
    }
    else
    {
        ++errorsOnOthers;
        ++othersByRequestCode[event->request_code];
    }
    return 0;
}

// TUID is a 16-byte array, so the ids are compared byte for byte.
bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

using Clock = std::chrono::steady_clock;

// The host's objects live as long as the host: their counts are kept only so
// the plug-in's calls balance.
template <typename Interface>
class HostObject : public Interface
{
public:
    // Answers only for Interface itself and FUnknown, adding a reference on success for the
    // caller's later release().
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, Interface::iid) || sameIid (iid, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The count only moves up and down; nothing deletes the object when it reaches zero, since it
    // is a member of Impl.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

private:
    std::atomic<uint32> refs { 1 };
};

class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Saffrel embedding host";
        // The bound i <= strlen also copies the terminating null, widening each char to TChar; the
        // text must stay under the 128 characters of String128.
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // Always refuses, so the plug-in can get no host-made objects through this call.
        return kNotImplemented;
    }
};

class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    // Accepts and drops every edit and restart request; the test needs no parameter state.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

// The view's frame, and the run loop through which the plug-in asks the host's
// thread to watch its file descriptors and run its timers.
class Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    explicit Frame (::Display* d) : display (d) {}

    // One refs counter serves both interfaces, and each answer returns the pointer of the matching
    // base class.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, IPlugFrame::iid) || sameIid (iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (sameIid (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* rect) override
    {
        if (view == nullptr || rect == nullptr)
            return kInvalidArgument;
        // The host's window is left alone once it has been destroyed (window is then 0); sizes are
        // clamped to 1 because X refuses a zero width or height.
        if (window != 0)
            XResizeWindow (display, window, (unsigned) std::max (1, rect->getWidth()), (unsigned) std::max (1, rect->getHeight()));
        return view->onSize (rect);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // Each registration holds its own reference until it is unregistered, so a handler
        // registered for two descriptors is held twice.
        handler->addRef();
        watched.push_back ({ handler, fd });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        forget (watched, handler);
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handler->addRef();
        // An interval of 0 ms becomes 1 ms, and the first call is due one interval from now.
        const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, ms));
        timers.push_back ({ handler, interval, Clock::now() + interval });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        forget (timers, handler);
        return kResultTrue;
    }

    // One turn of the host's loop: the plug-in's descriptors and timers, and
    // the host's own X events, which it reads and drops.
    void turn (int waitMs)
    {
        std::vector<pollfd> fds;
        // Slot 0 is the host's X connection, so X traffic also wakes the poll.
        fds.push_back ({ ConnectionNumber (display), POLLIN, 0 });
        for (const auto& w : watched)
            fds.push_back ({ w.fd, POLLIN, 0 });
        // poll's result is ignored: a timeout or an error still falls through to draining X and
        // checking timers.
        poll (fds.data(), (nfds_t) fds.size(), waitMs);

        // The host draws nothing, so its events are read only to keep the queue empty.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
        // Starts at 1 to skip the X connection.
        for (size_t i = 1; i < fds.size(); ++i)
        {
            // A hung-up or failed descriptor also counts as ready, so its handler can learn of it.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // A callback may unregister handlers: call only those still watching.
            const auto still = std::find_if (watched.begin(), watched.end(),
                                             [&] (const Watch& w) { return w.fd == fds[i].fd; });
            if (still != watched.end())
                still->handler->onFDIsSet (fds[i].fd);
        }
        const auto now = Clock::now();
        // Indexes are used instead of iterators, and size() is read again each pass, so a timer
        // registered from onTimer is appended without breaking the loop.
        for (size_t i = 0; i < timers.size(); ++i)
        {
            if (timers[i].due > now)
                continue;
            // The next time is counted from now, not from the old due time, so a late timer fires
            // once and does not catch up: a 10 ms timer checked at 25 ms is next due at 35 ms.
            timers[i].due = now + timers[i].interval;
            timers[i].handler->onTimer();
        }
    }

    ::Display* display;
    ::Window window = 0;

private:
    // Drops every registration of the handler, and the reference each held.
    template <typename Registrations, typename Handler>
    static void forget (Registrations& registrations, Handler* handler)
    {
        // Releases before erasing, so each entry's reference is given back exactly once.
        for (auto& r : registrations)
            if (r.handler == handler)
                r.handler->release();
        registrations.erase (std::remove_if (registrations.begin(), registrations.end(),
                                             [handler] (const auto& r) { return r.handler == handler; }),
                             registrations.end());
    }

    struct Watch
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        // When the timer next fires.
        Clock::time_point due;
    };
    std::vector<Watch> watched;
    std::vector<Timer> timers;
    std::atomic<uint32> refs { 1 };
};
} // namespace

struct X11EmbeddingHost::Impl
{
    ::Display* display = nullptr;
    // Restored in the destructor so that Xlib's handler is as it was found.
    XErrorHandler previousHandler = nullptr;
    void* module = nullptr;
    // Each plug-in pointer below holds one reference, which the destructor releases.
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    ::Window topLevel = 0;
    ::Window goneWindow = 0;
    ::Window otherWindow = 0;
    int otherMoves = 0;
    // Members, so the host objects outlive the plug-in objects, which the destructor body releases
    // first.
    HostApplication application;
    ComponentHandler handler;
    std::unique_ptr<Frame> frame;

    // Whether the window the plug-in made is shown inside the host's window.
    bool pluginWindowShown() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // The plug-in's window is a child of frame->window; IsViewable also needs every ancestor
        // to be mapped, so this checks the whole chain up to the top-level window.
        if (frame->window == 0 || XQueryTree (display, frame->window, &root, &parent, &children, &count) == 0)
            return false;
        bool shown = false;
        for (unsigned i = 0; i < count && ! shown; ++i)
        {
            XWindowAttributes attributes;
            shown = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        }
        if (children != nullptr)
            XFree (children);
        return shown;
    }
};

X11EmbeddingHost::X11EmbeddingHost() : impl (std::make_unique<Impl>())
{
    impl->display = XOpenDisplay (nullptr);
    // Without a display, the objects stay empty and load() reports it.
    if (impl->display == nullptr)
        return;
    // Stored before the handler is installed, so errors caused by the host's first requests count
    // as its own.
    hostDisplay = impl->display;
    impl->previousHandler = XSetErrorHandler (hostErrorHandler);
    impl->frame = std::make_unique<Frame> (impl->display);
    // A second top-level window of the host's, which destroyWindowThenCloseEditor moves.
    impl->otherWindow = XCreateSimpleWindow (impl->display, DefaultRootWindow (impl->display), 800, 40, 100, 100, 0, 0, 0);
    XStoreName (impl->display, impl->otherWindow, "Saffrel embedding host, another window");
    XMapWindow (impl->display, impl->otherWindow);
    // XSync waits until the server has handled every request so far, so any error they cause
    // reaches the handler now.
    XSync (impl->display, False);
}

X11EmbeddingHost::~X11EmbeddingHost()
{
    if (impl->view != nullptr)
        destroyWindowThenCloseEditor (0);
    // Undoes both directions joined in load().
    if (impl->componentPoint != nullptr && impl->controllerPoint != nullptr)
    {
        impl->componentPoint->disconnect (impl->controllerPoint);
        impl->controllerPoint->disconnect (impl->componentPoint);
    }
    for (auto* point : { impl->componentPoint, impl->controllerPoint })
        if (point != nullptr)
            point->release();
    if (impl->controller != nullptr)
    {
        // The handler is cleared before terminate(), so the controller drops its pointer to the
        // host's object.
        impl->controller->setComponentHandler (nullptr);
        impl->controller->terminate();
        impl->controller->release();
    }
    if (impl->component != nullptr)
    {
        impl->component->terminate();
        impl->component->release();
    }
    if (impl->factory != nullptr)
        impl->factory->release();
    if (impl->module != nullptr)
        if (auto exitModule = (bool (*)()) dlsym (impl->module, "ModuleExit"))
            exitModule();
    // The module stays loaded, as the other checks keep it, so that the
    // libraries it loaded are not unloaded with their memory still held.
    if (impl->display != nullptr)
    {
        // The sync comes before the old handler is restored, so errors from destroying the window
        // still reach this handler.
        XDestroyWindow (impl->display, impl->otherWindow);
        XSync (impl->display, False);
        XSetErrorHandler (impl->previousHandler);
        hostDisplay = nullptr;
        XCloseDisplay (impl->display);
    }
}

juce::String X11EmbeddingHost::load (const juce::File& bundle)
{
    if (impl->display == nullptr)
        return "no X display";
    // For example Foo.vst3 opens Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW resolves every symbol now, so a missing one fails here; RTLD_LOCAL keeps the
    // module's symbols out of the global namespace.
    impl->module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (impl->module == nullptr)
        return "dlopen: " + juce::String (dlerror());
    // ModuleEntry is optional, but if it is exported it must succeed; on each early return below,
    // whatever was made stays in impl for the destructor.
    if (auto enter = (bool (*) (void*)) dlsym (impl->module, "ModuleEntry"))
        if (! enter (impl->module))
            return "ModuleEntry failed";
    auto getFactory = (IPluginFactory* (*)()) dlsym (impl->module, "GetPluginFactory");
    if (getFactory == nullptr || (impl->factory = getFactory()) == nullptr)
        return "no plug-in factory";

    TUID componentId {};
    bool found = false;
    // Takes the first class whose category is the audio module class.
    for (int32 i = 0; i < impl->factory->countClasses() && ! found; ++i)
    {
        PClassInfo info;
        if (impl->factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentId, info.cid, sizeof (TUID));
            found = true;
        }
    }
    if (! found)
        return "no audio module class in the factory";
    if (impl->factory->createInstance (componentId, Vst::IComponent::iid, (void**) &impl->component) != kResultOk || impl->component == nullptr)
        return "the component was not made";
    if (impl->component->initialize (&impl->application) != kResultOk)
        return "the component did not initialise";

    TUID controllerId {};
    if (impl->component->getControllerClassId (controllerId) != kResultOk)
        return "the component names no controller";
    if (impl->factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &impl->controller) != kResultOk || impl->controller == nullptr)
        return "the controller was not made";
    if (impl->controller->initialize (&impl->application) != kResultOk)
        return "the controller did not initialise";
    impl->controller->setComponentHandler (&impl->handler);

    // The results are not checked; the null test below catches a missing interface.
    impl->component->queryInterface (Vst::IConnectionPoint::iid, (void**) &impl->componentPoint);
    impl->controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &impl->controllerPoint);
    if (impl->componentPoint == nullptr || impl->controllerPoint == nullptr)
        return "no connection points";
    // Both sides are joined so that messages can pass either way.
    impl->componentPoint->connect (impl->controllerPoint);
    impl->controllerPoint->connect (impl->componentPoint);
    return {};
}

juce::String X11EmbeddingHost::openEditor (int patienceMs)
{
    if (impl->controller == nullptr)
        return "nothing loaded";
    auto* d = impl->display;
    const auto root = DefaultRootWindow (d);
    // The inner window, 650 x 500 at the origin, is the parent handed to the plug-in.
    impl->topLevel = XCreateSimpleWindow (d, root, 40, 40, 700, 560, 0, 0, 0);
    XStoreName (d, impl->topLevel, "Saffrel embedding host");
    impl->frame->window = XCreateSimpleWindow (d, impl->topLevel, 0, 0, 650, 500, 0, 0, 0);
    XMapWindow (d, impl->frame->window);
    // The child is mapped first so that it shows together with the top-level window.
    XMapWindow (d, impl->topLevel);
    // Synced so that the windows exist on the server before their id goes to the plug-in, which
    // uses its own connection.
    XSync (d, False);

    impl->view = impl->controller->createView (Vst::ViewType::kEditor);
    if (impl->view == nullptr)
        return "the controller made no editor view";
    impl->view->setFrame (impl->frame.get());
    ViewRect size;
    // The inner window is sized to the view before attach, so the plug-in starts at its own size.
    if (impl->view->getSize (&size) == kResultOk)
        XResizeWindow (d, impl->frame->window, (unsigned) std::max (1, size.getWidth()), (unsigned) std::max (1, size.getHeight()));
    if (impl->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return "the view takes no X11 window";
    if (impl->view->attached ((void*) (uintptr_t) impl->frame->window, kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return "attached() failed";

    const auto deadline = Clock::now() + std::chrono::milliseconds (patienceMs);
    while (! impl->pluginWindowShown())
    {
        if (Clock::now() > deadline)
            return "the plug-in's window did not show inside the host's within " + juce::String (patienceMs / 1000) + " s";
        impl->frame->turn (10);
    }
    return {};
}

void X11EmbeddingHost::destroyWindowThenCloseEditor (int loopMs)
{
    if (impl->view == nullptr)
        return;
    // Destroying the top-level window also destroys its inner child and the plug-in's window
    // inside it, while the view is still attached.
    XDestroyWindow (impl->display, impl->topLevel);
    // Another of the host's windows moves meanwhile, as windows do while one
    // closes: the plug-in hears of every top-level window that is configured.
    XMoveWindow (impl->display, impl->otherWindow, 800 + 10 * (++impl->otherMoves % 2), 40);
    XSync (impl->display, False);
    impl->goneWindow = impl->topLevel;
    impl->topLevel = 0;
    // Cleared so that resizeView no longer touches a window that is gone.
    impl->frame->window = 0;
    // The loop runs before removed(), so the plug-in handles the destruction while still attached.
    runLoop (loopMs);
    impl->view->removed();
    impl->view->setFrame (nullptr);
    // Gives back the reference createView returned.
    impl->view->release();
    impl->view = nullptr;
    runLoop (loopMs);
}

void X11EmbeddingHost::runLoop (int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (ms);
    // do-while, so an ms of 0 still runs one turn with a zero poll timeout.
    do
        impl->frame->turn (std::min (ms, 10));
    while (Clock::now() < deadline);
}

void X11EmbeddingHost::makeAFailingRequest()
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Queries the destroyed window, or window id 1 if none has been destroyed yet; the sync waits
    // for the reply so the handler has run before this returns.
    XQueryTree (impl->display, impl->goneWindow != 0 ? impl->goneWindow : (::Window) 1, &root, &parent, &children, &count);
    if (children != nullptr)
        XFree (children);
    XSync (impl->display, False);
}

X11EmbeddingHost::Errors X11EmbeddingHost::errors() const
{
    juce::StringArray requests;
    // Lists only codes with errors, in ascending order: two errors on request 12 give "request
    // code 12 x 2".
    for (size_t code = 0; code < othersByRequestCode.size(); ++code)
        if (const auto count = othersByRequestCode[code].load(); count > 0)
            requests.add ("request code " + juce::String (code) + " x " + juce::String (count));
    return { errorsOnHost.load(), errorsOnOthers.load(), requests.joinIntoString (", ") };
}
