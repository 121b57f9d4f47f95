// Layered windows: a colour-keyed copy of the painted buffer, or a picture
// with per-pixel alpha given whole (with its hard-outline form for screens
// without a compositor).
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

// Copies the painted area into the screen copy, making key pixels clear.
void UpdateKeyed(WindowRecord* record, const cairo_rectangle_int_t& area) {
    const int width = record->Surface.Width;
    const int height = record->Surface.Height;
    if (record->Keyed == nullptr) {
        record->Keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_flush(record->Buffer);
    cairo_surface_flush(record->Keyed);
    const std::uint32_t key = 0xFF000000u | (GetRValue(record->ColorKey) << 16) |
                              (GetGValue(record->ColorKey) << 8) | GetBValue(record->ColorKey);
    const int srcStride = cairo_image_surface_get_stride(record->Buffer);
    const int dstStride = cairo_image_surface_get_stride(record->Keyed);
    unsigned char* src = cairo_image_surface_get_data(record->Buffer);
    unsigned char* dst = cairo_image_surface_get_data(record->Keyed);
    const int x0 = std::max(0, area.x);
    const int y0 = std::max(0, area.y);
    const int x1 = std::min(width, area.x + area.width);
    const int y1 = std::min(height, area.y + area.height);
    for (int y = y0; y < y1; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
        auto* out = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        for (int x = x0; x < x1; ++x) {
            out[x] = in[x] == key ? 0u : in[x];
        }
    }
    cairo_surface_mark_dirty(record->Keyed);
    if (x0 < x1 && y0 < y1) {
        UpdateSolidPixels(record, cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0});
    }
}

// The per-pixel picture as an uncomposited screen can show it: pixels kept
// by the hard outline at full strength (their colour without the alpha
// premultiplied into it), the others clear; the outline cuts those anyway.
cairo_surface_t* HardOutlinePicture(WindowRecord* record) {
    if (record->HardPicture != nullptr || record->Picture == nullptr) {
        return record->HardPicture;
    }
    cairo_surface_t* picture = record->Picture;
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    cairo_surface_t* hard = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(hard) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(hard);
        return nullptr;
    }
    cairo_surface_flush(hard);
    const int inStride = cairo_image_surface_get_stride(picture);
    const int outStride = cairo_image_surface_get_stride(hard);
    const unsigned char* in = cairo_image_surface_get_data(picture);
    unsigned char* out = cairo_image_surface_get_data(hard);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(in + y * inStride);
        auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            const std::uint32_t a = p >> 24;
            if (a < HARD_OUTLINE_ALPHA) {
                dst[x] = 0;
                continue;
            }
            auto straight = [a](std::uint32_t c) {
                return std::min(255u, (c * 255 + a / 2) / a);
            };
            dst[x] = 0xFF000000u | (straight((p >> 16) & 0xFF) << 16) |
                     (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(hard);
    record->HardPicture = hard;
    return hard;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || (record->ExStyle & WS_EX_LAYERED) == 0) {
            return false;
        }
        record->ColorKey = colorKey;
        record->Alpha = (flags & LWA_ALPHA) != 0 ? alpha : 255;
        record->LayerFlags = flags;
        record->Layer = (flags & LWA_COLORKEY) != 0 ? LayerMode::ColorKey : LayerMode::Plain;
        ForgetSolidPixels(record);
        if (record->Layer == LayerMode::ColorKey) {
            cairo_rectangle_int_t all{0, 0, record->Surface.Width, record->Surface.Height};
            UpdateKeyed(record, all);
        }
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
        return true;
    });
}

bool UpdateLayeredWindow(HWND hwnd, const POINT* screenPosition, const PlatformSurface& picture) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || (record->ExStyle & WS_EX_LAYERED) == 0 || picture.Width <= 0 ||
            picture.Height <= 0 || picture.Pixels == nullptr) {
            return false;
        }
        cairo_surface_t* copy =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.Width, picture.Height);
        cairo_surface_flush(copy);
        unsigned char* out = cairo_image_surface_get_data(copy);
        const int outStride = cairo_image_surface_get_stride(copy);
        for (int y = 0; y < picture.Height; ++y) {
            std::copy_n(picture.Pixels + y * picture.Stride, picture.Width * 4,
                        out + y * outStride);
        }
        cairo_surface_mark_dirty(copy);
        if (record->Picture != nullptr) {
            cairo_surface_destroy(record->Picture);
        }
        if (record->HardPicture != nullptr) {
            cairo_surface_destroy(record->HardPicture);
            record->HardPicture = nullptr;
        }
        record->Picture = copy;
        record->Layer = LayerMode::PerPixel;
        ForgetSolidPixels(record);
        const int x = screenPosition != nullptr ? screenPosition->x : record->Rect.left;
        const int y = screenPosition != nullptr ? screenPosition->y : record->Rect.top;
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
        SetWindowPos(hwnd, nullptr, x, y, picture.Width, picture.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (WindowRecord* r = FindRecord(hwnd)) {
            ApplyShapes(r);
        }
        return true;
    });
}

} // namespace plat
