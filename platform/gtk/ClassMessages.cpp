#include "platform/ClassMessages.h"

#include "platform/TextCodec.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "platform/gtk/MessageQueue.h"
#include "platform/gtk/WindowRecords.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdint>
#include <gdk/gdkx.h>
#include <string>

namespace plat::gtkbackend {

namespace {

// The client message that carries a posted message: message, wParam and
// lParam in the first three longs.
constexpr const char* POSTED_MESSAGE_ATOM = "_KELVO_POSTED_MESSAGE";

Atom PostedAtom = None;

GdkFilterReturn OnXEvent(GdkXEvent* native, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != ClientMessage || event->xclient.message_type != PostedAtom ||
        event->xclient.format != 32) {
        return GDK_FILTER_CONTINUE;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* target = gdk_x11_window_lookup_for_display(display, event->xclient.window);
    HWND hwnd = nullptr;
    if (target != nullptr) {
        gpointer widget = nullptr;
        gdk_window_get_user_data(target, &widget);
        if (widget != nullptr) {
            hwnd = FindWindowOfWidget(GTK_WIDGET(widget));
        }
    }
    // A stranger's message: only what the class lets in gets through, so
    // that no outside number reaches a handler that trusts its parameters
    // (a drawing surface, a creation record) or acts only for the launcher
    // itself.
    WindowRecord* record = FindRecord(hwnd);
    const UINT message = static_cast<UINT>(event->xclient.data.l[0]);
    if (record == nullptr) {
        return GDK_FILTER_REMOVE;
    }
    const std::vector<UINT>& allowed = record->Class->Info.OutsideMessages;
    if (std::find(allowed.begin(), allowed.end(), message) == allowed.end()) {
        return GDK_FILTER_REMOVE;
    }
    // Each value travels as 32 bits, and Xlib widens it into a signed long:
    // wParam is unsigned, lParam signed, as posted.
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = static_cast<WPARAM>(static_cast<std::uint32_t>(event->xclient.data.l[1]));
    msg.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(event->xclient.data.l[2]));
    msg.time = static_cast<DWORD>(g_get_monotonic_time() / 1000);
    CMessageQueue::Instance().Post(msg);
    return GDK_FILTER_REMOVE;
}

} // namespace

void SetClassHint(GdkWindow* window, const std::string& className) {
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) {
        return;
    }
    const char* program = g_get_prgname();
    std::string name = program != nullptr ? program : className;
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = const_cast<char*>(className.c_str());
    XSetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint);
}

void InstallEventFilters() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return;
    }
    PostedAtom = XInternAtom(GDK_DISPLAY_XDISPLAY(display), POSTED_MESSAGE_ATOM, False);
    gdk_window_add_filter(nullptr, OnXEvent, nullptr);
}

} // namespace plat::gtkbackend

namespace plat {

namespace {

bool HasClass(Display* display, Window window, const std::string& className) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    const bool match = hint.res_class != nullptr && className == hint.res_class;
    if (hint.res_name != nullptr) {
        XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
        XFree(hint.res_class);
    }
    return match;
}

// Window managers put shown windows into frames of their own, so the
// launcher's windows may sit a level or two below the root.
int PostBelow(Display* display, Window parent, const std::string& className, Atom atom,
              const long data[3], int depth) {
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    int posted = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        if (HasClass(display, child, className)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = child;
            event.xclient.message_type = atom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = data[0];
            event.xclient.data.l[1] = data[1];
            event.xclient.data.l[2] = data[2];
            if (XSendEvent(display, child, False, NoEventMask, &event) != 0) {
                ++posted;
            }
        } else if (depth < 3) {
            posted += PostBelow(display, child, className, atom, data, depth + 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return posted;
}

// Windows come and go while the tree is walked (toolkits create and drop
// helper windows all the time); a vanished one must not end the caller.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int PostMessageToClassWindows(std::wstring_view className, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    if (className.empty()) {
        return 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const XErrorHandler previousHandler = XSetErrorHandler(IgnoreXError);
    const Atom atom = XInternAtom(display, "_KELVO_POSTED_MESSAGE", False);
    const long data[3] = {static_cast<long>(message), static_cast<long>(wParam),
                          static_cast<long>(lParam)};
    const int posted =
        PostBelow(display, DefaultRootWindow(display), WideToUtf8(className), atom, data, 0);
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return posted;
}

} // namespace plat
