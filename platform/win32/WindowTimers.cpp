// Window timers are the system's own: WM_TIMER arrives through the message
// loop and a timer ends with its window.
#include "platform/win32/WindowBackend.h"

namespace plat {

using namespace win32backend;

bool SetTimer(HWND hwnd, WPARAM id, UINT ms) {
    return OnUi(false,
                [&] { return IsLayerWindow(hwnd) && ::SetTimer(hwnd, id, ms, nullptr) != 0; });
}

bool KillTimer(HWND hwnd, WPARAM id) {
    return OnUi(false, [&] { return IsLayerWindow(hwnd) && ::KillTimer(hwnd, id) != FALSE; });
}

} // namespace plat
