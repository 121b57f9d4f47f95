// Showing, hiding, minimising, maximising and activating windows.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>
#include <gdk/gdkx.h>

namespace plat::gtkbackend {

namespace {

// Minimised is checked first, so a window both Iconic and Maximized reports SIZE_MINIMIZED; lParam
// packs the width and height of Rect.
void SendSizeKind(HWND hwnd, WindowRecord* record) {
    const WPARAM kind = record->Iconic      ? SIZE_MINIMIZED
                        : record->Maximized ? SIZE_MAXIMIZED
                                            : SIZE_RESTORED;
    CallProcedure(hwnd, WM_SIZE, kind, PackPoint(Width(record->Rect), Height(record->Rect)));
}

// The window manager did not report the state we asked for (it may refuse,
// or the window is not on the screen): its last word is final.
gboolean OnIconicSettle(gpointer data) {
    // Runs ICONIC_SETTLE_MS after the last SetIconic, unless OnWindowState saw the matching report
    // first and removed the timer.
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return G_SOURCE_REMOVE;
    }
    record->IconicSettleTimer = 0;
    record->IconicPending = false;
    // Only a mapped window takes the last reported state; for an unmapped one the asked-for state
    // stands. IconicPending is cleared either way, so later reports count as they come.
    if (gtk_widget_get_mapped(record->Window) && record->IconicReported != record->Iconic) {
        record->Iconic = record->IconicReported;
        SendSizeKind(hwnd, record);
    }
    return G_SOURCE_REMOVE;
}

// One second for the window manager to answer a minimise or restore request.
constexpr guint ICONIC_SETTLE_MS = 1000;

// The record changes and WM_SIZE goes out at once, ahead of the window manager; the settle timer
// restarts on each call, so only the last request is waited for.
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
    record->IconicPending = true;
    if (record->IconicSettleTimer != 0) {
        g_source_remove(record->IconicSettleTimer);
    }
    record->IconicSettleTimer = g_timeout_add(ICONIC_SETTLE_MS, OnIconicSettle, Data(hwnd));
    if (record->Iconic != iconic) {
        record->Iconic = iconic;
        // Sent only on a real change, so minimising a window already minimised sends nothing.
        CallProcedure(hwnd, WM_SIZE, iconic ? SIZE_MINIMIZED : SIZE_RESTORED,
                      PackPoint(Width(record->Rect), Height(record->Rect)));
    }
}

} // namespace

// A window whose Rect lies outside every monitor is hidden and marked Parked instead of mapped;
// ShowNow maps it later once Rect reaches a monitor.
void MapNow(WindowRecord* record, bool activate) {
    GtkWindow* window = GTK_WINDOW(record->Window);
    if (OutsideEveryMonitor(record->Rect)) {
        record->Parked = true;
        gtk_widget_hide(record->Window);
        return;
    }
    record->Parked = false;
    gtk_window_set_focus_on_map(window, activate);
    gtk_window_move(window, record->Rect.left, record->Rect.top);
    // Sizes below 1 are raised to 1: a zero-width Rect still gives a window 1 pixel wide.
    gtk_window_resize(window, std::max(1, Width(record->Rect)), std::max(1, Height(record->Rect)));
    NoteRequest(record);
    gtk_widget_show(record->Window);
    // Shapes are set again when the map event arrives (OnMapped), since a window manager may not
    // take ones set this early.
    ApplyShapes(record);
}

// A hidden window is made visible and mapped; a visible but parked one is mapped only once its
// Rect is on a monitor; a visible mapped one is only raised, and only when activate is set.
void ShowNow(HWND hwnd, bool activate) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    GtkWindow* window = GTK_WINDOW(record->Window);
    if (!record->Visible) {
        record->Visible = true;
        record->Style |= WS_VISIBLE;
        // The procedure may hide or destroy the window in answer, so the record is looked up again
        // and the show is dropped if it is gone or hidden.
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
        // The X server's current time is given as the activation time when the GDK window exists,
        // GDK_CURRENT_TIME otherwise.
        gtk_window_present_with_time(window, gdk != nullptr ? gdk_x11_get_server_time(gdk)
                                                            : GDK_CURRENT_TIME);
    }
}

// An unknown or already hidden window is left alone; if the WM_SHOWWINDOW answer shows it again,
// it stays mapped and keeps its buffer.
void HideNow(HWND hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || !record->Visible) {
        return;
    }
    record->Visible = false;
    record->Parked = false;
    record->Style &= ~WS_VISIBLE;
    CallProcedure(hwnd, WM_SHOWWINDOW, FALSE, 0);
    record = FindRecord(hwnd);
    if (record != nullptr && !record->Visible) {
        gtk_widget_hide(record->Window);
        // Nothing shows it while hidden; it is painted again when shown.
        ReleaseBuffer(record);
    }
}

// While a minimise request is pending, a report that disagrees with the state asked for is taken
// as stale and the asked state kept; the raw report still goes to IconicReported for
// OnIconicSettle.
gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    bool iconic = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    record->IconicReported = iconic;
    if (record->IconicPending) {
        if (iconic == record->Iconic) {
            // The answer to our last request: from now on its word counts.
            record->IconicPending = false;
            if (record->IconicSettleTimer != 0) {
                g_source_remove(record->IconicSettleTimer);
                record->IconicSettleTimer = 0;
            }
        } else {
            iconic = record->Iconic;
        }
    }
    // A maximise change voids a pending move or resize: a running settle timer is cancelled and
    // the last reported geometry is adopted at once.
    if (maximized != record->Maximized && record->RequestPending) {
        // The window manager now chooses the geometry; ours is void.
        record->RequestPending = false;
        if (record->SettleTimer != 0) {
            g_source_remove(record->SettleTimer);
            record->SettleTimer = 0;
            AdoptGeometry(hwnd, record->Reported);
            // The record is looked up again after AdoptGeometry, and the event dropped if the
            // window went away meanwhile.
            record = FindRecord(hwnd);
            if (record == nullptr) {
                return FALSE;
            }
        }
    }
    // WM_SIZE goes out only when either flag changes; a report repeating the current state sends
    // nothing.
    if (iconic != record->Iconic || maximized != record->Maximized) {
        record->Iconic = iconic;
        record->Maximized = maximized;
        SendSizeKind(hwnd, record);
    }
    return FALSE;
}

// WM_ACTIVATE is sent only when the toolkit's active state differs from Active, with lParam 0.
void OnActiveChanged(GObject* object, GParamSpec*, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    const bool active = gtk_window_is_active(GTK_WINDOW(object));
    if (active == record->Active) {
        return;
    }
    record->Active = active;
    CallProcedure(hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

// Returns whether the window was visible before the command, not whether the command took effect;
// an unknown handle gives false.
bool ShowWindow(HWND hwnd, int showCommand) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        const bool wasVisible = record->Visible;
        switch (showCommand) {
        case SW_HIDE:
            HideNow(hwnd);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case 7:  // SW_SHOWMINNOACTIVE
        case 11: // SW_FORCEMINIMIZE
            // SetIconic runs before ShowNow, so a hidden window gets WM_SIZE with SIZE_MINIMIZED
            // before WM_SHOWWINDOW, and is mapped without activation.
            SetIconic(hwnd, true);
            ShowNow(hwnd, false);
            break;
        case SW_SHOWMAXIMIZED:
            if (WindowRecord* r = FindRecord(hwnd)) {
                // Maximized is not set here; it changes only when OnWindowState gets the window
                // manager's report.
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
            if (WindowRecord* r = FindRecord(hwnd)) {
                // Minimising and maximising are undone only when the record says they hold, then
                // the window is shown and activated.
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

// Returns true for any known handle, whether or not the window manager raises the window.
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
        // A null focus widget unsets the focused widget inside the window; it does not ask to
        // activate the window itself.
        gtk_window_set_focus(GTK_WINDOW(record->Window), nullptr);
        return true;
    });
}

HWND GetForegroundWindow() {
    return OnUi(static_cast<HWND>(nullptr), [&]() -> HWND {
        // Returns the first Active record met; the table is unordered, so if several are Active
        // which one comes back is unspecified.
        for (HWND hwnd : AllWindows()) {
            if (WindowRecord* record = FindRecord(hwnd); record != nullptr && record->Active) {
                return hwnd;
            }
        }
        return nullptr;
    });
}

} // namespace plat
