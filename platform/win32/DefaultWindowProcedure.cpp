// What a window does with a message its procedure leaves to the default: the
// system's own handling, except that the toolkit's windows have no frame,
// erase into the back buffer and paint from it.
#include "platform/Cursor.h"
#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <cstdint>

namespace plat {

using namespace win32backend;

LRESULT DefWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return ::IsWindow(hwnd) ? DefWindowProcW(hwnd, message, wParam, lParam) : 0;
    }
    switch (message) {
    case WM_NCCALCSIZE:
        // The client area is the whole window, whatever the style.
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        plat::BeginPaint(hwnd, &paint);
        plat::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Only ever our own back buffer: a wParam that came from anywhere
        // else is no surface to draw on.
        auto* surface = reinterpret_cast<PlatformSurface*>(wParam);
        if (surface != &record->Surface || surface->Pixels == nullptr ||
            !record->Class->Info.HasBackground) {
            return 0;
        }
        const COLORREF colour = record->Class->Info.Background;
        const std::uint32_t pixel =
            0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        const RECT& clip = surface->Clip;
        for (int y = std::max<int>(0, clip.top); y < std::min<int>(surface->Height, clip.bottom);
             ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface->Pixels + y * surface->Stride);
            for (int x = std::max<int>(0, clip.left); x < std::min<int>(surface->Width, clip.right);
                 ++x) {
                row[x] = pixel;
            }
        }
        return 1;
    }
    case WM_SETCURSOR:
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
            ::SetCursor(record->Class->Info.Cursor != nullptr ? record->Class->Info.Cursor
                                                              : LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace plat
