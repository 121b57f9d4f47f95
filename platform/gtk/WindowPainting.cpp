// The back buffer each window paints into, its invalid area, WM_PAINT and
// getting the buffer onto the screen.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

void QueueScreenUpdate(WindowRecord* record, const RECT* rect) {
    // An unmapped window is drawn whole when it is mapped.
    if (record->Window == nullptr || !gtk_widget_get_mapped(record->Window)) {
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

namespace {

// Empties a region in place, keeping the region object: painting swaps
// regions on every pass, and a new one each time would be a heap
// allocation each time.
void EmptyRegion(cairo_region_t* region) {
    const cairo_rectangle_int_t none{0, 0, 0, 0};
    cairo_region_intersect_rectangle(region, &none);
}

void AdoptBuffer(WindowRecord* record, cairo_surface_t* buffer) {
    record->Buffer = buffer;
    record->Surface.Pixels = buffer != nullptr ? cairo_image_surface_get_data(buffer) : nullptr;
    record->Surface.Stride = buffer != nullptr ? cairo_image_surface_get_stride(buffer) : 0;
    // Whatever is known of the solid pixels was of the previous buffer.
    record->SolidMaskValid = false;
}

// A buffer in memory the X server can read itself where it offers that:
// putting it on the screen then needs no copy into a transfer area first.
cairo_surface_t* NewBuffer(WindowRecord* record, int width, int height) {
    if (GdkWindow* gdk = GdkOf(record)) {
        cairo_surface_t* shared =
            gdk_window_create_similar_image_surface(gdk, CAIRO_FORMAT_ARGB32, width, height, 1);
        if (cairo_surface_status(shared) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(shared) == CAIRO_SURFACE_TYPE_IMAGE) {
            return shared;
        }
        cairo_surface_destroy(shared);
    }
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

// A buffer of the client size, made when the window is first painted.
bool MakeBuffer(WindowRecord* record) {
    if (record->Buffer != nullptr) {
        return true;
    }
    if (record->Surface.Width <= 0 || record->Surface.Height <= 0) {
        return false;
    }
    cairo_surface_t* fresh = NewBuffer(record, record->Surface.Width, record->Surface.Height);
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(fresh);
        return false;
    }
    cairo_surface_flush(fresh);
    AdoptBuffer(record, fresh);
    // Nothing of what was painted before is in it.
    InvalidateAll(record, true);
    return true;
}

} // namespace

void EnsureBuffer(WindowRecord* record) {
    const int width = std::max(0, Width(record->Rect));
    const int height = std::max(0, Height(record->Rect));
    if (record->Sized && record->Surface.Width == width && record->Surface.Height == height) {
        return;
    }
    record->Sized = true;
    record->Surface.Width = width;
    record->Surface.Height = height;
    record->Surface.Clip = RECT{0, 0, width, height};
    if (record->Buffer != nullptr) {
        cairo_surface_t* fresh = NewBuffer(record, width, height);
        if (cairo_surface_status(fresh) == CAIRO_STATUS_SUCCESS) {
            // Keep what was painted where it still fits; the rest is invalid anyway.
            cairo_t* cr = cairo_create(fresh);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, record->Buffer, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(fresh);
        } else {
            cairo_surface_destroy(fresh);
            fresh = nullptr;
        }
        cairo_surface_destroy(record->Buffer);
        AdoptBuffer(record, fresh);
    }
    ForgetSolidPixels(record);
    EmptyRegion(record->Invalid);
    InvalidateAll(record, true);
}

void ReleaseBuffer(WindowRecord* record) {
    // Never while the procedure is painting into it.
    if (record->Buffer == nullptr || record->Painting) {
        return;
    }
    cairo_surface_destroy(record->Buffer);
    AdoptBuffer(record, nullptr);
    record->SolidMask = {};
    InvalidateAll(record, true);
}

// Sends WM_PAINT for the invalid area. fromDraw: the screen is being drawn
// right now, so no further screen update is queued.
void PaintNow(HWND hwnd, bool fromDraw) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || record->Painting || record->Layer == LayerMode::PerPixel ||
        cairo_region_is_empty(record->Invalid) || !MakeBuffer(record)) {
        return;
    }
    cairo_rectangle_int_t area;
    cairo_region_get_extents(record->Invalid, &area);
    record->Surface.Clip = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    record->Painting = true;
    record->PaintBegun = false;
    if (record->Asked == nullptr) {
        record->Asked = cairo_region_create();
    }
    EmptyRegion(record->Asked);
    cairo_region_union(record->Asked, record->Invalid);
    // The X server may still be reading the buffer for the screen.
    cairo_surface_flush(record->Buffer);
    CallProcedure(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(&record->Surface), 0);
    record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    record->Painting = false;
    if (!record->PaintBegun) {
        // A procedure that painted without BeginPaint would otherwise be
        // asked again and again: what it was asked for counts as done.
        cairo_region_subtract(record->Invalid, record->Asked);
        record->ErasePending = false;
    }
    // Whatever was invalidated while the procedure painted (after BeginPaint
    // took the invalid area) stays invalid and is painted next, as its
    // invalidation already asked the screen for.
    if (record->Buffer == nullptr) {
        return;
    }
    cairo_surface_mark_dirty(record->Buffer);
    if (record->Layer == LayerMode::ColorKey && UpdateKeyed(record, area)) {
        ForgetSolidPixels(record);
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

HSURFACE BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    return OnUi(static_cast<HSURFACE>(nullptr), [&]() -> HSURFACE {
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
        EmptyRegion(record->Invalid);
        record->Surface.Clip = area;
        HSURFACE hdc = &record->Surface;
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
        // The asked part within the client area; plain arithmetic, as
        // regions for it would cost a heap allocation per invalidation.
        RECT part{0, 0, record->Surface.Width, record->Surface.Height};
        if (rect != nullptr) {
            part.left = std::max(part.left, rect->left);
            part.top = std::max(part.top, rect->top);
            part.right = std::min(part.right, rect->right);
            part.bottom = std::min(part.bottom, rect->bottom);
        }
        if (part.left < part.right && part.top < part.bottom) {
            const cairo_rectangle_int_t area{part.left, part.top, Width(part), Height(part)};
            cairo_region_union_rectangle(record->Invalid, &area);
            record->ErasePending = record->ErasePending || erase;
            if (record->Visible) {
                QueueScreenUpdate(record, &part);
            }
        }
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
            EmptyRegion(record->Invalid);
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
