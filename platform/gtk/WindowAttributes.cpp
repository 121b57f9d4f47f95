// Title, styles, user data and the taskbar hints the styles imply.
#include "platform/TextCodec.h"
#include "platform/gtk/WindowBackend.h"

namespace plat::gtkbackend {

void ApplyTaskbarHint(WindowRecord* record) {
    // A window is dropped from the taskbar and the pager when it is a tool window or has an owner.
    // WS_EX_APPWINDOW overrides both, so an owned window with WS_EX_APPWINDOW is still listed.
    const bool app = (record->ExStyle & WS_EX_APPWINDOW) != 0;
    const bool tool = (record->ExStyle & WS_EX_TOOLWINDOW) != 0;
    const bool skip = !app && (tool || record->Owner != nullptr);
    GtkWindow* window = GTK_WINDOW(record->Window);
    gtk_window_set_skip_taskbar_hint(window, skip);
    gtk_window_set_skip_pager_hint(window, skip);
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool SetWindowTitle(HWND hwnd, std::wstring_view title) {
    // The work runs on the UI thread. It yields false for an unknown handle, or when the loop can
    // no longer run it.
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        // The wide title is kept for GetWindowTitle, and the toolkit is given its UTF-8 form.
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

// Returns the style from before the call, or 0 for an unknown handle. Only the record changes; no
// toolkit call is made.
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

DWORD SetWindowExStyle(HWND hwnd, DWORD exStyle) {
    return OnUi(DWORD{0}, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return DWORD{0};
        }
        const DWORD previous = record->ExStyle;
        // An unchanged extended style returns early, so no hint is sent to the toolkit again.
        if (previous == exStyle) {
            return previous;
        }
        record->ExStyle = exStyle;
        GtkWindow* window = GTK_WINDOW(record->Window);
        // Keep-above is touched only when the WS_EX_TOPMOST bit differs between the old value and
        // the new one.
        if (((previous ^ exStyle) & WS_EX_TOPMOST) != 0) {
            gtk_window_set_keep_above(window, (exStyle & WS_EX_TOPMOST) != 0);
        }
        // The taskbar and pager hints depend on WS_EX_APPWINDOW and WS_EX_TOOLWINDOW, so they are
        // worked out again after every change.
        ApplyTaskbarHint(record);
        // Clearing WS_EX_LAYERED ends colour-key or per-pixel mode. The outline is rebuilt from
        // nothing and the whole back buffer is shown again.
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

// Returns the stored value from before, so a caller can swap a value in and later restore the old
// one. An unknown handle stores nothing and returns 0.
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

} // namespace plat
