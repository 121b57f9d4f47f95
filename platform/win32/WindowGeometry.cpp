// Position, size and stacking: the system's own calls. The layer's windows
// have no frame, so client and window rectangles are the same size.
#include "platform/win32/WindowBackend.h"

namespace plat {

using namespace win32backend;

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return OnUi(false, [&] {
        return IsLayerWindow(hwnd) &&
               ::SetWindowPos(hwnd, insertAfter, x, y, width, height, flags) != FALSE;
    });
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    return OnUi(false, [&] {
        return IsLayerWindow(hwnd) &&
               ::MoveWindow(hwnd, x, y, width, height, repaint ? TRUE : FALSE) != FALSE;
    });
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    return rect != nullptr && IsLayerWindow(hwnd) && ::GetClientRect(hwnd, rect) != FALSE;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    return rect != nullptr && IsLayerWindow(hwnd) && ::GetWindowRect(hwnd, rect) != FALSE;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
    return point != nullptr && IsLayerWindow(hwnd) && ::ClientToScreen(hwnd, point) != FALSE;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
    return point != nullptr && IsLayerWindow(hwnd) && ::ScreenToClient(hwnd, point) != FALSE;
}

} // namespace plat
