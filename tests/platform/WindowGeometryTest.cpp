// A busy launcher reads the window manager's answers to its moves late, all
// at once: none of them may take the window back to where it was asked to
// be earlier.
#include "TestSupport.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"

#include <chrono>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace kelvotest;

namespace {

// Where the X server has the window now, asked directly: no toolkit event
// is read on the way.
POINT ServerOrigin(HWND hwnd) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(plat::gtkbackend::GetGtkWindow(hwnd)));
    POINT origin{-1, -1};
    gdk_window_get_origin(window, &origin.x, &origin.y);
    return origin;
}

bool ServerHasItAt(HWND hwnd, POINT wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        const POINT at = ServerOrigin(hwnd);
        if (at.x == wanted.x && at.y == wanted.y) {
            return true;
        }
        g_usleep(5000);
    }
    return false;
}

TEST(WindowGeometryTest, LateReportsOfEarlierMovesDoNotUndoTheLastMove) {
    ASSERT_TRUE(plat::InitializePlatform());
    const HWND hwnd = plat::CreateWindowHandle(0, RecordingClass(), L"moves", WS_POPUP, 100, 100,
                                               200, 150, nullptr);
    plat::ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const POINT at = ServerOrigin(hwnd);
            return Received(hwnd, WM_PAINT) && at.x == 100 && at.y == 100;
        },
        10000));
    PumpUntil([] { return !g_main_context_pending(nullptr); });

    const POINT steps[] = {{160, 120}, {220, 140}, {280, 160}};
    for (const POINT& step : steps) {
        ASSERT_TRUE(plat::SetWindowPos(hwnd, nullptr, step.x, step.y, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
        ASSERT_TRUE(ServerHasItAt(hwnd, step));
    }
    // The UI thread is busy elsewhere while the reports of every move queue up.
    g_usleep(600000);
    Log().clear();

    const RECT last{280, 160, 480, 310};
    auto stillLast = [&] {
        RECT now{};
        plat::GetWindowRect(hwnd, &now);
        return now.left == last.left && now.top == last.top && now.right == last.right &&
               now.bottom == last.bottom;
    };
    bool heldEverywhere = true;
    // Long enough for any held-back report to be given up on and adopted.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
        heldEverywhere = heldEverywhere && stillLast();
    }
    EXPECT_TRUE(heldEverywhere);
    EXPECT_TRUE(stillLast());
    for (const Seen& seen : Log()) {
        if (seen.Hwnd == hwnd && seen.Message == WM_MOVE) {
            ADD_FAILURE() << "moved to " << static_cast<short>(seen.LParam & 0xFFFF) << ", "
                          << static_cast<short>((seen.LParam >> 16) & 0xFFFF);
        }
    }
    plat::DestroyWindow(hwnd);
}

} // namespace
