// Showing, hiding, minimising, activation and focus: the system's own calls,
// carried to the UI thread like every call of the layer.
#include "platform/win32/WindowBackend.h"

namespace plat {

using namespace win32backend;

bool ShowWindow(HWND hwnd, int showCommand) {
    return OnUi(false,
                [&] { return IsLayerWindow(hwnd) && ::ShowWindow(hwnd, showCommand) != FALSE; });
}

bool IsWindowVisible(HWND hwnd) {
    return IsLayerWindow(hwnd) && ::IsWindowVisible(hwnd) != FALSE;
}

bool IsIconic(HWND hwnd) {
    return IsLayerWindow(hwnd) && ::IsIconic(hwnd) != FALSE;
}

bool IsZoomed(HWND hwnd) {
    return IsLayerWindow(hwnd) && ::IsZoomed(hwnd) != FALSE;
}

bool SetForegroundWindow(HWND hwnd) {
    return OnUi(false, [&] { return IsLayerWindow(hwnd) && ::SetForegroundWindow(hwnd) != FALSE; });
}

bool SetFocus(HWND hwnd) {
    return OnUi(false, [&] {
        if (!IsLayerWindow(hwnd)) {
            return false;
        }
        ::SetFocus(hwnd);
        return GetFocus() == hwnd;
    });
}

HWND GetForegroundWindow() {
    return ::GetForegroundWindow();
}

} // namespace plat
