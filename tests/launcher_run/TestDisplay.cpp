/*
 * Runs a private Xvfb server, an openbox window manager and an xcompmgr compositor as child
 * processes, and answers questions about the display through one Xlib connection. Start must
 * succeed before any other method, since every query uses Connection_. Start also selects
 * SubstructureNotify on the root, so Pump can record top-level maps and count _NET_SHOWING_DESKTOP
 * requests into fields the accessors return. Most queries either walk the whole window tree or
 * read an EWMH or ICCCM property. The destructor closes the connection, then stops the children in
 * the reverse of their start order.
 */
#include "tests/launcher_run/TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads a whole property as bytes; empty when absent.
std::vector<unsigned char> ReadProperty(Display* display, Window window, const char* name,
                                        Atom type, int* format = nullptr) {
    // Asks for up to 1<<16 units from offset 0 without deleting the property; a type mismatch or a
    // missing property yields no items, so the vector stays empty.
    Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType,
                           &actualFormat, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands format-32 data back as an array of long, so four cardinals on a 64-bit host
        // take 32 bytes, not 16.
        const std::size_t unit = actualFormat == 32 ? sizeof(long) : actualFormat / 8;
        bytes.assign(data, data + count * unit);
        if (format) {
            *format = actualFormat;
        }
    }
    if (data) {
        XFree(data);
    }
    return bytes;
}

// Appends every descendant of window in depth-first preorder, but not window itself; a window that
// vanishes mid-walk makes XQueryTree fail, and its subtree is skipped.
void CollectTree(Display* display, Window window, std::vector<Window>& out) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        CollectTree(display, children[i], out);
    }
    if (children) {
        XFree(children);
    }
}

// Windows come and go while the tree is walked; a vanished one must not end
// the test.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // The default Xlib handler ends the process, so returning 0 instead lets calls on dead windows
    // simply report failure.
    return 0;
}

} // namespace

CTestDisplay::~CTestDisplay() {
    // The connection is closed while the server still runs.
    if (Connection_) {
        XCloseDisplay(Connection_);
    }
    Compositor_.Stop();
    WindowManager_.Stop();
    Server_.Stop();
}

bool CTestDisplay::Start() {
    // The handler is process-wide and is installed before any request can fail.
    XSetErrorHandler(IgnoreXErrors);
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    // With -displayfd, Xvfb picks a free display number and writes it, ended by a newline, to the
    // write end of the pipe.
    const bool started =
        Server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       std::to_string(Width()) + "x" + std::to_string(Height()) + "x24",
                       "-nolisten", "tcp", "+extension", "Composite", "+extension", "RANDR"},
                      {}, fds[1]);
    ::close(fds[1]);
    // The parent's copy of the write end is already closed, so a server that dies without writing
    // gives end of file instead of a hang.
    std::string number;
    if (started) {
        pollfd waitFor{fds[0], POLLIN, 0};
        char c = 0;
        // Each byte may wait up to 20 s; for example "57\n" leaves number as "57", and the name
        // becomes ":57".
        while (::poll(&waitFor, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
    }
    ::close(fds[0]);
    if (number.empty()) {
        return false;
    }
    Name_ = ":" + number;
    Connection_ = XOpenDisplay(Name_.c_str());
    if (!Connection_) {
        return false;
    }
    if (!WindowManager_.Start({"openbox", "--sm-disable"}, {"DISPLAY=" + Name_})) {
        return false;
    }
    const Window root = DefaultRootWindow(Connection_);
    // openbox announces itself by setting _NET_SUPPORTING_WM_CHECK on the root.
    const bool managed = WaitUntil(
        [&] {
            return !ReadProperty(Connection_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
        },
        std::chrono::seconds(20));
    if (!managed) {
        return false;
    }
    // Translucent windows are drawn as a desktop session draws them; the
    // compositor's own windows are there before anything is recorded.
    Compositor_.Start({"xcompmgr"}, {"DISPLAY=" + Name_});
    // Maps of any root child then arrive as MapNotify events with xmap.event set to the root.
    XSelectInput(Connection_, root, SubstructureNotifyMask);
    // XSync makes every event caused so far queued, so Pump drains the window manager's own maps
    // before the lists are cleared.
    XSync(Connection_, False);
    // Whatever the window manager set up for itself is not the launcher's.
    Pump();
    Mapped_.clear();
    ManagedMaps_.clear();
    ShowingDesktopRequests_ = 0;
    return true;
}

void CTestDisplay::Pump() {
    const Atom showingDesktop = XInternAtom(Connection_, "_NET_SHOWING_DESKTOP", False);
    // XSync first, so the events from requests already sent are in the queue; the XPending loop
    // then drains them without blocking.
    XSync(Connection_, False);
    while (XPending(Connection_) > 0) {
        XEvent event;
        XNextEvent(Connection_, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(Connection_)) {
            Mapped_.push_back(event.xmap.window);
            // Override-redirect windows bypass the window manager, so they go only into Mapped_.
            if (!event.xmap.override_redirect) {
                ManagedMaps_.push_back(event.xmap.window);
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == showingDesktop) {
            ++ShowingDesktopRequests_;
        }
    }
}

bool CTestDisplay::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is checked after a Pump before the deadline test, so a zero timeout still checks once,
    // and so does the final round; rounds are 25 ms apart.
    for (;;) {
        Pump();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

bool CTestDisplay::IsShowingDesktop() {
    const auto bytes = ReadProperty(Connection_, DefaultRootWindow(Connection_),
                                    "_NET_SHOWING_DESKTOP", XA_CARDINAL);
    // An absent property reads as 0, that is, not showing.
    long value = 0;
    if (bytes.size() >= sizeof(long)) {
        std::memcpy(&value, bytes.data(), sizeof(long));
    }
    return value != 0;
}

std::optional<XWindowId> CTestDisplay::FindViewableClient(const std::string& title) {
    const Atom utf8 = XInternAtom(Connection_, "UTF8_STRING", False);
    std::vector<Window> all;
    CollectTree(Connection_, DefaultRootWindow(Connection_), all);
    // The first viewable match in tree order wins; a matching window that is unmapped or already
    // gone is passed over, and the search goes on.
    for (Window window : all) {
        const auto bytes = ReadProperty(Connection_, window, "_NET_WM_NAME", utf8);
        if (std::string(bytes.begin(), bytes.end()) != title) {
            continue;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(Connection_, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    return std::nullopt;
}

std::vector<XWindowId> CTestDisplay::WindowsOfProcess(long pid) {
    std::vector<Window> all;
    std::vector<Window> result;
    CollectTree(Connection_, DefaultRootWindow(Connection_), all);
    for (Window window : all) {
        const auto bytes = ReadProperty(Connection_, window, "_NET_WM_PID", XA_CARDINAL);
        long value = 0;
        if (bytes.size() >= sizeof(long)) {
            std::memcpy(&value, bytes.data(), sizeof(long));
        }
        // A window without _NET_WM_PID reads as 0, so a pid of 0 would match all of those.
        if (value == pid) {
            result.push_back(window);
        }
    }
    return result;
}

void CTestDisplay::SendDeleteWindow(XWindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(Connection_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(Connection_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the message to the client that created the window; XFlush sends it
    // without waiting for a reply.
    XSendEvent(Connection_, window, False, NoEventMask, &event);
    XFlush(Connection_);
}

std::vector<XWindowId> CTestDisplay::ClientsOfClass(const std::string& className) {
    std::vector<Window> all;
    std::vector<XWindowId> result;
    CollectTree(Connection_, DefaultRootWindow(Connection_), all);
    for (Window window : all) {
        XClassHint hint{};
        if (XGetClassHint(Connection_, window, &hint)) {
            if (hint.res_class != nullptr && className == hint.res_class) {
                result.push_back(window);
            }
            // Both strings are freed after the comparison, whether or not the window matched.
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    // Sorted numerically by window id.
    std::sort(result.begin(), result.end());
    return result;
}

bool CTestDisplay::IsWindowViewable(XWindowId window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(Connection_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

bool CTestDisplay::IsIconic(XWindowId window) {
    const Atom wmState = XInternAtom(Connection_, "WM_STATE", False);
    const auto bytes = ReadProperty(Connection_, window, "WM_STATE", wmState);
    long state = 0;
    // The first long of WM_STATE is the state; an absent property gives 0, which is not
    // IconicState.
    if (bytes.size() >= sizeof(long)) {
        std::memcpy(&state, bytes.data(), sizeof(long));
    }
    return state == IconicState;
}

std::optional<ScreenRect> CTestDisplay::Geometry(XWindowId window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(Connection_, window, &attributes)) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // Translating the window's own origin to root coordinates gives its inner top-left, which
    // excludes the border, just as the width and height do.
    if (!XTranslateCoordinates(Connection_, window, DefaultRootWindow(Connection_), 0, 0, &x, &y,
                               &child)) {
        return std::nullopt;
    }
    return ScreenRect{x, y, attributes.width, attributes.height};
}

XWindowId CTestDisplay::TransientFor(XWindowId window) {
    Window owner = None;
    // 0 when there is no hint or the call fails.
    return XGetTransientForHint(Connection_, window, &owner) ? owner : 0;
}

ScreenRect CTestDisplay::WorkArea() {
    const auto bytes =
        ReadProperty(Connection_, DefaultRootWindow(Connection_), "_NET_WORKAREA", XA_CARDINAL);
    // _NET_WORKAREA holds four cardinals per desktop; with fewer than four, the full 1280x800
    // screen is returned.
    if (bytes.size() < 4 * sizeof(long)) {
        return {0, 0, Width(), Height()};
    }
    long values[4];
    std::memcpy(values, bytes.data(), sizeof(values));
    return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
            static_cast<int>(values[3])};
}

std::vector<XWindowId> CTestDisplay::Stacking() {
    const auto bytes = ReadProperty(Connection_, DefaultRootWindow(Connection_),
                                    "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    // One long per window; trailing bytes short of a whole long are dropped by the division.
    std::vector<XWindowId> result(bytes.size() / sizeof(long));
    for (std::size_t i = 0; i < result.size(); ++i) {
        long value = 0;
        std::memcpy(&value, bytes.data() + i * sizeof(long), sizeof(long));
        result[i] = static_cast<XWindowId>(value);
    }
    return result;
}

std::vector<std::uint32_t> CTestDisplay::Screenshot() {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(Connection_, DefaultRootWindow(Connection_), 0, 0, Width(), Height(),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    pixels.reserve(static_cast<std::size_t>(Width()) * Height());
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            // Masking to 24 bits keeps RRGGBB on the depth-24 screen; pixel (10,20) lands at index
            // 20*1280+10 = 25610. A failed XGetImage returns an empty vector.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}
