// The backend's record of each window, kept in the window's own extra bytes,
// so that finding it is one call and it goes with the window.
#include "platform/win32/WindowBackend.h"

namespace plat::win32backend {

bool IsLayerWindow(HWND hwnd) {
    // Safe from any thread and for any handle, live or not.
    return hwnd != nullptr && ::IsWindow(hwnd) &&
           GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProcedure);
}

WindowRecord* FindRecord(HWND hwnd) {
    if (!IsLayerWindow(hwnd)) {
        return nullptr;
    }
    return reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(hwnd, 0));
}

WindowRecord* AttachRecord(HWND hwnd, WindowClassRecord* windowClass) {
    auto* record = new WindowRecord();
    record->Handle = hwnd;
    record->Class = windowClass;
    record->Invalid = CreateRectRgn(0, 0, 0, 0);
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(record));
    return record;
}

void ForgetRecord(HWND hwnd) {
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(hwnd, 0));
    if (record == nullptr) {
        return;
    }
    SetWindowLongPtrW(hwnd, 0, 0);
    ReleaseBuffer(record);
    if (record->Invalid != nullptr) {
        DeleteObject(record->Invalid);
    }
    delete record;
}

} // namespace plat::win32backend
