/*
 * Maps each cursor id to a fixed table entry whose address serves as the HCURSOR handle, and loads
 * the matching GDK cursor on first use. SetCursor only records the requested cursor and queues at
 * most one high-priority idle callback. That callback hands the latest cursor to ApplyCursor for
 * the window under the pointer. ApplyCursor skips windows that already show that handle. Calls
 * from other threads are rerun on the UI thread.
 */
#include "platform/Cursor.h"

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/gtk/WindowRecords.h"

#include <gtk/gtk.h>

// One entry per cursor id. Loaded caches the GDK cursor once it has been made, so later applies
// reuse it.
struct PlatformCursor {
    plat::CursorId Id;
    const char* Name;       // the cursor theme's name
    GdkCursorType Fallback; // the X cursor font's shape, when no theme has it
    GdkCursor* Loaded;
};

namespace {

// Plain constant data, so handles exist before the display is open.
PlatformCursor Cursors[] = {
    {plat::CursorId::Arrow, "default", GDK_LEFT_PTR, nullptr},
    {plat::CursorId::Hand, "pointer", GDK_HAND2, nullptr},
    {plat::CursorId::IBeam, "text", GDK_XTERM, nullptr},
    {plat::CursorId::Wait, "wait", GDK_WATCH, nullptr},
    {plat::CursorId::SizeWE, "ew-resize", GDK_SB_H_DOUBLE_ARROW, nullptr},
    {plat::CursorId::SizeNS, "ns-resize", GDK_SB_V_DOUBLE_ARROW, nullptr},
    {plat::CursorId::SizeNWSE, "nwse-resize", GDK_BOTTOM_RIGHT_CORNER, nullptr},
    {plat::CursorId::SizeNESW, "nesw-resize", GDK_BOTTOM_LEFT_CORNER, nullptr},
    {plat::CursorId::SizeAll, "move", GDK_FLEUR, nullptr},
};

// Current is the last cursor SetCursor accepted, starting at the arrow entry. ApplyQueued keeps at
// most one ApplyLater callback pending.
HCURSOR Current = &Cursors[0];
bool ApplyQueued = false;

// Returns null while no display is open and leaves Loaded empty, so a later call tries again. It
// tries the theme name first, then the cursor font shape.
GdkCursor* Load(PlatformCursor* cursor) {
    if (cursor->Loaded == nullptr) {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr) {
            return nullptr;
        }
        cursor->Loaded = gdk_cursor_new_from_name(display, cursor->Name);
        if (cursor->Loaded == nullptr) {
            cursor->Loaded = gdk_cursor_new_for_display(display, cursor->Fallback);
        }
    }
    return cursor->Loaded;
}

// The arrow set before each mouse message and a control's own cursor set
// while handling it would flicker if both reached the screen: only the last
// one of a turn of the loop is applied.
gboolean ApplyLater(gpointer) {
    ApplyQueued = false;
    // Only the window currently under the pointer gets the cursor; with none, the request is
    // dropped.
    if (HWND hwnd = plat::gtkbackend::PointerTarget()) {
        plat::gtkbackend::ApplyCursor(plat::gtkbackend::FindRecord(hwnd), Current);
    }
    return G_SOURCE_REMOVE;
}

} // namespace

namespace plat::gtkbackend {

void ApplyCursor(WindowRecord* record, HCURSOR cursor) {
    // Comparing handles avoids calling gdk_window_set_cursor again when nothing changed.
    if (record == nullptr || cursor == nullptr || record->AppliedCursor == cursor) {
        return;
    }
    GdkWindow* gdk = gtk_widget_get_window(record->Window);
    GdkCursor* loaded = Load(cursor);
    if (gdk == nullptr || loaded == nullptr) {
        return;
    }
    gdk_window_set_cursor(gdk, loaded);
    // Recorded only after a successful set, so a window that could not take the cursor is retried
    // on the next apply.
    record->AppliedCursor = cursor;
}

} // namespace plat::gtkbackend

namespace plat {

HCURSOR LoadSystemCursor(CursorId id) {
    for (PlatformCursor& cursor : Cursors) {
        if (cursor.Id == id) {
            return &cursor;
        }
    }
    // An id missing from the table falls back to the arrow.
    return &Cursors[0];
}

CursorId GetCursorId(HCURSOR cursor) {
    return cursor != nullptr ? cursor->Id : CursorId::Arrow;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = Current;
    if (cursor == nullptr) {
        return previous;
    }
    // Off the UI thread, the call is repeated there and previous is taken from that run.
    if (!IsUiThread()) {
        RunOnUiThread([&] { previous = SetCursor(cursor); });
        return previous;
    }
    Current = cursor;
    if (!ApplyQueued) {
        ApplyQueued = true;
        // High idle priority lets the callback run after the current events are handled but ahead
        // of GTK's redraw.
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, ApplyLater, nullptr, nullptr);
    }
    return previous;
}

HCURSOR GetCursor() {
    return Current;
}

bool GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return false;
    }
    bool found = false;
    // The pointer is queried on the UI thread; without a display, found stays false.
    RunOnUiThread([&] {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr) {
            return;
        }
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        gint x = 0;
        gint y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        point->x = x;
        point->y = y;
        found = true;
    });
    return found;
}

} // namespace plat
