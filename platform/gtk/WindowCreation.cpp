// Creating a window (its toolkit widgets and their signals) and destroying
// it with the windows it owns.
#include "platform/TextCodec.h"
#include "platform/gtk/WindowBackend.h"

#include <algorithm>
#include <memory>

namespace plat::gtkbackend {

namespace {

// Builds the toplevel, an undecorated and app-paintable window, with its size, position, icon,
// owner link, keep-above state and taskbar hint. It also adds the overlay that holds children and
// connects every event handler. The window is then realised.
void BuildWidgets(WindowRecord* record) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    record->Window = window;
    GtkWindow* gtkWindow = GTK_WINDOW(window);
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
        // Composited is set only when an alpha visual exists. Without one it keeps the record's
        // starting value.
        record->Composited = gdk_screen_is_composited(screen);
    }
    WatchCompositing(screen);
    gtk_window_set_title(gtkWindow, WideToUtf8(record->Title).c_str());
    // A zero-sized rectangle still asks for a 1×1 default size.
    gtk_window_set_default_size(gtkWindow, std::max(1, Width(record->Rect)),
                                std::max(1, Height(record->Rect)));
    gtk_window_move(gtkWindow, record->Rect.left, record->Rect.top);
    if (record->Class->Icon != nullptr) {
        gtk_window_set_icon(gtkWindow, record->Class->Icon);
    }
    // The owner was already checked when the window was created, but it is looked up again so that
    // a missing record never gets dereferenced.
    if (WindowRecord* owner = FindRecord(record->Owner)) {
        gtk_window_set_transient_for(gtkWindow, GTK_WINDOW(owner->Window));
    }
    gtk_window_set_keep_above(gtkWindow, (record->ExStyle & WS_EX_TOPMOST) != 0);
    ApplyTaskbarHint(record);

    record->Overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window), record->Overlay);
    gtk_widget_show(record->Overlay);

    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    // Every handler gets the handle as its data. DestroyWidgets disconnects handlers by matching
    // this same value.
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
    // The class hint needs the GdkWindow, which exists only after realising.
    SetClassHint(gtk_widget_get_window(window), WideToUtf8(record->Class->Info.Name));
}

// Removes pending timers so they cannot fire for this handle after destruction. Handlers are
// disconnected from the window and the overlay before gtk_widget_destroy, so signals raised while
// destroying do not reach them. After that it frees the surfaces and regions the record owns. The
// record itself is freed by the caller.
void DestroyWidgets(WindowRecord* record) {
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
    }
    if (record->SettleTimer != 0) {
        g_source_remove(record->SettleTimer);
    }
    if (record->IconicSettleTimer != 0) {
        g_source_remove(record->IconicSettleTimer);
    }
    if (record->ShapeSettleTimer != 0) {
        g_source_remove(record->ShapeSettleTimer);
    }
    if (record->Window != nullptr) {
        g_signal_handlers_disconnect_matched(record->Window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, Data(record->Handle));
        g_signal_handlers_disconnect_matched(record->Overlay, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, Data(record->Handle));
        gtk_widget_destroy(record->Window);
    }
    if (record->Buffer != nullptr) {
        cairo_surface_destroy(record->Buffer);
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
    if (record->Asked != nullptr) {
        cairo_region_destroy(record->Asked);
    }
    if (record->AppliedShape != nullptr) {
        cairo_region_destroy(record->AppliedShape);
    }
    ForgetSolidPixels(record);
}

} // namespace

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

// Messages go to the procedure in this order: WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, WM_SIZE, WM_MOVE, and then showing if WS_VISIBLE was asked for. The result is null if
// the platform cannot start, the class is unknown, WM_NCCREATE gives 0, WM_CREATE gives -1, or the
// window was destroyed along the way.
HWND CreateWindowHandle(DWORD exStyle, std::wstring_view className, std::wstring_view title,
                        DWORD style, int x, int y, int width, int height, HWND owner,
                        void* createParam) {
    return OnUi(static_cast<HWND>(nullptr), [&]() -> HWND {
        if (!InitializePlatform()) {
            return nullptr;
        }
        WindowClassRecord* cls = FindClass(className);
        if (cls == nullptr) {
            return nullptr;
        }
        WindowRecord* record = AddRecord(std::make_unique<WindowRecord>());
        const HWND hwnd = record->Handle;
        record->Class = cls;
        // The window starts hidden. WS_VISIBLE is acted on only through ShowNow at the end.
        record->Style = style & ~WS_VISIBLE;
        record->ExStyle = exStyle;
        record->Title = std::wstring(title);
        // A handle that is not a live window becomes no owner at all.
        record->Owner = FindRecord(owner) != nullptr ? owner : nullptr;
        // Negative sizes are clamped, so width -5 at x=10 gives left = right = 10.
        record->Rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        record->Invalid = cairo_region_create();
        if ((exStyle & WS_EX_LAYERED) != 0) {
            record->Layer = LayerMode::Plain;
        }
        // The client-sized buffer exists before the widgets are built and before any message
        // reaches the procedure.
        EnsureBuffer(record);
        BuildWidgets(record);

        MINMAXINFO limits;
        limits.ptMaxSize = POINT{32767, 32767};
        limits.ptMaxTrackSize = POINT{32767, 32767};
        CallProcedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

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
        // A zero answer refuses creation. DestroyWindow then sends the destroy messages and
        // removes the record.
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
        // The procedure may have destroyed the window itself while handling WM_CREATE without
        // returning -1.
        if (!IsLiveWindow(hwnd)) {
            return nullptr;
        }
        // PackPoint keeps the low 16 bits of each value as a signed number, so x = -20 arrives as
        // 0xFFEC.
        CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED, PackPoint(width, height));
        CallProcedure(hwnd, WM_MOVE, 0, PackPoint(x, y));
        if ((style & WS_VISIBLE) != 0) {
            ShowNow(hwnd, true);
        }
        // Showing calls into the procedure again, which may destroy the window.
        return IsLiveWindow(hwnd) ? hwnd : nullptr;
    });
}

// The Destroying flag makes nested calls for the same handle return false; such calls can come
// from the procedure or from owned windows. Owned windows are destroyed first, depth first, each
// through this same function.
bool DestroyWindow(HWND hwnd) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || record->Destroying) {
            return false;
        }
        record->Destroying = true;
        for (HWND child : OwnedWindows(hwnd)) {
            DestroyWindow(child);
        }
        record = FindRecord(hwnd);
        if (record->Visible) {
            record->Visible = false;
            gtk_widget_hide(record->Window);
        }
        CallProcedure(hwnd, WM_DESTROY, 0, 0);
        CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
        // Once the record is out of the table, lookups by this handle fail. The record is freed
        // when gone leaves scope, after DestroyWidgets.
        std::unique_ptr<WindowRecord> gone = TakeRecord(hwnd);
        ForgetPointerWindow(hwnd);
        DestroyWidgets(gone.get());
        return true;
    });
}

} // namespace plat
