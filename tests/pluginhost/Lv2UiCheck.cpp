// The LV2 editor opened and closed many times in one plug-in instance, as a
// host that makes the UI afresh each time its window opens (Ardour does):
// the host gives it a window of its own on an X connection of its own, runs
// the UI's idle interface until the editor's window is on the screen, cleans
// the UI up and destroys its window. Nothing an open leaves behind may
// accumulate: the colormap of the editor's window is gone with the window,
// and the process's heap stays flat over the cycles.

#include "tests/pluginhost/Lv2Host.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace
{
int failures = 0;

void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

constexpr int warmUpCycles = 5;
// Bytes the heap may grow by per open and close: a fraction of what one
// editor holds (its images alone are megabytes), far above the noise.
constexpr long heapGrowthPerCycleLimitBytes = 4096;
constexpr auto patience = std::chrono::seconds (120);

// Xlib has one error handler for the process; the plug-in hands it the errors
// of every connection but its own.
::Display* hostDisplay = nullptr;
int badColorsOnHost = 0;
int otherErrorsOnHost = 0;

int hostErrorHandler (::Display* display, XErrorEvent* event)
{
    if (display == hostDisplay)
        ++(event->error_code == BadColor ? badColorsOnHost : otherErrorsOnHost);
    return 0;
}

// Under the sanitizers their allocator replaces the C library's, whose counts
// then stay at 0; it has counts of its own.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__ ((weak));

long heapInUseBytes()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return (long) __sanitizer_get_current_allocated_bytes();
    const auto info = mallinfo2();
    return (long) (info.uordblks + info.hblkhd);
}

struct Ui
{
    const LV2UI_Descriptor* descriptor = nullptr;
    void* library = nullptr;

    bool load (const LilvPlugin* plugin)
    {
        auto* uis = lilv_plugin_get_uis (plugin);
        if (uis == nullptr || lilv_uis_size (uis) == 0)
            return false;
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        lilv_uis_free (uis);
        if (library == nullptr)
            return false;
        auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        return descriptor != nullptr && descriptor->instantiate != nullptr && descriptor->cleanup != nullptr;
    }
};

// One open and close; the colormap of the editor's window, or None if it never showed.
Colormap openAndClose (::Display* display, lv2check::Host& host, const Ui& ui, const char* pluginUri)
{
    const auto top = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow (display, top);
    XSync (display, False);

    LV2UI_Resize resize { display, [] (LV2UI_Feature_Handle, int, int) { return 0; } };
    const LV2_Feature mapFeature { LV2_URID__map, &host.urids.feature };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (host.instance) };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) top) };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature* features[] { &mapFeature, &instanceFeature, &parentFeature, &resizeFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* handle = ui.descriptor->instantiate (ui.descriptor, pluginUri, "", [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                               nullptr, &widget, features);
    Colormap colormap = None;
    if (handle != nullptr && widget != nullptr)
    {
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui.descriptor->extension_data (LV2_UI__idleInterface));
        const auto window = (::Window) reinterpret_cast<uintptr_t> (widget);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;)
        {
            if (idle != nullptr)
                idle->idle (handle);
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            {
                colormap = attributes.colormap;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
    if (handle != nullptr)
        ui.descriptor->cleanup (handle);
    XDestroyWindow (display, top);
    XSync (display, False);
    return colormap;
}

// Whether the server still knows the colormap: a query of one that is gone is a BadColor.
bool colormapExists (::Display* display, Colormap colormap)
{
    const auto before = badColorsOnHost;
    XColor colour {};
    XQueryColor (display, colormap, &colour);
    XSync (display, False);
    return badColorsOnHost == before;
}
}

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: saffrel-lv2-ui-check BUNDLE_DIR URI CYCLES" << std::endl;
        return 2;
    }
    const int cycles = std::atoi (argv[3]);

    hostDisplay = XOpenDisplay (nullptr);
    if (hostDisplay == nullptr)
    {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    XSetErrorHandler (hostErrorHandler);

    lv2check::Host host;
    Ui ui;
    check (host.load (argv[1], argv[2]), std::string ("the plug-in ") + argv[2] + " in " + argv[1]);
    if (failures == 0)
        check (host.instantiate(), "instantiating the plug-in");
    if (failures == 0)
        check (ui.load (host.plugin), "the plug-in's UI and its descriptor");
    if (failures != 0)
        return 1;

    int shown = 0, colormapsLeft = 0;
    long heapAfterWarmUp = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < warmUpCycles + cycles; ++cycle)
    {
        const auto colormap = openAndClose (hostDisplay, host, ui, argv[2]);
        if (colormap != None)
        {
            ++shown;
            if (colormap != DefaultColormap (hostDisplay, DefaultScreen (hostDisplay)) && colormapExists (hostDisplay, colormap))
                ++colormapsLeft;
        }
        if (cycle + 1 == warmUpCycles)
            heapAfterWarmUp = heapInUseBytes();
    }
    const auto growthPerCycle = (heapInUseBytes() - heapAfterWarmUp) / cycles;
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::cout << shown << " of " << warmUpCycles + cycles << " opens showed the editor in " << seconds << " s; "
              << colormapsLeft << " colormaps left behind; heap " << growthPerCycle << " bytes per cycle" << std::endl;

    check (shown == warmUpCycles + cycles, "every open shows the editor's window within two minutes");
    check (colormapsLeft == 0, std::to_string (colormapsLeft) + " colormaps of closed editor windows still on the server");
    check (growthPerCycle < heapGrowthPerCycleLimitBytes,
           "the heap grew by " + std::to_string (growthPerCycle) + " bytes per open and close");
    check (otherErrorsOnHost == 0, std::to_string (otherErrorsOnHost) + " X errors of the host's own requests");

    std::cout << (failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
