// A private X display with a window manager that speaks EWMH, one per test,
// so that everything mapped or toggled on it comes from the launcher under
// test. It also watches the root window for what the launcher does to it.
#pragma once

#include "tests/launcher_run/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ScreenRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Kept free of Xlib's header, whose macros clash with the test framework's.
struct _XDisplay;
using XWindowId = unsigned long;

class CTestDisplay {
public:
    CTestDisplay() = default;
    CTestDisplay(const CTestDisplay&) = delete;
    CTestDisplay& operator=(const CTestDisplay&) = delete;
    ~CTestDisplay();

    // Xvfb, openbox and the xcompmgr compositor; true once the window
    // manager has announced itself.
    bool Start();
    // ":N", for the DISPLAY of programs started on it.
    const std::string& Name() const { return Name_; }

    // Reads what happened on the display since the last call.
    void Pump();
    // Pumps until done() holds or the time is up; returns done().
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Top-level windows mapped since Start, in the order they appeared.
    const std::vector<XWindowId>& MappedWindows() const { return Mapped_; }
    // Of those, the ones the window manager shows as clients (not
    // override-redirect, such as a helper process's short-lived probes).
    const std::vector<XWindowId>& MappedManagedWindows() const { return ManagedMaps_; }
    // How often a client asked the window manager to show or leave the
    // desktop since Start.
    int ShowingDesktopRequests() const { return ShowingDesktopRequests_; }
    bool IsShowingDesktop();

    // A viewable client window whose _NET_WM_NAME is title.
    std::optional<XWindowId> FindViewableClient(const std::string& title);
    // Every window (mapped or not) that carries _NET_WM_PID == pid.
    std::vector<XWindowId> WindowsOfProcess(long pid);
    // What a window manager's close button sends.
    void SendDeleteWindow(XWindowId window);

    // Client windows whose WM_CLASS class is className, oldest first.
    std::vector<XWindowId> ClientsOfClass(const std::string& className);
    bool IsWindowViewable(XWindowId window);
    // Iconified as the window manager records it (WM_STATE).
    bool IsIconic(XWindowId window);
    // The window's rectangle in root coordinates; nothing when it is gone.
    std::optional<ScreenRect> Geometry(XWindowId window);
    // What WM_TRANSIENT_FOR names; 0 when nothing.
    XWindowId TransientFor(XWindowId window);
    // _NET_WORKAREA of the first desktop.
    ScreenRect WorkArea();
    // Client windows bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<XWindowId> Stacking();
    // The screen as it is shown now: 0xRRGGBB per pixel, rows top first.
    std::vector<std::uint32_t> Screenshot();
    int Width() const { return 1280; }
    int Height() const { return 800; }

private:
    std::string Name_;
    _XDisplay* Connection_ = nullptr;
    CChildProcess Server_;
    CChildProcess WindowManager_;
    CChildProcess Compositor_;
    std::vector<XWindowId> Mapped_;
    std::vector<XWindowId> ManagedMaps_;
    int ShowingDesktopRequests_ = 0;
};
