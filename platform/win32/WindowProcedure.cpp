// The procedure of every class registered through the layer. It keeps the
// backend's record of the window, does the painting through the back buffer,
// turns away what another process sends that the class does not let in, and
// hands the rest to the class's own procedure unchanged.
#include "platform/win32/MessageQueue.h"
#include "platform/win32/WindowBackend.h"

#include <string>

namespace plat::win32backend {

namespace {

WindowRecord* RecordFor(HWND hwnd, UINT message) {
    if (auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(hwnd, 0))) {
        return record;
    }
    if (message == WM_NCDESTROY) {
        return nullptr;
    }
    wchar_t name[257] = {};
    GetClassNameW(hwnd, name, 257);
    WindowClassRecord* windowClass = FindClass(name);
    return windowClass != nullptr ? AttachRecord(hwnd, windowClass) : nullptr;
}

bool SentFromAnotherThread() {
    return (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) != 0;
}

} // namespace

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    return record->Class->Info.Procedure(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = RecordFor(hwnd, message);
    if (record == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The launcher's own threads carry their calls over instead of sending
    // (SendWindowMessage), so a send from another thread comes from outside.
    if (SentFromAnotherThread() && !AcceptSentFromOutside(hwnd, message, wParam, lParam)) {
        return 0;
    }
    if (message == TaskbarCreatedMessage()) {
        ReAddNotifyIcons(hwnd);
        return 0;
    }
    const WNDPROC procedure = record->Class->Info.Procedure;
    switch (message) {
    case WM_PAINT:
        return PaintFromSystem(record);
    case WM_ERASEBKGND:
        // Every pixel comes from the back buffer; the toolkit's own erase
        // happens there when the launcher asks for one (BeginPaint).
        return 1;
    case WM_SIZE:
        ResizeBuffer(record);
        return procedure(hwnd, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        // What was invalidated while the window was hidden never reached the
        // system, and a window shown with SWP_NOREDRAW is not invalidated
        // either: its pixels on screen would stay undefined (black) until
        // something else asked for a repaint. The buffer is copied, and the
        // procedure asked only for what the launcher itself invalidated.
        if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0) {
            ::InvalidateRect(hwnd, nullptr, FALSE);
        }
        return procedure(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: {
        const LRESULT result = procedure(hwnd, message, wParam, lParam);
        ForgetNotifyIcons(hwnd);
        CMessageQueue::Instance().ForgetPosts(hwnd);
        ForgetRecord(hwnd);
        return result;
    }
    default:
        return procedure(hwnd, message, wParam, lParam);
    }
}

} // namespace plat::win32backend
