#include "platform/Desktop.h"

#include "platform/win32/ComScope.h"
#include "platform/win32/Win32.h"

#include <objbase.h>
#include <shldisp.h>
#include <vector>

namespace plat {
namespace {

// The shell's own toggle, which also brings the same windows back.
bool ShellToggleDesktop() {
    CComScope com(COINIT_APARTMENTTHREADED);
    IShellDispatch4* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IShellDispatch4, reinterpret_cast<void**>(&shell))) ||
        shell == nullptr) {
        return false;
    }
    const HRESULT toggled = shell->ToggleDesktop();
    shell->Release();
    return SUCCEEDED(toggled);
}

// Windows a user would see and could minimise: visible, not minimised,
// not owned, not tool windows.
bool IsOrdinaryWindow(HWND window) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) {
        return false;
    }
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    return (exStyle & WS_EX_TOOLWINDOW) == 0 && (style & WS_CHILD) == 0 &&
           window != GetShellWindow() && window != GetDesktopWindow();
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (IsOrdinaryWindow(window)) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// For shells without the toggle: minimise every window, or, when the
// desktop already shows, bring the minimised ones back.
bool ToggleByWindows() {
    const bool showing = IsShowingDesktop();
    for (HWND window : TopLevelWindows()) {
        if (showing ? IsIconic(window) : !IsIconic(window)) {
            ShowWindowAsync(window, showing ? SW_RESTORE : SW_MINIMIZE);
        }
    }
    return true;
}

} // namespace

bool GetWorkArea(RECT* area) {
    return area != nullptr && SystemParametersInfoW(SPI_GETWORKAREA, 0, area, 0) != FALSE;
}

bool GetMonitorArea(RECT* area) {
    if (area == nullptr) {
        return false;
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
        return false;
    }
    *area = info.rcMonitor;
    return true;
}

bool ToggleShowDesktop() {
    return ShellToggleDesktop() || ToggleByWindows();
}

// Windows has no flag for it: the desktop shows when no ordinary window is
// left on screen.
bool IsShowingDesktop() {
    for (HWND window : TopLevelWindows()) {
        if (!IsIconic(window)) {
            return false;
        }
    }
    return true;
}

} // namespace plat
