// A private X display with a window manager that speaks EWMH, one per test,
// so that everything mapped or toggled on it comes from the launcher under
// test. It also watches the root window for what the launcher does to it.
#pragma once

#include "tests/launcher_run/ChildProcess.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Kept free of Xlib's header, whose macros clash with the test framework's.
struct _XDisplay;
using XWindowId = unsigned long;

class CTestDisplay {
public:
    CTestDisplay() = default;
    CTestDisplay(const CTestDisplay&) = delete;
    CTestDisplay& operator=(const CTestDisplay&) = delete;
    ~CTestDisplay();

    // Xvfb, then openbox; true once the window manager has announced itself.
    bool Start();
    // ":N", for the DISPLAY of programs started on it.
    const std::string& Name() const { return Name_; }

    // Reads what happened on the display since the last call.
    void Pump();
    // Pumps until done() holds or the time is up; returns done().
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Top-level windows mapped since Start, in the order they appeared.
    const std::vector<XWindowId>& MappedWindows() const { return Mapped_; }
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

private:
    std::string Name_;
    _XDisplay* Connection_ = nullptr;
    CChildProcess Server_;
    CChildProcess WindowManager_;
    std::vector<XWindowId> Mapped_;
    int ShowingDesktopRequests_ = 0;
};
