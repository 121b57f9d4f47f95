// Position, size and stacking: our requests to the window manager and what
// it reports back, turned into WM_MOVE and WM_SIZE.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

namespace {

void SendMoveSize(HWND hwnd, const RECT& before, const RECT& after) {
    if (before.left != after.left || before.top != after.top) {
        CallProcedure(hwnd, WM_MOVE, 0, PackPoint(after.left, after.top));
    }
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

// The window manager did not give us the geometry we asked for (it may
// constrain a window, or the window is not mapped): its word is final.
gboolean OnSettle(gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return G_SOURCE_REMOVE;
    }
    record->SettleTimer = 0;
    record->RequestPending = false;
    if (gtk_widget_get_mapped(record->Window)) {
        AdoptGeometry(hwnd, record->Reported);
    }
    return G_SOURCE_REMOVE;
}

// Counted from the last report, not from our request: a busy loop delivers
// stale reports late, and they must not start the clock.
constexpr guint SETTLE_MS = 1000;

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
            gdk_window_restack(gdk, sibling, FALSE);
        }
    }
}

} // namespace

// Takes a geometry the window manager reported as the window's own.
void AdoptGeometry(HWND hwnd, const RECT& reported) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || SameRect(record->Rect, reported)) {
        return;
    }
    const RECT before = record->Rect;
    record->Rect = reported;
    EnsureBuffer(record);
    if (Width(before) != Width(reported) || Height(before) != Height(reported)) {
        QueueScreenUpdate(record, nullptr);
    }
    SendMoveSize(hwnd, before, reported);
}

void NoteRequest(WindowRecord* record) {
    record->RequestPending = true;
    record->Requested = record->Rect;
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
        if (rect.left < area.x + area.width && rect.right > area.x &&
            rect.top < area.y + area.height && rect.bottom > area.y) {
            return false;
        }
    }
    return count > 0;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        if ((flags & SWP_HIDEWINDOW) != 0) {
            HideNow(hwnd);
        }
        record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        const RECT before = record->Rect;
        RECT after = before;
        if ((flags & SWP_NOMOVE) == 0) {
            after.right = x + Width(before);
            after.bottom = y + Height(before);
            after.left = x;
            after.top = y;
        }
        if ((flags & SWP_NOSIZE) == 0) {
            after.right = after.left + std::max(0, width);
            after.bottom = after.top + std::max(0, height);
        }
        if (!SameRect(before, after)) {
            record->Rect = after;
            NoteRequest(record);
            GtkWindow* window = GTK_WINDOW(record->Window);
            gtk_window_move(window, after.left, after.top);
            if (Width(before) != Width(after) || Height(before) != Height(after)) {
                gtk_window_resize(window, std::max(1, Width(after)), std::max(1, Height(after)));
                EnsureBuffer(record);
                if ((flags & SWP_NOREDRAW) == 0) {
                    QueueScreenUpdate(record, nullptr);
                }
            }
            if (record->Visible && record->Parked != OutsideEveryMonitor(after)) {
                MapNow(record, false);
            }
            SendMoveSize(hwnd, before, after);
        }
        if ((flags & SWP_SHOWWINDOW) != 0) {
            ShowNow(hwnd, (flags & SWP_NOACTIVATE) == 0);
        }
        record = FindRecord(hwnd);
        if (record != nullptr && (flags & SWP_NOZORDER) == 0) {
            Restack(record, insertAfter);
        }
        return record != nullptr;
    });
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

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

} // namespace plat
