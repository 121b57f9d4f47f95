/*
 * Reports the primary monitor's work area or full geometry through GDK on the UI thread. It also
 * reads and flips the window manager's _NET_SHOWING_DESKTOP state over a separate Xlib connection,
 * which is opened and closed in each call. ToggleShowDesktop first reads the current value, then
 * asks the root window for the opposite one.
 */
#include "platform/Desktop.h"

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>

namespace plat {

namespace {

// Our own connection: the show-desktop run mode toggles without opening
// any window or starting the toolkit.
Display* OpenDisplay() {
    return XOpenDisplay(nullptr);
}

// -1 when the window manager does not say.
long ShowingDesktop(Display* display) {
    const Atom property = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    long value = -1;
    // Accepts only a single 32-bit CARDINAL. Xlib hands format-32 data back as an array of long,
    // which is why it is read as long.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1) {
        value = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

} // namespace

namespace {

// The primary monitor's work area or whole geometry.
bool GetPrimaryMonitorRect(RECT* area, bool workAreaOnly) {
    if (area == nullptr) {
        return false;
    }
    bool found = false;
    RunOnUiThread([&] {
        if (!InitializePlatform()) {
            return;
        }
        GdkDisplay* display = gdk_display_get_default();
        // Falls back to the first monitor when none is marked primary.
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (monitor == nullptr) {
            monitor = gdk_display_get_monitor(display, 0);
        }
        if (monitor == nullptr) {
            return;
        }
        GdkRectangle rect{};
        if (workAreaOnly) {
            gdk_monitor_get_workarea(monitor, &rect);
        } else {
            gdk_monitor_get_geometry(monitor, &rect);
        }
        *area = RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
        found = true;
    });
    return found;
}

} // namespace

bool GetWorkArea(RECT* area) {
    return GetPrimaryMonitorRect(area, true);
}

bool GetMonitorArea(RECT* area) {
    return GetPrimaryMonitorRect(area, false);
}

bool IsShowingDesktop() {
    Display* display = OpenDisplay();
    if (display == nullptr) {
        return false;
    }
    const bool showing = ShowingDesktop(display) == 1;
    XCloseDisplay(display);
    return showing;
}

bool ToggleShowDesktop() {
    Display* display = OpenDisplay();
    if (display == nullptr) {
        return false;
    }
    const long current = ShowingDesktop(display);
    bool sent = false;
    // When the manager publishes no state (-1), nothing is sent and the result is false.
    if (current >= 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = DefaultRootWindow(display);
        event.xclient.message_type = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
        event.xclient.format = 32;
        // Asks for 1 when the current value is 0, and for 0 for any other value.
        event.xclient.data.l[0] = current == 0 ? 1 : 0;
        // A request to the window manager goes to the root window with the substructure masks, so
        // the manager receives it.
        sent = XSendEvent(display, DefaultRootWindow(display), False,
                          SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
        // Flushes the request to the server before the connection closes.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return sent;
}

} // namespace plat
