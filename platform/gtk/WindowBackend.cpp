// Windows on GTK: one undecorated, app-paintable GtkWindow per handle, with
// a GtkOverlay for hosted children. Toolkit events become window messages:
// input is queued (so the loop's filters see it), painting, sizing, moving
// and activation are sent at once, as the window system would.
#include "platform/Cursor.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "platform/gtk/MessageQueue.h"
#include "platform/gtk/WindowRecords.h"

#include <algorithm>
#include <cwctype>
#include <gdk/gdkx.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace plat::gtkbackend {

namespace {

// Guards only the Windows map itself. Records taken from it are read and changed on the UI thread
// without holding this lock.
std::mutex TableLock;
// Owns every window record, keyed by the handle's numeric value. Erasing an entry frees its
// record, so a pointer from FindRecord is good only until DestroyWindow removes that window.
std::unordered_map<std::uintptr_t, std::unique_ptr<WindowRecord>> Windows;
// Handles count up and are never reused, and stay clear of the special
// insert-after values (0, 1, -1, -2).
std::uintptr_t NextHandle = 0x10000;

// Class records keyed by the lower-cased name, so names that differ only in case find the same
// class. Each record sits behind a unique_ptr at a fixed address, which window records keep in
// Class.
std::map<std::wstring, std::unique_ptr<WindowClassRecord>> Classes;

// The window that last saw pointer motion or an enter event. It is cleared when that window is
// destroyed, and PointerTarget checks it again before returning it.
HWND PointerHwnd = nullptr;

// Key of the last WM_KEYDOWN taken, and the character it makes.
MSG LastKeyDown{};
// Zero means no character is waiting. TranslateKeyMessage resets it after use, so one WM_KEYDOWN
// gives at most one WM_CHAR.
wchar_t LastKeyChar = 0;

// Handles are plain integers. They serve as map keys and as signal user data, and FromData turns
// the user data back into a handle.
std::uintptr_t Key(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}
gpointer Data(HWND hwnd) {
    return reinterpret_cast<gpointer>(hwnd);
}
HWND FromData(gpointer data) {
    return reinterpret_cast<HWND>(data);
}

// Lower-cases each wide character with std::towlower under the current locale. The result is the
// case-insensitive key for class lookup.
std::wstring Folded(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return folded;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each coordinate is cut to a signed 16-bit value before packing, so negative positions survive.
// For example x = -5 is stored as 0xFFFB in the low word.
LPARAM PackPoint(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(x)),
                      static_cast<WORD>(static_cast<std::int16_t>(y)));
}

// Null when the record has no widget, or when the widget has no GdkWindow. Callers then skip
// shaping and stacking.
GdkWindow* GdkOf(WindowRecord* record) {
    return record->Window != nullptr ? gtk_widget_get_window(record->Window) : nullptr;
}

// Runs work on the UI thread (at once when already there); fallback when
// it could not run because the loop has ended.
template <typename Result, typename Work>
Result OnUi(Result fallback, Work&& work) {
    // On the UI thread the work runs inline and its result is returned directly.
    if (IsUiThread()) {
        return work();
    }
    Result result = fallback;
    // The lambda writes result by reference, so the value read below is the one the UI thread
    // wrote. When RunOnUiThread reports failure, the fallback is returned instead.
    if (!RunOnUiThread([&] { result = work(); })) {
        return fallback;
    }
    return result;
}

// A null rect redraws the whole widget. Otherwise only that rectangle is queued, in client
// coordinates, which are also back-buffer coordinates.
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

// --- back buffer -----------------------------------------------------------

void ForgetSolidPixels(WindowRecord* record);

// Marks the whole client area as needing WM_PAINT. The erase argument can only turn ErasePending
// on, so an earlier request to erase is never lost.
void InvalidateAll(WindowRecord* record, bool erase) {
    cairo_rectangle_int_t all{0, 0, Width(record->Rect), Height(record->Rect)};
    cairo_region_union_rectangle(record->Invalid, &all);
    record->ErasePending = record->ErasePending || erase;
}

// Brings the ARGB back buffer to the client size of Rect. It is called after every change that may
// have resized the window.
void EnsureBuffer(WindowRecord* record) {
    const int width = std::max(0, Width(record->Rect));
    const int height = std::max(0, Height(record->Rect));
    // When the size is unchanged, the buffer and its pixels are left alone, so a move without a
    // resize costs nothing here.
    if (record->Buffer != nullptr && record->Surface.Width == width &&
        record->Surface.Height == height) {
        return;
    }
    cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (record->Buffer != nullptr) {
        // Keep what was painted where it still fits; the rest is invalid anyway.
        cairo_t* cr = cairo_create(fresh);
        // SOURCE copies the old pixels together with their alpha instead of blending them onto the
        // clear new surface. A smaller new buffer simply clips the copy.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, record->Buffer, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(record->Buffer);
    }
    // The keyed copy still has the old size. It is dropped so UpdateKeyed rebuilds it at the new
    // size, and the outline found from it is dropped too.
    if (record->Keyed != nullptr) {
        cairo_surface_destroy(record->Keyed);
        record->Keyed = nullptr;
        ForgetSolidPixels(record);
    }
    record->Buffer = fresh;
    cairo_surface_flush(fresh);
    // The surface passed to procedures as WM_PAINT's wParam, and as the HDC from BeginPaint,
    // points straight into cairo's pixels. After writing them, the surface must be marked dirty,
    // as PaintNow and EndPaint do.
    record->Surface.Pixels = cairo_image_surface_get_data(fresh);
    record->Surface.Width = width;
    record->Surface.Height = height;
    record->Surface.Stride = cairo_image_surface_get_stride(fresh);
    // The clip starts as the whole buffer. PaintNow and BeginPaint narrow it to the invalid area.
    record->Surface.Clip = RECT{0, 0, width, height};
    // The old invalid region may reach outside the new size. It is replaced by an empty region,
    // and then the whole new area is invalidated with erase.
    cairo_region_t* clipped = cairo_region_create();
    cairo_region_destroy(record->Invalid);
    record->Invalid = clipped;
    InvalidateAll(record, true);
}

// --- shapes ----------------------------------------------------------------

// Without a compositor a per-pixel window shows the pixels from this alpha up
// as opaque and cuts the rest away.
constexpr std::uint32_t HARD_OUTLINE_ALPHA = 128;

// Rows of pixels of area that are at least least opaque, as a region.
cairo_region_t* SolidRegion(cairo_surface_t* surface, std::uint32_t least,
                            const cairo_rectangle_int_t& area) {
    // Flushing makes pending cairo drawing reach the pixel data read below.
    cairo_surface_flush(surface);
    const int x0 = std::max(0, area.x);
    const int y0 = std::max(0, area.y);
    // width and height here are the exclusive right and bottom limits, clamped to the surface. For
    // example area x=10, width=50 on a 40-pixel-wide surface scans x from 10 to 39.
    const int width = std::min(cairo_image_surface_get_width(surface), area.x + area.width);
    const int height = std::min(cairo_image_surface_get_height(surface), area.y + area.height);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Alpha is the top byte of an ARGB32 pixel. With least = 1, any pixel that is not fully clear
    // counts as solid.
    auto solid = [least](std::uint32_t p) {
        return (p >> 24) >= least;
    };
    // Each run of solid pixels in a row becomes a rectangle one pixel high. The region built below
    // is the union of them all.
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = y0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        int x = x0;
        while (x < width) {
            while (x < width && !solid(row[x])) {
                ++x;
            }
            const int start = x;
            while (x < width && solid(row[x])) {
                ++x;
            }
            if (x > start) {
                runs.push_back(cairo_rectangle_int_t{start, y, x - start, 1});
            }
        }
    }
    return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

// Adds the rectangles of visible hosted children, as stored by PlaceChild. This keeps the outline
// from cutting away a child that sits over clear pixels.
void AddChildAreas(WindowRecord* record, cairo_region_t* region) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(record->Overlay));
    for (GList* it = children; it != nullptr; it = it->next) {
        GtkWidget* child = GTK_WIDGET(it->data);
        if (!gtk_widget_get_visible(child)) {
            continue;
        }
        auto* rect = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
        if (rect != nullptr) {
            cairo_rectangle_int_t area{rect->left, rect->top, Width(*rect), Height(*rect)};
            cairo_region_union_rectangle(region, &area);
        }
    }
    g_list_free(children);
}

// The surface the outline is found from. Colour-key windows use the keyed copy, per-pixel windows
// use the uploaded picture, and plain windows use nothing, which gives no pixel-based outline.
cairo_surface_t* ShownSurface(WindowRecord* record) {
    return record->Layer == LayerMode::ColorKey   ? record->Keyed
           : record->Layer == LayerMode::PerPixel ? record->Picture
                                                  : nullptr;
}

// Without a compositor nothing can be half see-through: a per-pixel window
// keeps what is at least half opaque (drawn solid) and loses the rest.
std::uint32_t LeastSolidAlpha(WindowRecord* record) {
    // For example a pixel of alpha 100 is solid when composited (100 >= 1) but cut away on an
    // uncomposited screen (100 < 128). Colour-key windows always use 1.
    return record->Layer == LayerMode::PerPixel && !record->Composited ? HARD_OUTLINE_ALPHA : 1;
}

// Called whenever what is shown is replaced, or what counts as solid
// changes: the next outline is found from every pixel again.
void ForgetSolidPixels(WindowRecord* record) {
    if (record->SolidPixels != nullptr) {
        cairo_region_destroy(record->SolidPixels);
        record->SolidPixels = nullptr;
    }
}

// Caches the solid region of the whole shown surface. A full scan of every pixel happens only
// after ForgetSolidPixels; between scans, UpdateSolidPixels patches the cache area by area.
cairo_region_t* SolidPixelsOf(WindowRecord* record) {
    cairo_surface_t* shown = ShownSurface(record);
    if (shown == nullptr) {
        return nullptr;
    }
    if (record->SolidPixels == nullptr) {
        const cairo_rectangle_int_t all{0, 0, cairo_image_surface_get_width(shown),
                                        cairo_image_surface_get_height(shown)};
        record->SolidPixels = SolidRegion(shown, LeastSolidAlpha(record), all);
    }
    return record->SolidPixels;
}

// Painting changed area of what is shown: only that part is looked at again.
void UpdateSolidPixels(WindowRecord* record, const cairo_rectangle_int_t& area) {
    cairo_surface_t* shown = ShownSurface(record);
    // With no cached region there is nothing to patch, because the next SolidPixelsOf scans
    // everything anyway.
    if (record->SolidPixels == nullptr || shown == nullptr) {
        return;
    }
    // The area is cut out of the cache and scanned again. Pixels that became clear drop out, and
    // newly solid ones are added back.
    cairo_region_subtract_rectangle(record->SolidPixels, &area);
    cairo_region_t* now = SolidRegion(shown, LeastSolidAlpha(record), area);
    cairo_region_union(record->SolidPixels, now);
    cairo_region_destroy(now);
}

// Builds one outline from the region set by SetWindowRegion, the solid pixels and the hosted
// children. The same outline is used as the visible shape and as the input shape; a null outline
// removes both.
void ApplyShapes(WindowRecord* record) {
    GdkWindow* gdk = GdkOf(record);
    if (gdk == nullptr) {
        return;
    }
    cairo_region_t* outline = nullptr;
    // The region rectangles are in client coordinates, and their union bounds everything else.
    if (record->HasRegion) {
        outline = cairo_region_create();
        for (const RECT& r : record->Region) {
            cairo_rectangle_int_t area{r.left, r.top, Width(r), Height(r)};
            cairo_region_union_rectangle(outline, &area);
        }
    }
    if (cairo_region_t* pixels = SolidPixelsOf(record)) {
        // The see-through parts are cut out of the window's outline, not only
        // out of its input: window managers copy the outline to their frames
        // but not the input shape, and without a compositor the cut is also
        // what makes the parts see-through. Clear pixels look the same
        // either way.
        cairo_region_t* solid = cairo_region_copy(pixels);
        AddChildAreas(record, solid);
        if (outline != nullptr) {
            // With both present, the window shows only where it is solid and also inside the
            // region.
            cairo_region_intersect(solid, outline);
            cairo_region_destroy(outline);
        }
        outline = solid;
    }
    // Unchanged outlines are not sent again: every change makes the window
    // manager reshape its frame, and some compositors only notice a shape
    // when the window is mapped or moved.
    const bool same = (outline == nullptr && record->AppliedShape == nullptr) ||
                      (outline != nullptr && record->AppliedShape != nullptr &&
                       cairo_region_equal(outline, record->AppliedShape));
    if (!same) {
        gdk_window_shape_combine_region(gdk, outline, 0, 0);
        gdk_window_input_shape_combine_region(gdk, outline, 0, 0);
        if (record->AppliedShape != nullptr) {
            cairo_region_destroy(record->AppliedShape);
        }
        // A copy is kept because outline is destroyed below. AppliedShape is the state the next
        // call compares against.
        record->AppliedShape = outline != nullptr ? cairo_region_copy(outline) : nullptr;
    }
    if (outline != nullptr) {
        cairo_region_destroy(outline);
    }
}

// Copies the painted area into the screen copy, making key pixels clear.
void UpdateKeyed(WindowRecord* record, const cairo_rectangle_int_t& area) {
    const int width = record->Surface.Width;
    const int height = record->Surface.Height;
    // Created when first needed, at the current buffer size. EnsureBuffer drops it whenever the
    // size changes, so the two sizes always match.
    if (record->Keyed == nullptr) {
        record->Keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_flush(record->Buffer);
    cairo_surface_flush(record->Keyed);
    // The key is compared as an opaque ARGB32 pixel. Only painted pixels of exactly that colour
    // with full alpha become clear; for example a key of RGB(255,0,255) matches only 0xFFFF00FF.
    const std::uint32_t key = 0xFF000000u | (GetRValue(record->ColorKey) << 16) |
                              (GetGValue(record->ColorKey) << 8) | GetBValue(record->ColorKey);
    const int srcStride = cairo_image_surface_get_stride(record->Buffer);
    const int dstStride = cairo_image_surface_get_stride(record->Keyed);
    unsigned char* src = cairo_image_surface_get_data(record->Buffer);
    unsigned char* dst = cairo_image_surface_get_data(record->Keyed);
    const int x0 = std::max(0, area.x);
    const int y0 = std::max(0, area.y);
    // The area is clamped to the buffer. An area wholly outside copies nothing and leaves the
    // solid cache as it is.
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
    // Built once per picture; UpdateLayeredWindow drops it when a new picture arrives. With no
    // picture, null is returned.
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
            // Pixels under the threshold become fully clear, matching the outline that cuts them
            // away.
            if (a < HARD_OUTLINE_ALPHA) {
                dst[x] = 0;
                continue;
            }
            // Undoes premultiplication with rounding. For example a channel of 64 at alpha 128
            // gives (64*255+64)/128 = 128, and the result is capped at 255 in case a channel
            // exceeds its alpha.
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

// --- painting ----------------------------------------------------------------

// Sends WM_PAINT for the invalid area. fromDraw: the screen is being drawn
// right now, so no further screen update is queued.
void PaintNow(HWND hwnd, bool fromDraw) {
    WindowRecord* record = FindRecord(hwnd);
    // Skipped while a paint is already running, so WM_PAINT is never re-entered. Also skipped for
    // per-pixel windows, whose pixels come from UpdateLayeredWindow, and when nothing is invalid.
    if (record == nullptr || record->Painting || record->Layer == LayerMode::PerPixel ||
        cairo_region_is_empty(record->Invalid)) {
        return;
    }
    cairo_rectangle_int_t area;
    cairo_region_get_extents(record->Invalid, &area);
    // The procedure sees one clip rectangle, the bounding box of the invalid region. For example
    // invalid parts (0,0,10,10) and (50,50,60,60) give a clip of (0,0,60,60).
    record->Surface.Clip = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    record->Painting = true;
    record->PaintBegun = false;
    // A copy of what was asked, so it can be subtracted afterwards if the procedure never calls
    // BeginPaint.
    cairo_region_t* asked = cairo_region_copy(record->Invalid);
    CallProcedure(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(&record->Surface), 0);
    // The procedure may have destroyed the window, which frees the record, so the record is looked
    // up again before any further use.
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
    // A colour-key window shows its keyed copy. The newly painted area is copied and keyed, and
    // the outline follows the new pixels.
    if (record->Layer == LayerMode::ColorKey) {
        UpdateKeyed(record, area);
        ApplyShapes(record);
    }
    // When called from OnDraw, the screen is already being drawn. Otherwise the painted area is
    // queued so it reaches the screen.
    if (!fromDraw) {
        RECT r{area.x, area.y, area.x + area.width, area.y + area.height};
        QueueScreenUpdate(record, &r);
    }
}

// Handles the draw signal in two steps. First the procedure repaints any invalid area into the
// back buffer, then the surface that fits the layer mode is copied onto the widget.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    PaintNow(hwnd, true);
    // Looked up again, since painting may have destroyed the window.
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_surface_t* shown = record->Buffer;
    if (record->Layer == LayerMode::PerPixel) {
        // Uncomposited per-pixel windows show the hard-outline picture. If HardOutlinePicture
        // returns null, only the black fill below is painted.
        shown = record->Composited ? record->Picture : HardOutlinePicture(record);
    } else if (record->Layer == LayerMode::ColorKey && record->Keyed != nullptr) {
        shown = record->Keyed;
    }
    // Plain windows, and every layered window on an uncomposited screen, are filled black first so
    // no stray alpha reaches the screen. The shown surface is then blended over that black.
    const bool opaque = record->Layer == LayerMode::Plain || !record->Composited;
    if (opaque || shown == nullptr) {
        // An ordinary window is opaque whatever alpha its painting left.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    if (shown != nullptr) {
        cairo_set_source_surface(cr, shown, 0, 0);
        // LWA_ALPHA fades the whole window only when a compositor can show the fade. SOURCE with a
        // paint alpha replaces the pixels with the faded copy.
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

// --- geometry --------------------------------------------------------------

void SendMoveSize(HWND hwnd, const RECT& before, const RECT& after) {
    // WM_MOVE carries the new top-left and WM_SIZE the new client size, each sent only when that
    // part changed. The size kind follows the iconic and maximized state.
    if (before.left != after.left || before.top != after.top) {
        CallProcedure(hwnd, WM_MOVE, 0, PackPoint(after.left, after.top));
    }
    // The WM_MOVE handler may have destroyed the window, so WM_SIZE is sent only if the window
    // still exists.
    if (FindRecord(hwnd) == nullptr) {
        return;
    }
    if (Width(before) != Width(after) || Height(before) != Height(after)) {
        WindowRecord* record = FindRecord(hwnd);
        const WPARAM kind = record->Iconic      ? SIZE_MINIMIZED
                            : record->Maximized ? SIZE_MAXIMIZED
                                                : SIZE_RESTORED;
        CallProcedure(hwnd, WM_SIZE, kind, PackPoint(Width(after), Height(after)));
    }
}

// Takes a geometry the window manager reported as the window's own.
void AdoptGeometry(HWND hwnd, const RECT& reported) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || SameRect(record->Rect, reported)) {
        return;
    }
    const RECT before = record->Rect;
    record->Rect = reported;
    // The buffer is resized before WM_MOVE and WM_SIZE are sent, so the procedure always paints
    // into a buffer of the new size.
    EnsureBuffer(record);
    // A move alone needs no redraw, but a size change redraws the whole widget.
    if (Width(before) != Width(reported) || Height(before) != Height(reported)) {
        QueueScreenUpdate(record, nullptr);
    }
    SendMoveSize(hwnd, before, reported);
}

// The window manager did not give us the geometry we asked for (it may
// constrain a window, or the window is not mapped): its word is final.
gboolean OnSettle(gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return G_SOURCE_REMOVE;
    }
    // The id is cleared first, because this source ends on return and must not be removed again
    // later.
    record->SettleTimer = 0;
    record->RequestPending = false;
    // An unmapped window keeps its own Rect; reports are adopted only for a mapped window.
    if (gtk_widget_get_mapped(record->Window)) {
        AdoptGeometry(hwnd, record->Reported);
    }
    return G_SOURCE_REMOVE;
}

// Counted from the last report, not from our request: a busy loop delivers
// stale reports late, and they must not start the clock.
constexpr guint SETTLE_MS = 1000;

// Marks Rect as just asked of the window manager. Later reports are checked against Requested and
// not adopted until one matches or the settle timer fires.
void NoteRequest(WindowRecord* record) {
    record->RequestPending = true;
    record->Requested = record->Rect;
    // A running countdown belongs to an earlier request, so it is cancelled.
    if (record->SettleTimer != 0) {
        g_source_remove(record->SettleTimer);
        record->SettleTimer = 0;
    }
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    // The event gives the outer position and size in screen coordinates. They are kept in Reported
    // even when not adopted now, so the settle timer can adopt them later.
    const RECT reported{event->x, event->y, event->x + event->width, event->y + event->height};
    record->Reported = reported;
    // Nothing but this process places a window that is not on the screen,
    // and the toolkit moves an unmapped window only when it maps it: what
    // the server reports for one is stale, never a decision to adopt. A
    // window parked out of sight would otherwise be pulled to the stale
    // position, and into view, a moment later.
    if (!gtk_widget_get_mapped(record->Window)) {
        return FALSE;
    }
    // While a request is pending, a matching report ends it at once, and any other report restarts
    // the one-second countdown. For example reports at 0 ms and 600 ms settle at 1600 ms, unless a
    // matching report arrives first.
    if (record->RequestPending) {
        if (record->SettleTimer != 0) {
            g_source_remove(record->SettleTimer);
            record->SettleTimer = 0;
        }
        if (!SameRect(reported, record->Requested)) {
            record->SettleTimer = g_timeout_add(SETTLE_MS, OnSettle, data);
            return FALSE;
        }
        record->RequestPending = false;
    }
    AdoptGeometry(hwnd, reported);
    return FALSE;
}

// Skips the taskbar and pager for tool windows and owned windows, unless WS_EX_APPWINDOW asks for
// an entry anyway.
void ApplyTaskbarHint(WindowRecord* record) {
    const bool app = (record->ExStyle & WS_EX_APPWINDOW) != 0;
    const bool tool = (record->ExStyle & WS_EX_TOOLWINDOW) != 0;
    const bool skip = !app && (tool || record->Owner != nullptr);
    GtkWindow* window = GTK_WINDOW(record->Window);
    gtk_window_set_skip_taskbar_hint(window, skip);
    gtk_window_set_skip_pager_hint(window, skip);
}

// --- input -----------------------------------------------------------------

WPARAM KeysFromState(guint state) {
    // Turns GDK button and modifier state into MK_ flags. GDK numbers the right button 3 and the
    // middle button 2.
    WPARAM keys = 0;
    if ((state & GDK_BUTTON1_MASK) != 0) {
        keys |= MK_LBUTTON;
    }
    if ((state & GDK_BUTTON3_MASK) != 0) {
        keys |= MK_RBUTTON;
    }
    if ((state & GDK_BUTTON2_MASK) != 0) {
        keys |= MK_MBUTTON;
    }
    if ((state & GDK_SHIFT_MASK) != 0) {
        keys |= MK_SHIFT;
    }
    if ((state & GDK_CONTROL_MASK) != 0) {
        keys |= MK_CONTROL;
    }
    return keys;
}

// Buttons beyond 3, such as side buttons, give 0. The press and release handlers post nothing for
// them.
WPARAM ButtonKey(guint button) {
    switch (button) {
    case 1:
        return MK_LBUTTON;
    case 2:
        return MK_MBUTTON;
    case 3:
        return MK_RBUTTON;
    default:
        return 0;
    }
}

// Client coordinates of a pointer event, wherever inside the window it hit.
POINT ClientPoint(WindowRecord* record, GdkWindow* eventWindow, double x, double y, double rootX,
                  double rootY) {
    // Events on the window's own GdkWindow already carry client coordinates. Events from a child's
    // GdkWindow are converted from the root position, so root (150,220) with a window at (100,200)
    // gives (50,20).
    if (eventWindow == GdkOf(record)) {
        return POINT{static_cast<int>(x), static_cast<int>(y)};
    }
    return POINT{static_cast<int>(rootX) - record->Rect.left,
                 static_cast<int>(rootY) - record->Rect.top};
}

// The message's screen point is the event's root position, truncated to whole pixels.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, guint32 time, double rootX,
                double rootY) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = time;
    msg.pt = POINT{static_cast<int>(rootX), static_cast<int>(rootY)};
    return msg;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || event->type != GDK_BUTTON_PRESS) {
        // The toolkit's own double-click events are replaced by ours below.
        return TRUE;
    }
    const WPARAM buttonKey = ButtonKey(event->button);
    if (buttonKey == 0) {
        return FALSE;
    }
    // The press is kept for WM_SYSCOMMAND: SC_MOVE and SC_SIZE start their drags with this button,
    // position and time.
    record->PressButton = event->button;
    record->PressRootX = event->x_root;
    record->PressRootY = event->y_root;
    record->PressTime = event->time;
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);

    // Fallbacks for when the settings do not supply values; the user's double-click time and
    // distance normally replace them.
    gint doubleTime = 400;
    gint doubleDistance = 5;
    g_object_get(gtk_widget_get_settings(record->Window), "gtk-double-click-time", &doubleTime,
                 "gtk-double-click-distance", &doubleDistance, nullptr);
    // A press counts as a double click only for classes with CS_DBLCLKS, on the same button, and
    // within the time and distance of the last press. It is never double right after a double, so
    // a third quick click is a plain down again.
    const bool isDouble = (record->Class->Info.Style & CS_DBLCLKS) != 0 &&
                          !record->ClickWasDouble && record->ClickButton == event->button &&
                          event->time - record->ClickTime <= static_cast<guint32>(doubleTime) &&
                          std::abs(pt.x - record->ClickX) <= doubleDistance &&
                          std::abs(pt.y - record->ClickY) <= doubleDistance;
    // This press becomes the reference for the next one, whether or not it was a double.
    record->ClickWasDouble = isDouble;
    record->ClickButton = event->button;
    record->ClickTime = event->time;
    record->ClickX = pt.x;
    record->ClickY = pt.y;

    UINT message = 0;
    switch (event->button) {
    case 1:
        message = isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        break;
    case 2:
        message = isDouble ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
    // Only buttons 1 to 3 get this far, so the default case is the right button.
    default:
        message = isDouble ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        break;
    }
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, message, KeysFromState(event->state) | buttonKey, PackPoint(pt.x, pt.y),
                    event->time, event->x_root, event->y_root));
    // Returning TRUE stops the toolkit from handling the press any further.
    return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    const WPARAM buttonKey = ButtonKey(event->button);
    if (record == nullptr || buttonKey == 0) {
        return FALSE;
    }
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);
    const UINT message = event->button == 1   ? WM_LBUTTONUP
                         : event->button == 2 ? WM_MBUTTONUP
                                              : WM_RBUTTONUP;
    // The released button is removed from the key flags, since it is no longer down.
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, message, KeysFromState(event->state) & ~buttonKey, PackPoint(pt.x, pt.y),
                    event->time, event->x_root, event->y_root));
    return TRUE;
}

gboolean OnHoverTimer(gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return G_SOURCE_REMOVE;
    }
    record->HoverTimer = 0;
    // Hover fires once per TrackMouseEvent request, and only while the pointer is still inside.
    // The flag is cleared before posting.
    if ((record->TrackFlags & TME_HOVER) != 0 && record->PointerInside) {
        record->TrackFlags &= ~TME_HOVER;
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = WM_MOUSEHOVER;
        msg.wParam = record->PointerKeys;
        msg.lParam = PackPoint(record->PointerClient.x, record->PointerClient.y);
        // There is no event timestamp here, so the monotonic clock in milliseconds is used
        // instead.
        msg.time = static_cast<DWORD>(g_get_monotonic_time() / 1000);
        // The screen point is rebuilt from the last client position and the current window origin.
        msg.pt = POINT{record->Rect.left + record->PointerClient.x,
                       record->Rect.top + record->PointerClient.y};
        CMessageQueue::Instance().Post(msg);
    }
    return G_SOURCE_REMOVE;
}

// Every pointer motion restarts the countdown, so WM_MOUSEHOVER comes only after the pointer has
// rested for HoverMs.
void RestartHoverTimer(WindowRecord* record) {
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
        record->HoverTimer = 0;
    }
    if ((record->TrackFlags & TME_HOVER) != 0 && record->PointerInside) {
        record->HoverTimer = g_timeout_add(record->HoverMs, OnHoverTimer, Data(record->Handle));
    }
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);
    // Motion marks the pointer inside even when no enter event came first.
    record->PointerInside = true;
    PointerHwnd = hwnd;
    record->PointerClient = pt;
    record->PointerKeys = KeysFromState(event->state);
    RestartHoverTimer(record);
    CMessageQueue::Instance().PostMouseMove(MakeMessage(hwnd, WM_MOUSEMOVE, record->PointerKeys,
                                                        PackPoint(pt.x, pt.y), event->time,
                                                        event->x_root, event->y_root));
    return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    // Each discrete step gives one WHEEL_DELTA. Smooth scrolling scales delta_y and negates it so
    // downward scrolling is negative, as GDK_SCROLL_DOWN is; for example delta_y 0.5 gives -60.
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP) {
        delta = WHEEL_DELTA;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        delta = -WHEEL_DELTA;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        delta = static_cast<int>(-event->delta_y * WHEEL_DELTA);
    }
    // Horizontal scrolling, and smooth steps smaller than 1/120, give 0 and are swallowed without
    // a message.
    if (delta == 0) {
        return TRUE;
    }
    // The key flags fill the low word and the signed delta the high word, so -120 is stored as
    // 0xFF88.
    const WPARAM wParam = (KeysFromState(event->state) & 0xFFFF) |
                          (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16);
    // The wheel reports screen coordinates.
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, WM_MOUSEWHEEL, wParam,
                    PackPoint(static_cast<int>(event->x_root), static_cast<int>(event->y_root)),
                    event->time, event->x_root, event->y_root));
    return TRUE;
}

gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    // Crossings caused by grabs and ungrabs are ignored; only real pointer movement counts.
    if (record == nullptr || event->mode != GDK_CROSSING_NORMAL) {
        return FALSE;
    }
    record->PointerInside = true;
    PointerHwnd = hwnd;
    // The current cursor is set on the window the pointer has just entered.
    ApplyCursor(record, GetCursor());
    return FALSE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || event->mode != GDK_CROSSING_NORMAL) {
        return FALSE;
    }
    // Moving onto a hosted child counts as leaving, as it does for a
    // child window elsewhere.
    record->PointerInside = false;
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
        record->HoverTimer = 0;
    }
    // A tracked leave posts WM_MOUSELEAVE once and ends all tracking, hover included.
    if ((record->TrackFlags & TME_LEAVE) != 0) {
        record->TrackFlags = 0;
        CMessageQueue::Instance().Post(
            MakeMessage(hwnd, WM_MOUSELEAVE, 0, 0, event->time, event->x_root, event->y_root));
    }
    // Hover tracking ends on every leave, so a new TrackMouseEvent call is needed after the
    // pointer returns.
    record->TrackFlags &= ~TME_HOVER;
    return FALSE;
}

// Maps GDK key symbols to virtual-key codes. Upper- and lower-case letters give the same code, so
// 'a' and 'A' both give 'A'. Any key not listed gives 0, which OnKey ignores.
UINT VirtualKey(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return 'A' + (keyval - GDK_KEY_a);
    }
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        return 'A' + (keyval - GDK_KEY_A);
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return '0' + (keyval - GDK_KEY_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
        return VK_F1 + (keyval - GDK_KEY_F1);
    }
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return VK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return VK_TAB;
    case GDK_KEY_BackSpace:
        return VK_BACK;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_space:
        return VK_SPACE;
    case GDK_KEY_Delete:
        return VK_DELETE;
    case GDK_KEY_Insert:
        return VK_INSERT;
    case GDK_KEY_Home:
        return VK_HOME;
    case GDK_KEY_End:
        return VK_END;
    case GDK_KEY_Page_Up:
        return VK_PRIOR;
    case GDK_KEY_Page_Down:
        return VK_NEXT;
    case GDK_KEY_Left:
        return VK_LEFT;
    case GDK_KEY_Right:
        return VK_RIGHT;
    case GDK_KEY_Up:
        return VK_UP;
    case GDK_KEY_Down:
        return VK_DOWN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return VK_MENU;
    default:
        return 0;
    }
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    // Keys for a hosted child that has the focus go to the child.
    if (gtk_window_get_focus(GTK_WINDOW(widget)) != nullptr) {
        return FALSE;
    }
    const UINT vk = VirtualKey(event->keyval);
    if (vk == 0) {
        return FALSE;
    }
    const bool press = event->type == GDK_KEY_PRESS;
    // With Alt held, or for the Alt key itself, the message becomes a system key message.
    const bool alt = (event->state & GDK_MOD1_MASK) != 0 || vk == VK_MENU;
    const UINT message =
        press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // A repeat count of 1 in the low word, and the low byte of the hardware keycode as the scan
    // code in bits 16 to 23.
    LPARAM lParam = 1 | (static_cast<LPARAM>(event->hardware_keycode & 0xFF) << 16);
    if (!press) {
        // Releases set the top two bits, the previous-state and transition flags of a key-up
        // message.
        lParam |= static_cast<LPARAM>(0xC0000000u);
    }
    // Key messages carry 0,0 as their screen point.
    const MSG msg = MakeMessage(hwnd, message, vk, lParam, event->time, 0, 0);
    // Only plain key-downs are remembered for TranslateKeyMessage, so system keys never produce
    // WM_CHAR.
    if (message == WM_KEYDOWN) {
        LastKeyDown = msg;
        const gunichar c = gdk_keyval_to_unicode(event->keyval);
        // Return becomes a carriage return. Keys with no Unicode character give 0, which produces
        // no WM_CHAR.
        LastKeyChar = (vk == VK_RETURN) ? L'\r' : static_cast<wchar_t>(c);
    }
    CMessageQueue::Instance().Post(msg);
    return TRUE;
}

// Handles the window manager's close request. SC_CLOSE, when handled by default, becomes WM_CLOSE
// and then DestroyWindow, so a procedure that handles either message can keep the window open.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) != nullptr) {
        // A command waiting in a nested loop finishes before the window
        // is asked to close.
        if (ArePostedMessagesHeld()) {
            PostWindowMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            CallProcedure(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    // The window goes when its procedure destroys it, not before.
    return TRUE;
}

// A reparenting window manager copies the input shape to its frame only
// when told of a change after it manages the window; shapes set while the
// window was being mapped would leave the frame catching clicks meant to
// fall through, so they are set again once the window is on the screen.
gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
    if (WindowRecord* record = FindRecord(FromData(data))) {
        // Sent again even when unchanged: an outline the window manager
        // read before it managed the window may never reach its frame, which
        // then shows black and takes the clicks where the window is clear.
        if (record->AppliedShape != nullptr) {
            cairo_region_destroy(record->AppliedShape);
            record->AppliedShape = nullptr;
        }
        // With the cached shape cleared, ApplyShapes sees a change and sends the outline to the
        // window the manager now handles.
        ApplyShapes(record);
    }
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    const bool iconic = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (maximized != record->Maximized && record->RequestPending) {
        // The window manager now chooses the geometry; ours is void.
        record->RequestPending = false;
        if (record->SettleTimer != 0) {
            g_source_remove(record->SettleTimer);
            record->SettleTimer = 0;
            // Only a request still waiting on its settle timer is adopted here, from the last
            // report. The adoption sends messages that may destroy the window.
            AdoptGeometry(hwnd, record->Reported);
            record = FindRecord(hwnd);
            if (record == nullptr) {
                return FALSE;
            }
        }
    }
    // WM_SIZE carries the current client size whenever the iconic or maximized state changes; for
    // example maximizing sends SIZE_MAXIMIZED.
    if (iconic != record->Iconic || maximized != record->Maximized) {
        record->Iconic = iconic;
        record->Maximized = maximized;
        const WPARAM kind = iconic ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        CallProcedure(hwnd, WM_SIZE, kind, PackPoint(Width(record->Rect), Height(record->Rect)));
    }
    return FALSE;
}

void OnActiveChanged(GObject* object, GParamSpec*, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    const bool active = gtk_window_is_active(GTK_WINDOW(object));
    // Repeated notifications with the same state send nothing, so WM_ACTIVATE comes only on a real
    // change.
    if (active == record->Active) {
        return;
    }
    record->Active = active;
    CallProcedure(hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

// Places a hosted child at the rectangle PlaceChild stored, at least 1x1 pixels. A child without
// one is left to the overlay's own layout.
gboolean OnChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
    auto* rect = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
    if (rect == nullptr) {
        return FALSE;
    }
    allocation->x = rect->left;
    allocation->y = rect->top;
    allocation->width = std::max(1, Width(*rect));
    allocation->height = std::max(1, Height(*rect));
    return TRUE;
}

GdkPixbuf* IconPixbuf(const IconImage& icon) {
    // Rejects empty sizes and pixel data shorter than width*height*4 bytes; for example a 16x16
    // icon needs 1024 bytes.
    if (icon.Width <= 0 || icon.Height <= 0 ||
        icon.Bgra.size() < static_cast<std::size_t>(icon.Width) * icon.Height * 4) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.Width, icon.Height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < icon.Height; ++y) {
        for (int x = 0; x < icon.Width; ++x) {
            // The input is premultiplied BGRA in rows with no padding. The output is straight RGBA
            // in the pixbuf's own row stride.
            const std::uint8_t* in = &icon.Bgra[(static_cast<std::size_t>(y) * icon.Width + x) * 4];
            guchar* out = pixels + y * stride + x * 4;
            const int a = in[3];
            // Straight colours for the toolkit.
            auto unpremultiply = [a](int c) {
                // Fully clear pixels become clear black; other channels are rounded as in
                // HardOutlinePicture.
                return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a);
            };
            out[0] = static_cast<guchar>(unpremultiply(in[2]));
            out[1] = static_cast<guchar>(unpremultiply(in[1]));
            out[2] = static_cast<guchar>(unpremultiply(in[0]));
            out[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

// A compositor started or stopped: see-through windows switch between soft
// edges and a hard outline.
void OnCompositedChanged(GdkScreen* screen, gpointer) {
    const bool composited = gdk_screen_is_composited(screen);
    // Handles are copied under the lock and each record is handled afterwards. The work below
    // calls FindRecord, which takes the same non-recursive lock.
    std::vector<HWND> handles;
    {
        std::lock_guard guard(TableLock);
        for (const auto& [key, record] : Windows) {
            handles.push_back(record->Handle);
        }
    }
    for (HWND hwnd : handles) {
        WindowRecord* record = FindRecord(hwnd);
        // Windows without an alpha visual cannot show partial alpha either way, so their state is
        // left as it is.
        if (record == nullptr || !record->AlphaVisual || record->Composited == composited) {
            continue;
        }
        record->Composited = composited;
        ForgetSolidPixels(record);
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
    }
}

void WatchCompositing(GdkScreen* screen) {
    // Connects a handler only when the screen differs from the one passed last time, so repeated
    // calls for the same screen add no second handler.
    static GdkScreen* watched = nullptr;
    if (watched != screen) {
        watched = screen;
        g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), nullptr);
    }
}

void BuildWidgets(WindowRecord* record) {
    // Creates the top-level window for a record whose Rect, styles, class and owner are already
    // set. It connects every signal with the handle as user data and realises the window.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    record->Window = window;
    GtkWindow* gtkWindow = GTK_WINDOW(window);
    // With no decorations, the window procedure draws the whole window. App-paintable keeps the
    // toolkit from painting a background under OnDraw.
    gtk_window_set_decorated(gtkWindow, FALSE);
    gtk_widget_set_app_paintable(window, TRUE);
    // The visual with alpha whenever the screen has one, composited or not:
    // a window cannot change its visual later, and a compositor may start
    // (or stop) at any time while the window lives.
    GdkScreen* screen = gtk_widget_get_screen(window);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    if (rgba != nullptr) {
        gtk_widget_set_visual(window, rgba);
        record->AlphaVisual = true;
        record->Composited = gdk_screen_is_composited(screen);
    }
    WatchCompositing(screen);
    gtk_window_set_title(gtkWindow, WideToUtf8(record->Title).c_str());
    // The toolkit is given at least 1x1, even when Rect is empty.
    gtk_window_set_default_size(gtkWindow, std::max(1, Width(record->Rect)),
                                std::max(1, Height(record->Rect)));
    gtk_window_move(gtkWindow, record->Rect.left, record->Rect.top);
    if (record->Class->Icon != nullptr) {
        gtk_window_set_icon(gtkWindow, record->Class->Icon);
    }
    // An owner that is a live window makes this window transient for it.
    if (WindowRecord* owner = FindRecord(record->Owner)) {
        gtk_window_set_transient_for(gtkWindow, GTK_WINDOW(owner->Window));
    }
    gtk_window_set_keep_above(gtkWindow, (record->ExStyle & WS_EX_TOPMOST) != 0);
    ApplyTaskbarHint(record);

    // The overlay fills the window and hosts child widgets above the painted buffer.
    record->Overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window), record->Overlay);
    gtk_widget_show(record->Overlay);

    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    // Callbacks receive the handle, not the record, so each one checks through FindRecord whether
    // the window still exists.
    const gpointer data = Data(record->Handle);
    g_signal_connect(window, "draw", G_CALLBACK(OnDraw), data);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), data);
    g_signal_connect(window, "button-press-event", G_CALLBACK(OnButtonPress), data);
    g_signal_connect(window, "button-release-event", G_CALLBACK(OnButtonRelease), data);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), data);
    g_signal_connect(window, "scroll-event", G_CALLBACK(OnScroll), data);
    g_signal_connect(window, "enter-notify-event", G_CALLBACK(OnEnter), data);
    g_signal_connect(window, "leave-notify-event", G_CALLBACK(OnLeave), data);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), data);
    g_signal_connect(window, "key-release-event", G_CALLBACK(OnKey), data);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), data);
    g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), data);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), data);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), data);
    g_signal_connect(record->Overlay, "get-child-position", G_CALLBACK(OnChildPosition), data);

    // Realised now, so that the window can be found (and posted to) by other
    // processes even while it is never shown.
    gtk_widget_realize(window);
    // The class hint is set after realising, because it needs the GdkWindow.
    SetClassHint(gtk_widget_get_window(window), WideToUtf8(record->Class->Info.Name));
}

// Window managers pull windows that are mapped entirely outside the screen
// back into view. A window shown out there is therefore kept unmapped:
// shown as far as its owner can tell, out of sight as it should be, and
// mapped once it is moved where it can be seen.
bool OutsideEveryMonitor(const RECT& rect) {
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        // The overlap test uses exclusive edges, so a window ending exactly at a monitor's left
        // edge does not touch that monitor.
        if (rect.left < area.x + area.width && rect.right > area.x &&
            rect.top < area.y + area.height && rect.bottom > area.y) {
            return false;
        }
    }
    // With no monitors at all, a window is not counted as outside, so it is mapped normally.
    return count > 0;
}

void MapNow(WindowRecord* record, bool activate) {
    GtkWindow* window = GTK_WINDOW(record->Window);
    // A parked window is kept unmapped but stays Visible in the record and keeps WS_VISIBLE.
    if (OutsideEveryMonitor(record->Rect)) {
        record->Parked = true;
        gtk_widget_hide(record->Window);
        return;
    }
    record->Parked = false;
    // Position and size are sent again before showing and noted as a request, so the first
    // configure reports are judged against them.
    gtk_window_set_focus_on_map(window, activate);
    gtk_window_move(window, record->Rect.left, record->Rect.top);
    gtk_window_resize(window, std::max(1, Width(record->Rect)), std::max(1, Height(record->Rect)));
    NoteRequest(record);
    gtk_widget_show(record->Window);
    // Shapes are applied right after showing; OnMapped sends them again once the window is mapped.
    ApplyShapes(record);
}

void ShowNow(HWND hwnd, bool activate) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    GtkWindow* window = GTK_WINDOW(record->Window);
    // On a first show, WM_SHOWWINDOW goes out before mapping. The procedure may hide or destroy
    // the window in reply, so both are checked again.
    if (!record->Visible) {
        record->Visible = true;
        record->Style |= WS_VISIBLE;
        CallProcedure(hwnd, WM_SHOWWINDOW, TRUE, 0);
        record = FindRecord(hwnd);
        if (record == nullptr || !record->Visible) {
            return;
        }
        if (record->Layer == LayerMode::ColorKey) {
            // The outline comes from the painted pixels; a window mapped with
            // none would never be drawn at all.
            PaintNow(hwnd, false);
            record = FindRecord(hwnd);
            if (record == nullptr || !record->Visible) {
                return;
            }
        }
        MapNow(record, activate);
    } else if (record->Parked) {
        if (!OutsideEveryMonitor(record->Rect)) {
            MapNow(record, activate);
        }
    } else if (activate) {
        GdkWindow* gdk = GdkOf(record);
        gtk_window_present_with_time(window, gdk != nullptr ? gdk_x11_get_server_time(gdk)
                                                            : GDK_CURRENT_TIME);
    }
}

void HideNow(HWND hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || !record->Visible) {
        return;
    }
    // The state changes before WM_SHOWWINDOW, so the procedure already sees the window as hidden.
    record->Visible = false;
    record->Parked = false;
    record->Style &= ~WS_VISIBLE;
    CallProcedure(hwnd, WM_SHOWWINDOW, FALSE, 0);
    record = FindRecord(hwnd);
    // The widget is hidden only if the procedure did not show the window again in the meantime.
    if (record != nullptr && !record->Visible) {
        gtk_widget_hide(record->Window);
    }
}

void SetIconic(HWND hwnd, bool iconic) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    GtkWindow* window = GTK_WINDOW(record->Window);
    if (iconic) {
        gtk_window_iconify(window);
    } else {
        gtk_window_deiconify(window);
    }
    // WM_SIZE follows the record change at once. When OnWindowState then reports the same state,
    // it sends no second WM_SIZE.
    if (record->Iconic != iconic) {
        record->Iconic = iconic;
        CallProcedure(hwnd, WM_SIZE, iconic ? SIZE_MINIMIZED : SIZE_RESTORED,
                      PackPoint(Width(record->Rect), Height(record->Rect)));
    }
}

// Applies SetWindowPos's insert-after value. Topmost and not-topmost change both the style bit and
// the keep-above hint; raising, lowering and restacking happen only for a visible window that has
// a GdkWindow.
void Restack(WindowRecord* record, HWND insertAfter) {
    GtkWindow* window = GTK_WINDOW(record->Window);
    GdkWindow* gdk = GdkOf(record);
    if (insertAfter == HWND_TOPMOST) {
        record->ExStyle |= WS_EX_TOPMOST;
        gtk_window_set_keep_above(window, TRUE);
        if (gdk != nullptr && record->Visible) {
            gdk_window_raise(gdk);
        }
    } else if (insertAfter == HWND_NOTOPMOST) {
        record->ExStyle &= ~WS_EX_TOPMOST;
        gtk_window_set_keep_above(window, FALSE);
    } else if (insertAfter == HWND_TOP) {
        if (gdk != nullptr && record->Visible) {
            gdk_window_raise(gdk);
        }
    } else if (insertAfter == HWND_BOTTOM) {
        if (gdk != nullptr && record->Visible) {
            gdk_window_lower(gdk);
        }
    } else if (WindowRecord* above = FindRecord(insertAfter)) {
        GdkWindow* sibling = GdkOf(above);
        if (gdk != nullptr && sibling != nullptr && record->Visible) {
            // FALSE to gdk_window_restack places this window directly below the sibling.
            gdk_window_restack(gdk, sibling, FALSE);
        }
    }
}

void DestroyWidgets(WindowRecord* record) {
    // Pending timers are removed first, so no callback stays queued for the handle.
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
    }
    if (record->SettleTimer != 0) {
        g_source_remove(record->SettleTimer);
    }
    if (record->Window != nullptr) {
        // Every handler connected with this handle as data is cut off before the widget is
        // destroyed, so no callback runs during destruction.
        g_signal_handlers_disconnect_matched(record->Window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, Data(record->Handle));
        g_signal_handlers_disconnect_matched(record->Overlay, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, Data(record->Handle));
        gtk_widget_destroy(record->Window);
    }
    if (record->Buffer != nullptr) {
        cairo_surface_destroy(record->Buffer);
    }
    if (record->Keyed != nullptr) {
        cairo_surface_destroy(record->Keyed);
    }
    if (record->Picture != nullptr) {
        cairo_surface_destroy(record->Picture);
    }
    if (record->HardPicture != nullptr) {
        cairo_surface_destroy(record->HardPicture);
    }
    if (record->Invalid != nullptr) {
        cairo_region_destroy(record->Invalid);
    }
    if (record->AppliedShape != nullptr) {
        cairo_region_destroy(record->AppliedShape);
    }
    ForgetSolidPixels(record);
}

} // namespace

bool IsLiveWindow(HWND hwnd) {
    std::lock_guard guard(TableLock);
    const auto it = Windows.find(Key(hwnd));
    // A record with no widget does not count as a live window.
    return it != Windows.end() && it->second->Window != nullptr;
}

WindowRecord* FindRecord(HWND hwnd) {
    // The lock covers only the lookup. The pointer returned stays valid until DestroyWindow erases
    // the record.
    if (hwnd == nullptr) {
        return nullptr;
    }
    std::lock_guard guard(TableLock);
    const auto it = Windows.find(Key(hwnd));
    return it == Windows.end() ? nullptr : it->second.get();
}

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    // The class procedure is called directly and at once; an unknown handle returns 0 without any
    // call.
    WNDPROC procedure = record->Class->Info.Procedure;
    return procedure(hwnd, message, wParam, lParam);
}

void BeforeMouseMessage(const MSG& msg) {
    // Every mouse message except the wheel is preceded by WM_SETCURSOR to its target. HTCLIENT is
    // in the low word and the mouse message in the high word, so the window can choose its cursor
    // first.
    if (msg.hwnd != nullptr && msg.message != WM_MOUSEWHEEL) {
        CallProcedure(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                      MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(msg.message)));
    }
}

bool TranslateKeyMessage(const MSG& msg) {
    // Only the exact WM_KEYDOWN that OnKey recorded yields a character, matched on window, key,
    // lParam and time. An older key-down dispatched later finds no match.
    if (msg.message != WM_KEYDOWN || LastKeyChar == 0 || msg.hwnd != LastKeyDown.hwnd ||
        msg.wParam != LastKeyDown.wParam || msg.lParam != LastKeyDown.lParam ||
        msg.time != LastKeyDown.time) {
        return false;
    }
    MSG charMsg = msg;
    charMsg.message = WM_CHAR;
    charMsg.wParam = static_cast<WPARAM>(LastKeyChar);
    LastKeyChar = 0;
    // Posted to the front of the queue, so the character is handled before input that was queued
    // after the key.
    CMessageQueue::Instance().PostFront(charMsg);
    return true;
}

HWND PointerTarget() {
    // Null once the window last under the pointer has been destroyed.
    return FindRecord(PointerHwnd) != nullptr ? PointerHwnd : nullptr;
}

GtkWindow* GetGtkWindow(HWND hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    return record != nullptr ? GTK_WINDOW(record->Window) : nullptr;
}

HWND FindWindowOfWidget(GtkWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    // Hosted widgets are matched through their top-level window, by a linear scan over all windows
    // under the lock.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    std::lock_guard guard(TableLock);
    for (const auto& [key, record] : Windows) {
        if (record->Window == top) {
            return record->Handle;
        }
    }
    return nullptr;
}

bool PlaceChild(HWND hwnd, GtkWidget* child, const RECT& rect) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || child == nullptr) {
        return false;
    }
    // The rectangle is stored on the widget itself and freed with it. OnChildPosition and
    // AddChildAreas read it from there.
    auto* stored = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
    if (stored == nullptr) {
        stored = new RECT(rect);
        g_object_set_data_full(G_OBJECT(child), "kelvo-rect", stored,
                               [](gpointer p) { delete static_cast<RECT*>(p); });
    } else {
        *stored = rect;
    }
    // For a child already hosted here, only its rectangle changes, and a new layout is requested.
    if (gtk_widget_get_parent(child) != record->Overlay) {
        gtk_overlay_add_overlay(GTK_OVERLAY(record->Overlay), child);
    }
    gtk_widget_queue_resize(child);
    // The outline includes child areas, so it is worked out again.
    ApplyShapes(record);
    return true;
}

bool RemoveChild(HWND hwnd, GtkWidget* child) {
    WindowRecord* record = FindRecord(hwnd);
    // Fails for a child that another window hosts, or that no window hosts.
    if (record == nullptr || child == nullptr || gtk_widget_get_parent(child) != record->Overlay) {
        return false;
    }
    gtk_container_remove(GTK_CONTAINER(record->Overlay), child);
    ApplyShapes(record);
    return true;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool RegisterWndClass(const WindowClassInfo& info) {
    return OnUi(false, [&] {
        if (info.Name.empty() || info.Procedure == nullptr) {
            return false;
        }
        InitializePlatform();
        const std::wstring key = Folded(info.Name);
        // A name already registered in any case is refused, so 'Main' after 'MAIN' fails.
        if (Classes.count(key) != 0) {
            return false;
        }
        auto record = std::make_unique<WindowClassRecord>();
        record->Info = info;
        // The icon is converted once and shared by every window of the class. It is null when the
        // icon data is unusable.
        record->Icon = IconPixbuf(info.Icon);
        Classes.emplace(key, std::move(record));
        return true;
    });
}

HWND CreateWindowHandle(DWORD exStyle, std::wstring_view className, std::wstring_view title,
                        DWORD style, int x, int y, int width, int height, HWND owner,
                        void* createParam) {
    return OnUi(static_cast<HWND>(nullptr), [&]() -> HWND {
        if (!InitializePlatform()) {
            return nullptr;
        }
        const auto cls = Classes.find(Folded(className));
        if (cls == Classes.end()) {
            return nullptr;
        }
        auto owned = std::make_unique<WindowRecord>();
        WindowRecord* record = owned.get();
        {
            // The handle is assigned and the record stored before any message is sent, because
            // every message below finds the window by its handle. Handles step by 0x10: 0x10000,
            // 0x10010, and so on.
            std::lock_guard guard(TableLock);
            record->Handle = reinterpret_cast<HWND>(NextHandle);
            NextHandle += 0x10;
            Windows.emplace(Key(record->Handle), std::move(owned));
        }
        const HWND hwnd = record->Handle;
        record->Class = cls->second.get();
        // WS_VISIBLE is held back until ShowNow sets it, once the window is actually shown.
        record->Style = style & ~WS_VISIBLE;
        record->ExStyle = exStyle;
        record->Title = std::wstring(title);
        // An owner that is not a live window is dropped.
        record->Owner = FindRecord(owner) != nullptr ? owner : nullptr;
        // Negative sizes become 0, so width -5 at x = 10 gives left = right = 10.
        record->Rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        record->Invalid = cairo_region_create();
        if ((exStyle & WS_EX_LAYERED) != 0) {
            record->Layer = LayerMode::Plain;
        }
        EnsureBuffer(record);
        BuildWidgets(record);

        MINMAXINFO limits;
        limits.ptMaxSize = POINT{32767, 32767};
        limits.ptMaxTrackSize = POINT{32767, 32767};
        // WM_GETMINMAXINFO is the first message the new window receives, with both maxima preset
        // to 32767.
        CallProcedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

        // Owned copies keep the strings null-terminated for the CREATESTRUCT pointers, which stay
        // valid through WM_NCCREATE and WM_CREATE.
        const std::wstring titleText(title);
        const std::wstring classText(className);
        CREATESTRUCT create;
        create.lpCreateParams = createParam;
        create.hwndParent = record->Owner;
        create.cx = width;
        create.cy = height;
        create.x = x;
        create.y = y;
        create.style = static_cast<std::int32_t>(style);
        create.lpszName = titleText.c_str();
        create.lpszClass = classText.c_str();
        create.dwExStyle = exStyle;
        // A procedure that answers WM_NCCREATE with 0, or WM_CREATE with -1, refuses the window.
        // It is then destroyed and null is returned.
        if (CallProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        RECT client{x, y, x + width, y + height};
        CallProcedure(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
        if (CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        // WM_CREATE may have destroyed the window itself.
        if (!IsLiveWindow(hwnd)) {
            return nullptr;
        }
        // The first WM_SIZE and WM_MOVE report the requested geometry, before any show.
        CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED, PackPoint(width, height));
        CallProcedure(hwnd, WM_MOVE, 0, PackPoint(x, y));
        if ((style & WS_VISIBLE) != 0) {
            ShowNow(hwnd, true);
        }
        return IsLiveWindow(hwnd) ? hwnd : nullptr;
    });
}

bool DestroyWindow(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        // Destroying marks a window already on its way out. A second call, from WM_DESTROY or from
        // an owned window's destruction, returns false instead of recursing.
        if (record == nullptr || record->Destroying) {
            return false;
        }
        record->Destroying = true;
        std::vector<HWND> owned;
        {
            std::lock_guard guard(TableLock);
            // Owned windows are collected under the lock and destroyed after it is released, each
            // before this one, because DestroyWindow takes the same lock.
            for (const auto& [key, other] : Windows) {
                if (other->Owner == hwnd) {
                    owned.push_back(other->Handle);
                }
            }
        }
        for (HWND child : owned) {
            DestroyWindow(child);
        }
        record = FindRecord(hwnd);
        if (record->Visible) {
            record->Visible = false;
            gtk_widget_hide(record->Window);
        }
        // WM_DESTROY and then WM_NCDESTROY are sent while the record can still be found, so their
        // handlers can still read it.
        CallProcedure(hwnd, WM_DESTROY, 0, 0);
        CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
        std::unique_ptr<WindowRecord> gone;
        {
            std::lock_guard guard(TableLock);
            auto it = Windows.find(Key(hwnd));
            // The record leaves the table before its widgets are destroyed, so anything running
            // during destruction finds no record.
            gone = std::move(it->second);
            Windows.erase(it);
        }
        if (PointerHwnd == hwnd) {
            PointerHwnd = nullptr;
        }
        DestroyWidgets(gone.get());
        return true;
    });
}

bool IsWindow(HWND hwnd) {
    return IsLiveWindow(hwnd);
}

LRESULT DefWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Default painting validates the invalid area through BeginPaint, which also erases the
        // background when that was asked for.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Only ever our own back buffer: a wParam that came from anywhere
        // else is no surface to draw on.
        auto* surface = reinterpret_cast<PlatformSurface*>(wParam);
        // Fills only the clip area with the opaque class colour, clamped to the surface.
        if (surface != &record->Surface || !record->Class->Info.HasBackground) {
            return 0;
        }
        const COLORREF colour = record->Class->Info.Background;
        const std::uint32_t pixel =
            0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        const RECT& clip = surface->Clip;
        for (int y = std::max(0, clip.top); y < std::min(surface->Height, clip.bottom); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface->Pixels + y * surface->Stride);
            for (int x = std::max(0, clip.left); x < std::min(surface->Width, clip.right); ++x) {
                row[x] = pixel;
            }
        }
        // Returning 1 tells BeginPaint the background is erased, which sets fErase to FALSE.
        return 1;
    }
    case WM_SETCURSOR:
        // Only client-area hits set a cursor: the class cursor, or the arrow when the class has
        // none.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
            SetCursor(record->Class->Info.Cursor != nullptr ? record->Class->Info.Cursor
                                                            : LoadSystemCursor(CursorId::Arrow));
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND: {
        // The low four bits of a system command carry extra data and are masked off; for SC_SIZE
        // they name the edge.
        const WPARAM command = wParam & 0xFFF0;
        GtkWindow* window = GTK_WINDOW(record->Window);
        // Drags start from the last press recorded by OnButtonPress, or from button 1 when there
        // was none.
        const guint button = record->PressButton != 0 ? record->PressButton : 1;
        const gint rootX = static_cast<gint>(record->PressRootX);
        const gint rootY = static_cast<gint>(record->PressRootY);
        if (command == SC_MOVE) {
            gtk_window_begin_move_drag(window, static_cast<gint>(button), rootX, rootY,
                                       record->PressTime);
        } else if (command == SC_SIZE) {
            // The table is in WMSZ order, so edge - 1 indexes it: WMSZ_LEFT gives the west edge
            // and WMSZ_BOTTOMRIGHT the south-east.
            static const GdkWindowEdge edges[] = {
                GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_NORTH,
                GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_SOUTH,
                GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
            const WPARAM edge = wParam & 0x000F;
            if (edge >= WMSZ_LEFT && edge <= WMSZ_BOTTOMRIGHT) {
                gtk_window_begin_resize_drag(window, edges[edge - 1], static_cast<gint>(button),
                                             rootX, rootY, record->PressTime);
            }
        } else if (command == SC_MINIMIZE) {
            ShowWindow(hwnd, SW_MINIMIZE);
        } else if (command == SC_MAXIMIZE) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        } else if (command == SC_RESTORE) {
            ShowWindow(hwnd, SW_RESTORE);
        } else if (command == SC_CLOSE) {
            // SC_CLOSE sends WM_CLOSE, whose default handling destroys the window.
            CallProcedure(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    default:
        return 0;
    }
}

std::wstring GetWindowClassName(HWND hwnd) {
    return OnUi(std::wstring(), [&] {
        WindowRecord* record = FindRecord(hwnd);
        // The name is returned as registered, with its case, not in the folded form used as the
        // key.
        return record != nullptr ? record->Class->Info.Name : std::wstring();
    });
}

// Stores the wide title for GetWindowTitle and sends its UTF-8 form to the toolkit. Returns false
// for an unknown handle or when the UI loop has ended.
bool SetWindowTitle(HWND hwnd, std::wstring_view title) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        record->Title = std::wstring(title);
        gtk_window_set_title(GTK_WINDOW(record->Window), WideToUtf8(title).c_str());
        return true;
    });
}

std::wstring GetWindowTitle(HWND hwnd) {
    return OnUi(std::wstring(), [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr ? record->Title : std::wstring();
    });
}

DWORD GetWindowStyle(HWND hwnd) {
    return OnUi(DWORD{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr ? record->Style : DWORD{0};
    });
}

// Returns the old style and changes only the record, keeping the old WS_VISIBLE bit. For example
// passing WS_VISIBLE to a hidden window leaves it hidden.
DWORD SetWindowStyle(HWND hwnd, DWORD style) {
    return OnUi(DWORD{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return DWORD{0};
        }
        const DWORD previous = record->Style;
        // Visibility changes only through showing and hiding.
        record->Style = (style & ~WS_VISIBLE) | (previous & WS_VISIBLE);
        return previous;
    });
}

DWORD GetWindowExStyle(HWND hwnd) {
    return OnUi(DWORD{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr ? record->ExStyle : DWORD{0};
    });
}

// Applies a new extended style and returns the old one. Only the parts that depend on it are
// updated: keep-above when WS_EX_TOPMOST flips, the taskbar hints, and the layer mode when
// WS_EX_LAYERED is cleared.
DWORD SetWindowExStyle(HWND hwnd, DWORD exStyle) {
    return OnUi(DWORD{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return DWORD{0};
        }
        const DWORD previous = record->ExStyle;
        if (previous == exStyle) {
            return previous;
        }
        record->ExStyle = exStyle;
        GtkWindow* window = GTK_WINDOW(record->Window);
        if (((previous ^ exStyle) & WS_EX_TOPMOST) != 0) {
            gtk_window_set_keep_above(window, (exStyle & WS_EX_TOPMOST) != 0);
        }
        ApplyTaskbarHint(record);
        if ((exStyle & WS_EX_LAYERED) == 0 && record->Layer != LayerMode::Plain) {
            record->Layer = LayerMode::Plain;
            record->LayerFlags = 0;
            ForgetSolidPixels(record);
            ApplyShapes(record);
            InvalidateAll(record, false);
            QueueScreenUpdate(record, nullptr);
        }
        return previous;
    });
}

std::intptr_t GetWindowUserData(HWND hwnd) {
    return OnUi(std::intptr_t{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr ? record->UserData : std::intptr_t{0};
    });
}

// Swaps in a new user value and returns the previous one. An unknown handle gives 0 and stores
// nothing.
std::intptr_t SetWindowUserData(HWND hwnd, std::intptr_t value) {
    return OnUi(std::intptr_t{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return std::intptr_t{0};
        }
        const std::intptr_t previous = record->UserData;
        record->UserData = value;
        return previous;
    });
}

bool ShowWindow(HWND hwnd, int showCommand) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // Returns whether the window was visible before the call, not whether this call succeeded.
        const bool wasVisible = record->Visible;
        switch (showCommand) {
        case SW_HIDE:
            HideNow(hwnd);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case 7:  // SW_SHOWMINNOACTIVE
        case 11: // SW_FORCEMINIMIZE
            // Minimising shows the window without activating it.
            SetIconic(hwnd, true);
            ShowNow(hwnd, false);
            break;
        case SW_SHOWMAXIMIZED:
            // The maximize request is sent before showing. WM_SIZE with SIZE_MAXIMIZED comes from
            // OnWindowState when the window manager reports the new state.
            if (WindowRecord* r = FindRecord(hwnd)) {
                gtk_window_maximize(GTK_WINDOW(r->Window));
            }
            ShowNow(hwnd, true);
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            ShowNow(hwnd, false);
            break;
        case SW_SHOW:
            ShowNow(hwnd, true);
            break;
        default: // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
            // Restore undoes the minimised and maximized states, then shows the window with
            // activation.
            if (WindowRecord* r = FindRecord(hwnd)) {
                if (r->Iconic) {
                    SetIconic(hwnd, false);
                }
                if (r->Maximized) {
                    gtk_window_unmaximize(GTK_WINDOW(r->Window));
                }
            }
            ShowNow(hwnd, true);
            break;
        }
        return wasVisible;
    });
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // Hiding happens first, so a window hidden and moved in one call is never seen at the new
        // place.
        if ((flags & SWP_HIDEWINDOW) != 0) {
            HideNow(hwnd);
        }
        record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        const RECT before = record->Rect;
        RECT after = before;
        // A move keeps the old size, so Rect (0,0,100,50) moved to (10,20) becomes (10,20,110,70).
        if ((flags & SWP_NOMOVE) == 0) {
            after.right = x + Width(before);
            after.bottom = y + Height(before);
            after.left = x;
            after.top = y;
        }
        // Sizing keeps the top-left corner, and negative sizes count as 0.
        if ((flags & SWP_NOSIZE) == 0) {
            after.right = after.left + std::max(0, width);
            after.bottom = after.top + std::max(0, height);
        }
        if (!SameRect(before, after)) {
            record->Rect = after;
            // The new Rect is adopted at once and noted as a request. Configure reports that
            // differ from it are held off by the settle timer instead of being adopted at once.
            NoteRequest(record);
            GtkWindow* window = GTK_WINDOW(record->Window);
            gtk_window_move(window, after.left, after.top);
            if (Width(before) != Width(after) || Height(before) != Height(after)) {
                gtk_window_resize(window, std::max(1, Width(after)), std::max(1, Height(after)));
                // The buffer follows the new size at once; the procedure repaints it on the next
                // WM_PAINT.
                EnsureBuffer(record);
                if ((flags & SWP_NOREDRAW) == 0) {
                    QueueScreenUpdate(record, nullptr);
                }
            }
            // Moving between on-screen and entirely off-screen parks the window or maps it again.
            if (record->Visible && record->Parked != OutsideEveryMonitor(after)) {
                MapNow(record, false);
            }
            // WM_MOVE and WM_SIZE are sent from here. The later matching configure report is then
            // unchanged, and AdoptGeometry ignores it.
            SendMoveSize(hwnd, before, after);
        }
        if ((flags & SWP_SHOWWINDOW) != 0) {
            ShowNow(hwnd, (flags & SWP_NOACTIVATE) == 0);
        }
        // Looked up again because messages sent above may have destroyed the window. With
        // SWP_NOZORDER, insertAfter is ignored.
        record = FindRecord(hwnd);
        if (record != nullptr && (flags & SWP_NOZORDER) == 0) {
            Restack(record, insertAfter);
        }
        return record != nullptr;
    });
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    // Never changes stacking or activation. With repaint false, no redraw is queued after a
    // resize.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool IsWindowVisible(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr && record->Visible;
    });
}

bool IsIconic(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr && record->Iconic;
    });
}

bool IsZoomed(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr && record->Maximized;
    });
}

bool SetForegroundWindow(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        GdkWindow* gdk = GdkOf(record);
        gtk_window_present_with_time(GTK_WINDOW(record->Window), gdk != nullptr
                                                                     ? gdk_x11_get_server_time(gdk)
                                                                     : GDK_CURRENT_TIME);
        return true;
    });
}

bool SetFocus(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        gtk_window_set_focus(GTK_WINDOW(record->Window), nullptr);
        return true;
    });
}

HWND GetForegroundWindow() {
    return OnUi(static_cast<HWND>(nullptr), [&]() -> HWND {
        std::lock_guard guard(TableLock);
        // Returns the first record that OnActiveChanged marked Active, or null when none is
        // active.
        for (const auto& [key, record] : Windows) {
            if (record->Active) {
                return record->Handle;
            }
        }
        return nullptr;
    });
}

// The client rectangle always starts at 0,0 with the window's size; the windows are undecorated,
// so no frame is subtracted.
bool GetClientRect(HWND hwnd, RECT* rect) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || rect == nullptr) {
            return false;
        }
        *rect = RECT{0, 0, Width(record->Rect), Height(record->Rect)};
        return true;
    });
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || rect == nullptr) {
            return false;
        }
        *rect = record->Rect;
        return true;
    });
}

bool ClientToScreen(HWND hwnd, POINT* point) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || point == nullptr) {
            return false;
        }
        // The client origin is the window origin, so converting adds the window's top-left corner.
        point->x += record->Rect.left;
        point->y += record->Rect.top;
        return true;
    });
}

bool ScreenToClient(HWND hwnd, POINT* point) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || point == nullptr) {
            return false;
        }
        point->x -= record->Rect.left;
        point->y -= record->Rect.top;
        return true;
    });
}

bool SetWindowRegion(HWND hwnd, const RECT* rects, std::size_t count) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // A null rects removes the region. A non-null pointer with count 0 sets an empty region,
        // which hides the window unless solid pixels or children add to the outline.
        record->HasRegion = rects != nullptr;
        record->Region.assign(rects, rects == nullptr ? rects : rects + count);
        ApplyShapes(record);
        return true;
    });
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    return OnUi(static_cast<HDC>(nullptr), [&]() -> HDC {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || paint == nullptr) {
            return nullptr;
        }
        RECT area{};
        // rcPaint is the bounding box of the invalid region, or empty when nothing is invalid.
        if (!cairo_region_is_empty(record->Invalid)) {
            cairo_rectangle_int_t extents;
            cairo_region_get_extents(record->Invalid, &extents);
            area =
                RECT{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
        }
        const bool erase = record->ErasePending;
        record->ErasePending = false;
        record->PaintBegun = true;
        // The whole invalid region counts as painted from here on, and later invalidations start a
        // new region.
        cairo_region_t* empty = cairo_region_create();
        cairo_region_destroy(record->Invalid);
        record->Invalid = empty;
        record->Surface.Clip = area;
        HDC hdc = &record->Surface;
        paint->hdc = hdc;
        paint->rcPaint = area;
        // fErase stays TRUE when no erase was pending, or when WM_ERASEBKGND returned 0. It tells
        // the painter the background still needs erasing.
        paint->fErase = TRUE;
        if (erase) {
            paint->fErase =
                CallProcedure(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
        }
        // Null if erasing destroyed the window.
        return FindRecord(hwnd) != nullptr ? hdc : nullptr;
    });
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || paint == nullptr) {
            return false;
        }
        // Only tells cairo the pixels changed; BeginPaint has already cleared the invalid region.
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
        // Invalid areas are clipped to the buffer. For example (-10,-10,20,20) on a 100x100 buffer
        // invalidates (0,0,20,20), and a rect wholly outside changes nothing.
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
            // A hidden window only collects the area; no redraw is queued for it.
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
        // A null rect validates everything; otherwise only that rectangle is removed from the
        // invalid region.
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
        // Validation runs before invalidation, so with both flags set the rect ends up invalid.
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
        // Paints at once, and only for a visible window. A hidden window keeps its invalid area
        // for later.
        if (record->Visible) {
            PaintNow(hwnd, false);
        }
        return true;
    });
}

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || (record->ExStyle & WS_EX_LAYERED) == 0) {
            return false;
        }
        record->ColorKey = colorKey;
        // Without LWA_ALPHA the window is kept fully opaque.
        record->Alpha = (flags & LWA_ALPHA) != 0 ? alpha : 255;
        record->LayerFlags = flags;
        // Any per-pixel picture mode is replaced by colour key or plain mode.
        record->Layer = (flags & LWA_COLORKEY) != 0 ? LayerMode::ColorKey : LayerMode::Plain;
        ForgetSolidPixels(record);
        if (record->Layer == LayerMode::ColorKey) {
            cairo_rectangle_int_t all{0, 0, record->Surface.Width, record->Surface.Height};
            // The whole current buffer is keyed at once, so the outline exists before the next
            // paint.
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
        // The caller's pixels are copied row by row, because its stride may differ from cairo's.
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
        // From now on, PaintNow sends no WM_PAINT for this window, and the picture is what is
        // shown.
        record->Layer = LayerMode::PerPixel;
        ForgetSolidPixels(record);
        const int x = screenPosition != nullptr ? screenPosition->x : record->Rect.left;
        const int y = screenPosition != nullptr ? screenPosition->y : record->Rect.top;
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
        // The window takes the picture's size. It moves to screenPosition, or keeps its place when
        // that is null.
        SetWindowPos(hwnd, nullptr, x, y, picture.Width, picture.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (WindowRecord* r = FindRecord(hwnd)) {
            // Shapes are applied again after the move and resize. The record is looked up again
            // because messages sent by SetWindowPos may have destroyed the window.
            ApplyShapes(r);
        }
        return true;
    });
}

bool TrackMouseEvent(HWND hwnd, DWORD flags, DWORD hoverMs) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        const DWORD kinds = flags & (TME_HOVER | TME_LEAVE);
        // TME_CANCEL clears only the named kinds, then stops any hover countdown that no longer
        // applies.
        if ((flags & TME_CANCEL) != 0) {
            record->TrackFlags &= ~kinds;
            RestartHoverTimer(record);
            return true;
        }
        if ((kinds & TME_LEAVE) != 0) {
            // Asking for leave while the pointer is already outside posts WM_MOUSELEAVE at once.
            if (!record->PointerInside) {
                PostWindowMessage(hwnd, WM_MOUSELEAVE, 0, 0);
            } else {
                record->TrackFlags |= TME_LEAVE;
            }
        }
        if ((kinds & TME_HOVER) != 0) {
            // HOVER_DEFAULT means 400 ms here.
            record->HoverMs = hoverMs == HOVER_DEFAULT ? 400 : hoverMs;
            record->TrackFlags |= TME_HOVER;
            RestartHoverTimer(record);
        }
        return true;
    });
}

} // namespace plat
