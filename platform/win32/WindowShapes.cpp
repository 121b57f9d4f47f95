// A window's shape: the union of rectangles as the system's window region,
// which limits both what is shown and what is hit.
#include "platform/win32/WindowBackend.h"

namespace plat {

using namespace win32backend;

bool SetWindowRegion(HWND hwnd, const RECT* rects, std::size_t count) {
    return OnUi(false, [&] {
        if (!IsLayerWindow(hwnd)) {
            return false;
        }
        if (rects == nullptr) {
            return SetWindowRgn(hwnd, nullptr, TRUE) != 0;
        }
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        for (std::size_t i = 0; i < count; ++i) {
            HRGN part = CreateRectRgnIndirect(&rects[i]);
            CombineRgn(region, region, part, RGN_OR);
            DeleteObject(part);
        }
        // The system owns the region from here on.
        if (SetWindowRgn(hwnd, region, TRUE) == 0) {
            DeleteObject(region);
            return false;
        }
        return true;
    });
}

} // namespace plat
