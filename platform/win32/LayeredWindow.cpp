// Layered windows: the colour key and constant opacity through
// SetLayeredWindowAttributes, per-pixel alpha through UpdateLayeredWindow
// with the picture's premultiplied pixels, which are already in the layout
// the system wants.
#include "platform/Surface.h"
#include "platform/win32/WindowBackend.h"

#include <cstring>

namespace plat {

using namespace win32backend;

// Runs on the UI thread through OnUi, with false as the fallback result, and only for windows
// IsLayerWindow accepts.
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
    return OnUi(false, [&] {
        return IsLayerWindow(hwnd) &&
               ::SetLayeredWindowAttributes(hwnd, colorKey, alpha, flags) != FALSE;
    });
}

bool UpdateLayeredWindow(HWND hwnd, const POINT* screenPosition, const PlatformSurface& picture) {
    // Rejects empty pictures and strides too short to hold a row of 4-byte pixels.
    if (picture.Pixels == nullptr || picture.Width <= 0 || picture.Height <= 0 ||
        picture.Stride < picture.Width * 4) {
        return false;
    }
    return OnUi(false, [&] {
        if (!IsLayerWindow(hwnd)) {
            return false;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = picture.Width;
        // Negative height gives a top-down bitmap, so its row 0 is the picture's row 0.
        info.bmiHeader.biHeight = -picture.Height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) {
            return false;
        }
        // Copied row by row because the picture's stride may exceed Width*4, while the bitmap's
        // 32-bit rows are packed.
        for (int y = 0; y < picture.Height; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(bits) +
                            static_cast<std::size_t>(y) * picture.Width * 4,
                        picture.PixelAt(0, y), static_cast<std::size_t>(picture.Width) * 4);
        }
        HDC screen = GetDC(nullptr);
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(source, bitmap);
        SIZE size{picture.Width, picture.Height};
        POINT origin{0, 0};
        POINT position = screenPosition != nullptr ? *screenPosition : POINT{};
        // Constant alpha 255 with AC_SRC_ALPHA: the pixels' own premultiplied alpha alone sets
        // opacity.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const BOOL done =
            ::UpdateLayeredWindow(hwnd, screen, screenPosition != nullptr ? &position : nullptr,
                                  &size, source, &origin, 0, &blend, ULW_ALPHA);
        // The bitmap is selected out before the context and bitmap are deleted.
        SelectObject(source, old);
        DeleteDC(source);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        return done != FALSE;
    });
}

} // namespace plat
