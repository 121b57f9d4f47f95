// A window's class name, title, style words and the value its owner keeps
// with it: the system's own window words.
#include "platform/win32/WindowBackend.h"

#include <string>

namespace plat {

using namespace win32backend;

std::wstring GetWindowClassName(HWND hwnd) {
    wchar_t name[257] = {};
    // 257 holds the longest class name, 256 characters, plus its terminator. A zero or failing
    // count gives an empty string.
    const int length = hwnd != nullptr ? GetClassNameW(hwnd, name, 257) : 0;
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

bool SetWindowTitle(HWND hwnd, std::wstring_view title) {
    // The view is copied so that SetWindowTextW gets a terminated string. The set runs on the UI
    // thread and returns false for windows outside the layer.
    const std::wstring text(title);
    return OnUi(false, [&] { return IsLayerWindow(hwnd) && SetWindowTextW(hwnd, text.c_str()); });
}

std::wstring GetWindowTitle(HWND hwnd) {
    return OnUi(std::wstring(), [&] {
        if (!IsLayerWindow(hwnd)) {
            return std::wstring();
        }
        // The extra character leaves room for the terminator. Resizing to the count GetWindowTextW
        // returns drops it, along with any slack if the title got shorter between the two calls.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
        return text;
    });
}

// Read directly on the calling thread, without OnUi, and 0 for windows outside the layer.
DWORD GetWindowStyle(HWND hwnd) {
    return IsLayerWindow(hwnd) ? static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) : 0;
}

DWORD SetWindowStyle(HWND hwnd, DWORD style) {
    return OnUi(DWORD{0}, [&]() -> DWORD {
        if (!IsLayerWindow(hwnd)) {
            return 0;
        }
        // The system caches frame data, so SWP_FRAMECHANGED makes it apply the new style.
        const auto previous =
            static_cast<DWORD>(SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style)));
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return previous;
    });
}

DWORD GetWindowExStyle(HWND hwnd) {
    return IsLayerWindow(hwnd) ? static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) : 0;
}

DWORD SetWindowExStyle(HWND hwnd, DWORD exStyle) {
    return OnUi(DWORD{0}, [&]() -> DWORD {
        if (!IsLayerWindow(hwnd)) {
            return 0;
        }
        const auto previous = static_cast<DWORD>(
            SetWindowLongPtrW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle)));
        // The topmost bit is only a report of the window's place in the
        // stacking order; the place itself changes through SetWindowPos.
        const bool wasTop = (previous & WS_EX_TOPMOST) != 0;
        const bool isTop = (exStyle & WS_EX_TOPMOST) != 0;
        // If the old style was topmost and the new one is not, place is HWND_NOTOPMOST and
        // SWP_NOZORDER is dropped. If the bit is unchanged, place is null and the stacking order
        // stays.
        const HWND place = wasTop == isTop ? nullptr : (isTop ? HWND_TOPMOST : HWND_NOTOPMOST);
        ::SetWindowPos(hwnd, place, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                           (place == nullptr ? SWP_NOZORDER : 0));
        return previous;
    });
}

std::intptr_t GetWindowUserData(HWND hwnd) {
    return IsLayerWindow(hwnd) ? GetWindowLongPtrW(hwnd, GWLP_USERDATA) : 0;
}

std::intptr_t SetWindowUserData(HWND hwnd, std::intptr_t value) {
    // Returns the value stored before, or 0 outside the layer.
    return IsLayerWindow(hwnd) ? SetWindowLongPtrW(hwnd, GWLP_USERDATA, value) : 0;
}

} // namespace plat
