// Painting through the back buffer: a DIB section as large as the client
// area that the toolkit composites into, copied to the screen. The
// procedure is asked for the parts the launcher invalidated; parts the
// system asks for because a window was uncovered come from the buffer.
#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <cstring>

namespace plat::win32backend {

namespace {

RECT ClientRect(HWND hwnd) {
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    return rect;
}

// The erase request is sticky: an erase already owed stays owed even when this call asks for none.
void InvalidateAll(WindowRecord* record, bool erase) {
    SetRectRgn(record->Invalid, 0, 0, record->Surface.Width, record->Surface.Height);
    record->ErasePending = record->ErasePending || erase;
}

// Asks the procedure to repaint area of the buffer.
void RunPaintPass(WindowRecord* record, HDC dc, const RECT& area) {
    // Painting and PaintDc tell a BeginPaint made during this pass that it is inside one, and
    // which screen DC to hand out. The surface travels in wParam, clipped to the asked area.
    record->Painting = true;
    record->PaintDc = dc;
    record->PaintRect = area;
    record->Surface.Clip = area;
    CallProcedure(record->Handle, WM_PAINT, reinterpret_cast<WPARAM>(&record->Surface), 0);
    // The procedure may destroy its window, and then the record is gone and must not be touched.
    if (FindRecord(record->Handle) != record) {
        return; // destroyed while painting
    }
    record->Painting = false;
    record->PaintDc = nullptr;
    record->Surface.Clip = RECT{0, 0, record->Surface.Width, record->Surface.Height};
    // A procedure that never calls BeginPaint is asked once, not for ever.
    SetRectRgn(record->Invalid, 0, 0, 0, 0);
}

} // namespace

void ReleaseBuffer(WindowRecord* record) {
    if (record->BufferDc != nullptr) {
        // The old bitmap goes back into the DC first, so the DIB section is no longer selected
        // when both are deleted.
        SelectObject(record->BufferDc, record->BufferDcOldBitmap);
        DeleteDC(record->BufferDc);
        record->BufferDc = nullptr;
    }
    if (record->Buffer != nullptr) {
        DeleteObject(record->Buffer);
        record->Buffer = nullptr;
    }
    record->Surface = PlatformSurface{};
}

void ResizeBuffer(WindowRecord* record) {
    const RECT client = ClientRect(record->Handle);
    const int width = Width(client);
    const int height = Height(client);
    // A minimised window reports an empty client area; its buffer is kept
    // for the restore.
    if (width <= 0 || height <= 0 ||
        (record->Buffer != nullptr && width == record->Surface.Width &&
         height == record->Surface.Height)) {
        // An unchanged size keeps the buffer, so the call that each paint and each invalidation
        // makes costs little.
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, as the surface is
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (buffer == nullptr) {
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, buffer);
    auto* pixels = static_cast<std::uint8_t*>(bits);
    // New pixels start with every channel zero until they are repainted.
    std::memset(pixels, 0, static_cast<std::size_t>(width) * height * 4);
    // What was painted stays where it was while the rest is repainted.
    if (record->Buffer != nullptr) {
        // Example: going from 800x600 to 1024x500 copies 500 rows of 3200 bytes each, and the 224
        // new columns stay zero.
        const int rows = std::min(height, record->Surface.Height);
        const int bytes = std::min(width, record->Surface.Width) * 4;
        for (int y = 0; y < rows; ++y) {
            std::memcpy(pixels + static_cast<std::size_t>(y) * width * 4,
                        record->Surface.PixelAt(0, y), static_cast<std::size_t>(bytes));
        }
    }
    // The old pixels must be copied before this call, which frees the bits that PixelAt pointed
    // into.
    ReleaseBuffer(record);
    record->Buffer = buffer;
    record->BufferDc = dc;
    record->BufferDcOldBitmap = old;
    record->Surface.Pixels = pixels;
    record->Surface.Width = width;
    record->Surface.Height = height;
    // A 32-bit row needs no padding, so the stride is four bytes a pixel.
    record->Surface.Stride = width * 4;
    record->Surface.Clip = RECT{0, 0, width, height};
    // The whole new buffer is owed a repaint with an erase, the copied part included.
    InvalidateAll(record, true);
}

LRESULT PaintFromSystem(WindowRecord* record) {
    const HWND hwnd = record->Handle;
    PAINTSTRUCT system{};
    HDC dc = ::BeginPaint(hwnd, &system);
    // The buffer is brought to the current client size before any pass, because the window may
    // have been resized since the last one.
    ResizeBuffer(record);
    if (record->Buffer != nullptr) {
        RECT asked{};
        // The procedure repaints once, over the bounding box of what the launcher invalidated. The
        // system's rcPaint, which may be larger when the window was uncovered, is then copied from
        // the buffer.
        if (GetRgnBox(record->Invalid, &asked) != NULLREGION) {
            RunPaintPass(record, dc, asked);
            if (FindRecord(hwnd) != record) {
                return 0;
            }
        }
        const RECT& area = system.rcPaint;
        BitBlt(dc, area.left, area.top, Width(area), Height(area), record->BufferDc, area.left,
               area.top, SRCCOPY);
    }
    ::EndPaint(hwnd, &system);
    return 0;
}

} // namespace plat::win32backend

namespace plat {

using namespace win32backend;

// Inside a pass the caller gets the pass's area and DC. Outside a pass it draws the invalid box at
// once and the screen takes the copy later. UI thread only.
HSURFACE BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || !IsUiThread()) {
        return nullptr;
    }
    ResizeBuffer(record);
    if (record->Buffer == nullptr) {
        return nullptr;
    }
    if (!record->Painting) {
        // Outside a pass: whatever is invalid now, drawn by the caller.
        RECT asked{};
        if (GetRgnBox(record->Invalid, &asked) == NULLREGION) {
            // An empty region gives an empty clip, so such a call draws nothing.
            asked = RECT{};
        }
        record->Surface.Clip = asked;
        // The screen gets the copy on the system's next paint.
        ::InvalidateRect(hwnd, &asked, FALSE);
    }
    // Whatever was invalid now counts as painted, inside a pass or outside one.
    SetRectRgn(record->Invalid, 0, 0, 0, 0);
    const bool erase = record->ErasePending;
    record->ErasePending = false;
    // The procedure is asked to erase the surface. fErase stays set only when an erase was owed
    // and WM_ERASEBKGND returned zero.
    const bool erased = erase && CallProcedure(hwnd, WM_ERASEBKGND,
                                               reinterpret_cast<WPARAM>(&record->Surface), 0) != 0;
    if (paint != nullptr) {
        *paint = PAINTSTRUCT{};
        // This is the screen DC during a pass and null outside one.
        paint->hdc = record->PaintDc;
        paint->fErase = erase && !erased;
        paint->rcPaint = record->Surface.Clip;
    }
    return &record->Surface;
}

// The pass resets its own state, so ending only reports whether the window is still known.
bool EndPaint(HWND hwnd, const PAINTSTRUCT*) {
    return FindRecord(hwnd) != nullptr;
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // Resizing first makes a null rect cover the client area as it is now, not a stale buffer
        // size.
        ResizeBuffer(record);
        RECT area =
            rect != nullptr ? *rect : RECT{0, 0, record->Surface.Width, record->Surface.Height};
        HRGN added = CreateRectRgnIndirect(&area);
        CombineRgn(record->Invalid, record->Invalid, added, RGN_OR);
        DeleteObject(added);
        record->ErasePending = record->ErasePending || erase;
        // The system is told without erasing, because the buffer covers every pixel; its paint of
        // the area comes later.
        return ::InvalidateRect(hwnd, &area, FALSE) != FALSE;
    });
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // A null rect clears the whole invalid region, like the system's ValidateRect.
        if (rect == nullptr) {
            SetRectRgn(record->Invalid, 0, 0, 0, 0);
        } else {
            HRGN removed = CreateRectRgnIndirect(rect);
            CombineRgn(record->Invalid, record->Invalid, removed, RGN_DIFF);
            DeleteObject(removed);
        }
        return ::ValidateRect(hwnd, rect) != FALSE;
    });
}

bool UpdateWindow(HWND hwnd) {
    return OnUi(false,
                [&] { return FindRecord(hwnd) != nullptr && ::UpdateWindow(hwnd) != FALSE; });
}

bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
    // Flags act in order: invalidate, then validate, then paint at once. The first step that fails
    // ends the call with false.
    if ((flags & RDW_INVALIDATE) != 0 && !InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0)) {
        return false;
    }
    if ((flags & RDW_VALIDATE) != 0 && !plat::ValidateRect(hwnd, rect)) {
        return false;
    }
    if ((flags & RDW_UPDATENOW) != 0) {
        return plat::UpdateWindow(hwnd);
    }
    // Without RDW_UPDATENOW, the result only says whether the window is one of the layer's.
    return OnUi(false, [&] { return FindRecord(hwnd) != nullptr; });
}

} // namespace plat
