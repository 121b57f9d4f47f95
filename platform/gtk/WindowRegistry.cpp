// The table of live windows: handles, their records, and the procedure
// each message goes to.
#include "platform/gtk/WindowBackend.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat::gtkbackend {

namespace {

// One lock guards both the table and NextHandle, so IsLiveWindow can look a handle up from any
// thread while the UI thread adds or takes records.
std::mutex TableLock;
// Keyed by the handle's integer value; the table owns each record until TakeRecord moves it out.
std::unordered_map<std::uintptr_t, std::unique_ptr<WindowRecord>> Windows;

// Handles count up and are never reused, and stay clear of the special
// insert-after values (0, 1, -1, -2).
std::uintptr_t NextHandle = 0x10000;

} // namespace

// A handle counts as live only while its record exists and still holds a toolkit window, so a
// record whose Window is null is reported dead here even though FindRecord still returns it.
bool IsLiveWindow(HWND hwnd) {
    std::lock_guard guard(TableLock);
    const auto it = Windows.find(Key(hwnd));
    return it != Windows.end() && it->second->Window != nullptr;
}

// The pointer is used after the lock is released; it stays valid until TakeRecord takes the record
// out of the table.
WindowRecord* FindRecord(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    std::lock_guard guard(TableLock);
    const auto it = Windows.find(Key(hwnd));
    return it == Windows.end() ? nullptr : it->second.get();
}

// A handle with no record gives 0 and calls no procedure.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    WNDPROC procedure = record->Class->Info.Procedure;
    return procedure(hwnd, message, wParam, lParam);
}

// Each handle is 0x10 above the last: the first window gets 0x10000, the next 0x10010, and so on.
WindowRecord* AddRecord(std::unique_ptr<WindowRecord> owned) {
    WindowRecord* record = owned.get();
    std::lock_guard guard(TableLock);
    record->Handle = reinterpret_cast<HWND>(NextHandle);
    NextHandle += 0x10;
    Windows.emplace(Key(record->Handle), std::move(owned));
    return record;
}

// Ownership passes to the caller, so the record is freed when the returned pointer goes; an
// unknown handle gives null.
std::unique_ptr<WindowRecord> TakeRecord(HWND hwnd) {
    std::lock_guard guard(TableLock);
    auto it = Windows.find(Key(hwnd));
    if (it == Windows.end()) {
        return nullptr;
    }
    std::unique_ptr<WindowRecord> gone = std::move(it->second);
    Windows.erase(it);
    return gone;
}

// A snapshot of handles, not records: callers look each one up again, since the table may change
// between steps.
std::vector<HWND> AllWindows() {
    std::vector<HWND> handles;
    std::lock_guard guard(TableLock);
    for (const auto& [key, record] : Windows) {
        handles.push_back(record->Handle);
    }
    return handles;
}

std::vector<HWND> OwnedWindows(HWND owner) {
    std::vector<HWND> owned;
    std::lock_guard guard(TableLock);
    for (const auto& [key, other] : Windows) {
        if (other->Owner == owner) {
            owned.push_back(other->Handle);
        }
    }
    return owned;
}

GtkWindow* GetGtkWindow(HWND hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    return record != nullptr ? GTK_WINDOW(record->Window) : nullptr;
}

// Compares every record's Window with the widget's toplevel one by one; a widget in no recorded
// window gives null.
HWND FindWindowOfWidget(GtkWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    std::lock_guard guard(TableLock);
    for (const auto& [key, record] : Windows) {
        if (record->Window == top) {
            return record->Handle;
        }
    }
    return nullptr;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool IsWindow(HWND hwnd) {
    return IsLiveWindow(hwnd);
}

} // namespace plat
