// Showing the desktop with a window of our own on the test display, and
// bringing it back.
#include "platform/Desktop.h"

#include "platform/win32/Win32.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Polls done until it returns true or timeoutMs (20 seconds by default) runs out, returning false
// on timeout; between polls it dispatches this thread's pending messages so the test window can
// act on minimise and restore, then sleeps up to 10 ms or until new input arrives.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end) {
            return false;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

} // namespace

TEST(Win32Desktop, ToggleMinimisesWindowsAndBringsThemBack) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KelvoDesktopTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"desktop test",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Waits for the window to be shown before asking about the desktop, so the starting state has
    // a visible window of this thread's own.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_FALSE(plat::IsShowingDesktop());

    ASSERT_TRUE(plat::ToggleShowDesktop());
    // Both the window's minimised state and the desktop state are polled rather than read at once,
    // since the toggle can return before the window has acted on it.
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(window) != FALSE; }));
    EXPECT_TRUE(PumpUntil([] { return plat::IsShowingDesktop(); }));

    ASSERT_TRUE(plat::ToggleShowDesktop());
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(window) == FALSE; }));
    EXPECT_FALSE(plat::IsShowingDesktop());
    DestroyWindow(window);
}
