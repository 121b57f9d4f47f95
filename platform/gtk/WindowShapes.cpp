// See-through windows: the outline (and input shape) cut from the solid
// pixels of what is shown, worked out again when painting changes which
// pixels are clear, and when a compositor starts or stops.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>
#include <vector>

namespace plat::gtkbackend {

namespace {

// Rows of pixels of area that are at least least opaque, as a region.
cairo_region_t* SolidRegion(cairo_surface_t* surface, std::uint32_t least,
                            const cairo_rectangle_int_t& area) {
    cairo_surface_flush(surface);
    const int x0 = std::max(0, area.x);
    const int y0 = std::max(0, area.y);
    const int width = std::min(cairo_image_surface_get_width(surface), area.x + area.width);
    const int height = std::min(cairo_image_surface_get_height(surface), area.y + area.height);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto solid = [least](std::uint32_t p) {
        return (p >> 24) >= least;
    };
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

// Without a compositor nothing can be half see-through: a per-pixel window
// keeps what is at least half opaque (drawn solid) and loses the rest.
std::uint32_t LeastSolidAlpha(WindowRecord* record) {
    return record->Layer == LayerMode::PerPixel && !record->Composited ? HARD_OUTLINE_ALPHA : 1;
}

cairo_region_t* SolidPixelsOf(WindowRecord* record) {
    if (record->SolidPixels != nullptr) {
        return record->SolidPixels;
    }
    if (record->Layer == LayerMode::ColorKey) {
        // Keying makes sure every pixel's bit is known (an unpainted
        // window has no buffer and nothing solid).
        UpdateKeyed(record, cairo_rectangle_int_t{0, 0, 0, 0});
        record->SolidPixels = KeyedSolidRegion(record);
    } else if (record->Layer == LayerMode::PerPixel && record->Picture != nullptr) {
        cairo_surface_t* pixels = PicturePixels(record, record->Picture);
        const cairo_rectangle_int_t all{0, 0, cairo_image_surface_get_width(pixels),
                                        cairo_image_surface_get_height(pixels)};
        record->SolidPixels = SolidRegion(pixels, LeastSolidAlpha(record), all);
        cairo_surface_destroy(pixels);
    }
    return record->SolidPixels;
}

// A compositor started or stopped: see-through windows switch between soft
// edges and a hard outline.
void OnCompositedChanged(GdkScreen* screen, gpointer) {
    const bool composited = gdk_screen_is_composited(screen);
    for (HWND hwnd : AllWindows()) {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || !record->AlphaVisual || record->Composited == composited) {
            continue;
        }
        record->Composited = composited;
        ForgetSolidPixels(record);
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
    }
}

} // namespace

// Called whenever what is shown is replaced, or what counts as solid
// changes: the next outline is found from every pixel again.
void ForgetSolidPixels(WindowRecord* record) {
    if (record->SolidPixels != nullptr) {
        cairo_region_destroy(record->SolidPixels);
        record->SolidPixels = nullptr;
    }
}

void ApplyShapes(WindowRecord* record) {
    GdkWindow* gdk = GdkOf(record);
    if (gdk == nullptr) {
        return;
    }
    cairo_region_t* outline = nullptr;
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
        record->AppliedShape = outline != nullptr ? cairo_region_copy(outline) : nullptr;
    }
    if (outline != nullptr) {
        cairo_region_destroy(outline);
    }
}

// A reparenting window manager copies the input shape to its frame only
// when told of a change after it manages the window; shapes set while the
// window was being mapped would leave the frame catching clicks meant to
// fall through, so they are set again once the window is on the screen.
namespace {

void SendShapeAgain(WindowRecord* record) {
    if (record->AppliedShape != nullptr) {
        cairo_region_destroy(record->AppliedShape);
        record->AppliedShape = nullptr;
    }
    ApplyShapes(record);
}

constexpr guint SHAPE_SETTLE_MS = 250;

gboolean OnShapeSettle(gpointer data) {
    if (WindowRecord* record = FindRecord(FromData(data))) {
        record->ShapeSettleTimer = 0;
        SendShapeAgain(record);
    }
    return G_SOURCE_REMOVE;
}

} // namespace

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
    if (WindowRecord* record = FindRecord(FromData(data))) {
        // Sent again even when unchanged: an outline the window manager
        // read before it managed the window may never reach its frame, which
        // then shows black and takes the clicks where the window is clear.
        // And once more a moment later: a compositor that took the frame's
        // outline while the frame was still being put up goes on showing
        // the frame's black where the window is clear until told again.
        SendShapeAgain(record);
        if (record->ShapeSettleTimer == 0 &&
            (record->HasRegion || record->Layer != LayerMode::Plain)) {
            record->ShapeSettleTimer = g_timeout_add(SHAPE_SETTLE_MS, OnShapeSettle, data);
        }
    }
    return FALSE;
}

void WatchCompositing(GdkScreen* screen) {
    static GdkScreen* watched = nullptr;
    if (watched != screen) {
        watched = screen;
        g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), nullptr);
    }
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool SetWindowRegion(HWND hwnd, const RECT* rects, std::size_t count) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        record->HasRegion = rects != nullptr;
        record->Region.assign(rects, rects == nullptr ? rects : rects + count);
        ApplyShapes(record);
        return true;
    });
}

} // namespace plat
