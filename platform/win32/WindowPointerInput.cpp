// Pointer input arrives as the system's own mouse messages; what the layer
// adds is the request for hover and leave notices.
#include "platform/win32/WindowBackend.h"

namespace plat {

using namespace win32backend;

bool TrackMouseEvent(HWND hwnd, DWORD flags, DWORD hoverMs) {
    return OnUi(false, [&] {
        if (!IsLayerWindow(hwnd)) {
            return false;
        }
        TRACKMOUSEEVENT request{};
        request.cbSize = sizeof(request);
        request.dwFlags = flags;
        request.hwndTrack = hwnd;
        request.dwHoverTime = hoverMs;
        return ::TrackMouseEvent(&request) != FALSE;
    });
}

} // namespace plat
