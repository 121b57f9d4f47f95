// The back buffer each window paints into, its invalid area, WM_PAINT and
// getting the buffer onto the screen.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

void QueueScreenUpdate(WindowRecord* record, const RECT* rect) {
    if (record->Window == nullptr) {
        return;
    }
    if (rect == nullptr) {
        gtk_widget_queue_draw(record->Window);
    } else {
        gtk_widget_queue_draw_area(record->Window, rect->left, rect->top, Width(*rect),
                                   Height(*rect));
    }
}

void InvalidateAll(WindowRecord* record, bool erase) {
    cairo_rectangle_int_t all{0, 0, Width(record->Rect), Height(record->Rect)};
    cairo_region_union_rectangle(record->Invalid, &all);
    record->ErasePending = record->ErasePending || erase;
}

void EnsureBuffer(WindowRecord* record) {
    const int width = std::max(0, Width(record->Rect));
    const int height = std::max(0, Height(record->Rect));
    if (record->Buffer != nullptr && record->Surface.Width == width &&
        record->Surface.Height == height) {
        return;
    }
    cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (record->Buffer != nullptr) {
        // Keep what was painted where it still fits; the rest is invalid anyway.
        cairo_t* cr = cairo_create(fresh);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, record->Buffer, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(record->Buffer);
    }
    if (record->Keyed != nullptr) {
        cairo_surface_destroy(record->Keyed);
        record->Keyed = nullptr;
        ForgetSolidPixels(record);
    }
    record->Buffer = fresh;
    cairo_surface_flush(fresh);
    record->Surface.Pixels = cairo_image_surface_get_data(fresh);
    record->Surface.Width = width;
    record->Surface.Height = height;
    record->Surface.Stride = cairo_image_surface_get_stride(fresh);
    record->Surface.Clip = RECT{0, 0, width, height};
    cairo_region_t* clipped = cairo_region_create();
    cairo_region_destroy(record->Invalid);
    record->Invalid = clipped;
    InvalidateAll(record, true);
}

// Sends WM_PAINT for the invalid area. fromDraw: the screen is being drawn
// right now, so no further screen update is queued.
void PaintNow(HWND hwnd, bool fromDraw) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || record->Painting || record->Layer == LayerMode::PerPixel ||
        cairo_region_is_empty(record->Invalid)) {
        return;
    }
    cairo_rectangle_int_t area;
    cairo_region_get_extents(record->Invalid, &area);
    record->Surface.Clip = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    record->Painting = true;
    record->PaintBegun = false;
    cairo_region_t* asked = cairo_region_copy(record->Invalid);
    CallProcedure(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(&record->Surface), 0);
    record = FindRecord(hwnd);
    if (record == nullptr) {
        cairo_region_destroy(asked);
        return;
    }
    record->Painting = false;
    if (!record->PaintBegun) {
        // A procedure that painted without BeginPaint would otherwise be
        // asked again and again: what it was asked for counts as done.
        cairo_region_subtract(record->Invalid, asked);
        record->ErasePending = false;
    }
    cairo_region_destroy(asked);
    // Whatever was invalidated while the procedure painted (after BeginPaint
    // took the invalid area) stays invalid and is painted next, as its
    // invalidation already asked the screen for.
    cairo_surface_mark_dirty(record->Buffer);
    if (record->Layer == LayerMode::ColorKey) {
        UpdateKeyed(record, area);
        ApplyShapes(record);
    }
    if (!fromDraw) {
        RECT r{area.x, area.y, area.x + area.width, area.y + area.height};
        QueueScreenUpdate(record, &r);
    }
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    PaintNow(hwnd, true);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_surface_t* shown = record->Buffer;
    if (record->Layer == LayerMode::PerPixel) {
        shown = record->Composited ? record->Picture : HardOutlinePicture(record);
    } else if (record->Layer == LayerMode::ColorKey && record->Keyed != nullptr) {
        shown = record->Keyed;
    }
    const bool opaque = record->Layer == LayerMode::Plain || !record->Composited;
    if (opaque || shown == nullptr) {
        // An ordinary window is opaque whatever alpha its painting left.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    if (shown != nullptr) {
        cairo_set_source_surface(cr, shown, 0, 0);
        if ((record->LayerFlags & LWA_ALPHA) != 0 && record->Alpha != 255 && record->Composited) {
            // Uncomposited, a faded window would only look dark: it stays solid.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint_with_alpha(cr, record->Alpha / 255.0);
        } else {
            cairo_paint(cr);
        }
    }
    cairo_restore(cr);
    // The default handler draws the hosted children over the buffer.
    return FALSE;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    return OnUi(static_cast<HDC>(nullptr), [&]() -> HDC {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || paint == nullptr) {
            return nullptr;
        }
        RECT area{};
        if (!cairo_region_is_empty(record->Invalid)) {
            cairo_rectangle_int_t extents;
            cairo_region_get_extents(record->Invalid, &extents);
            area =
                RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
        }
        const bool erase = record->ErasePending;
        record->ErasePending = false;
        record->PaintBegun = true;
        cairo_region_t* empty = cairo_region_create();
        cairo_region_destroy(record->Invalid);
        record->Invalid = empty;
        record->Surface.Clip = area;
        HDC hdc = &record->Surface;
        paint->hdc = hdc;
        paint->rcPaint = area;
        paint->fErase = TRUE;
        if (erase) {
            paint->fErase =
                CallProcedure(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
        }
        return FindRecord(hwnd) != nullptr ? hdc : nullptr;
    });
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || paint == nullptr) {
            return false;
        }
        cairo_surface_mark_dirty(record->Buffer);
        return true;
    });
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        cairo_rectangle_int_t all{0, 0, record->Surface.Width, record->Surface.Height};
        cairo_region_t* area = cairo_region_create_rectangle(&all);
        if (rect != nullptr) {
            cairo_rectangle_int_t part{rect->left, rect->top, Width(*rect), Height(*rect)};
            cairo_region_t* asked = cairo_region_create_rectangle(&part);
            cairo_region_intersect(area, asked);
            cairo_region_destroy(asked);
        }
        if (!cairo_region_is_empty(area)) {
            cairo_region_union(record->Invalid, area);
            record->ErasePending = record->ErasePending || erase;
            if (record->Visible) {
                cairo_rectangle_int_t extents;
                cairo_region_get_extents(area, &extents);
                gtk_widget_queue_draw_area(record->Window, extents.x, extents.y, extents.width,
                                           extents.height);
            }
        }
        cairo_region_destroy(area);
        return true;
    });
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        if (rect == nullptr) {
            cairo_region_t* empty = cairo_region_create();
            cairo_region_destroy(record->Invalid);
            record->Invalid = empty;
        } else {
            cairo_rectangle_int_t part{rect->left, rect->top, Width(*rect), Height(*rect)};
            cairo_region_subtract_rectangle(record->Invalid, &part);
        }
        return true;
    });
}

bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
    return OnUi(false, [&] {
        if (FindRecord(hwnd) == nullptr) {
            return false;
        }
        if ((flags & RDW_VALIDATE) != 0) {
            ValidateRect(hwnd, rect);
        }
        if ((flags & RDW_INVALIDATE) != 0) {
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0 && (flags & RDW_NOERASE) == 0);
        }
        if ((flags & RDW_UPDATENOW) != 0) {
            UpdateWindow(hwnd);
        }
        return true;
    });
}

bool UpdateWindow(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        if (record->Visible) {
            PaintNow(hwnd, false);
        }
        return true;
    });
}

} // namespace plat
