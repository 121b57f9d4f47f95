/*
 * Tests how windows on a real X display take input and are placed and stacked: hover and leave
 * tracking, move and size drags started from a press, keys turned into characters by the message
 * loop, the cursor chosen while handling a move, topmost stacking, owned windows minimised with
 * their owner, and windows shown off the screen. Pointer and keys are driven through xdotool via
 * Shell. The message loop is pumped until the recording log shows the awaited message. A per-test
 * Hook can act on a message before it is recorded.
 */
#include "TestSupport.h"
#include "platform/Cursor.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace kelvotest;

namespace {

class InputTest : public WindowsTest {
protected:
    HWND Shown(int x, int y, int w, int h, DWORD exStyle = 0, HWND owner = nullptr) {
        // Makes a popup of the recording class and lists it in Created with the test's other
        // windows; the wait for its first WM_PAINT is not checked, so a window that never paints
        // still comes back after the timeout, followed by 300 ms for the window manager to settle.
        HWND hwnd = plat::CreateWindowHandle(exStyle, RecordingClass(), L"input", WS_POPUP, x, y, w,
                                             h, owner);
        Created.push_back(hwnd);
        plat::ShowWindow(hwnd, SW_SHOWNORMAL);
        PumpUntil([&] { return Received(hwnd, WM_PAINT); });
        PumpFor(300);
        return hwnd;
    }
    static void Pointer(int x, int y) {
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    }
    // Puts the pointer on (x, y) of the screen and waits until hwnd has seen
    // it there: on a busy machine the window may reach its place after the
    // pointer moved, and a window mapped under a resting pointer hears of
    // no motion, so the pointer is moved off and back until one arrives.
    static bool PointerOver(HWND hwnd, int x, int y) {
        // Up to 20 tries of 500 ms each, roughly ten seconds in all.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Stepping one pixel aside first makes the second move a real change even when the
            // pointer already rests on (x, y), so motion is reported.
            Pointer(x + 1, y);
            Pointer(x, y);
            if (PumpUntil([&] { return Received(hwnd, WM_MOUSEMOVE); }, 500)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(InputTest, HoverAfterRestingAndLeaveWhenThePointerGoes) {
    HWND hwnd = Shown(100, 600, 200, 100);
    ASSERT_TRUE(PointerOver(hwnd, 150, 650));
    // Asks for a hover after the pointer rests for 100 ms, and a leave.
    ASSERT_TRUE(plat::TrackMouseEvent(hwnd, TME_HOVER | TME_LEAVE, 100));
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_MOUSEHOVER); }));
    const Seen* hover = Find(hwnd, WM_MOUSEHOVER);
    // Hover coordinates are client ones: screen (150, 650) less the window's origin (100, 600)
    // gives (50, 50).
    EXPECT_EQ(GET_X_LPARAM(hover->LParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(hover->LParam), 50);
    EXPECT_FALSE(Received(hwnd, WM_MOUSELEAVE));

    Log().clear();
    // (900, 100) lies outside the window's extent of 100..300 by 600..700.
    Pointer(900, 100);
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_MOUSELEAVE); }));
    EXPECT_EQ(Find(hwnd, WM_MOUSELEAVE)->LParam, 0);

    // Each request fires once; asking while the pointer is outside answers at once.
    Log().clear();
    // The earlier leave used the request up, so passing through and out again brings no second
    // leave.
    Pointer(150, 650);
    Pointer(900, 100);
    PumpFor(300);
    EXPECT_FALSE(Received(hwnd, WM_MOUSELEAVE));
    ASSERT_TRUE(plat::TrackMouseEvent(hwnd, TME_LEAVE));
    EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_MOUSELEAVE); }, 1000));

    // A withdrawn request stays silent.
    Log().clear();
    Pointer(150, 650);
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_MOUSEMOVE); }));
    // Both requests are made and then withdrawn before the pointer has rested 100 ms or left.
    plat::TrackMouseEvent(hwnd, TME_HOVER | TME_LEAVE, 100);
    plat::TrackMouseEvent(hwnd, TME_CANCEL | TME_HOVER | TME_LEAVE);
    PumpFor(300);
    Pointer(900, 100);
    PumpFor(300);
    EXPECT_FALSE(Received(hwnd, WM_MOUSEHOVER));
    EXPECT_FALSE(Received(hwnd, WM_MOUSELEAVE));
}

TEST_F(InputTest, MoveAndSizeDragsStartFromTheCurrentPress) {
    // Window at 100,400 to 300,500. Moving adds (120, 60) to every edge. A press 3 px inside the
    // bottom-right corner moves only the right and bottom edges, giving 420,560. A press on the
    // left edge moves only the left, to 220.
    const struct {
        WPARAM Command;
        int PressX, PressY;
        RECT Expected; // after dragging the pointer by (+120, +60)
    } cases[] = {
        {SC_MOVE + HTCAPTION, 150, 450, RECT{220, 460, 420, 560}},
        {SC_SIZE + WMSZ_BOTTOMRIGHT, 297, 497, RECT{100, 400, 420, 560}},
        {SC_SIZE + WMSZ_LEFT, 102, 450, RECT{220, 400, 300, 500}},
    };
    for (const auto& c : cases) {
        Log().clear();
        HWND hwnd = Shown(100, 400, 200, 100);
        // Turns the left press into a system command while the button is still held, so the drag
        // starts from that very press.
        Hook = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (h == hwnd && message == WM_LBUTTONDOWN) {
                plat::SendWindowMessage(h, WM_SYSCOMMAND, c.Command, 0);
                return true;
            }
            return false;
        };
        ASSERT_TRUE(PointerOver(hwnd, c.PressX, c.PressY));
        Shell("xdotool mousedown 1");
        if (!PumpUntil([&] { return Received(hwnd, WM_LBUTTONDOWN); })) {
            // Never leave the button held for the tests that follow.
            Shell("xdotool mouseup 1");
            FAIL() << "the press did not arrive";
        }
        PumpFor(200);
        // The two relative moves add up to (120, 60) and reach the window as separate motion, with
        // a pause between them.
        Shell("xdotool mousemove_relative --sync 40 20 && sleep 0.1 && "
              "xdotool mousemove_relative --sync 80 40");
        PumpFor(300);
        Shell("xdotool mouseup 1");
        RECT rect{};
        // rect keeps the last rectangle read, so a failure reports where the window ended up.
        const bool arrived = PumpUntil([&] {
            plat::GetWindowRect(hwnd, &rect);
            return rect.left == c.Expected.left && rect.top == c.Expected.top &&
                   rect.right == c.Expected.right && rect.bottom == c.Expected.bottom;
        });
        EXPECT_TRUE(arrived) << std::hex << c.Command << std::dec << ": " << rect.left << ","
                             << rect.top << " " << rect.right << "," << rect.bottom;
        // The window heard about it as it would from any move or resize.
        EXPECT_TRUE(Received(hwnd, c.Command == SC_MOVE + HTCAPTION ? WM_MOVE : WM_SIZE));
        // The hook captures this iteration's hwnd and case by reference, so it is cleared before
        // they go out of scope.
        Hook = nullptr;
        plat::DestroyWindow(hwnd);
    }
}

TEST_F(InputTest, KeysBecomeKeyDownAndTranslatedCharacters) {
    HWND hwnd = Shown(100, 400, 200, 100);
    plat::SetForegroundWindow(hwnd);
    PumpFor(300);
    Log().clear();
    // Quitting on Return's release ends Run only after both keys are through; returning false lets
    // every key message still reach the recording procedure.
    Hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message == WM_KEYUP && wParam == VK_RETURN) {
            plat::PostQuitMessage(0);
        }
        return false;
    };
    Shell("xdotool key a Return");
    // The loop's own way: get, translate, dispatch.
    plat::CMessageLoop loop;
    loop.Run();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Seen& seen : Log()) {
        // WM_KEYDOWN through WM_CHAR spans the key-down, key-up and character messages.
        if (seen.Hwnd == hwnd && seen.Message >= WM_KEYDOWN && seen.Message <= WM_CHAR) {
            keys.emplace_back(seen.Message, seen.WParam);
        }
    }
    // Key-down and key-up carry the virtual key, 'A' in capitals, while the translated WM_CHAR
    // carries 'a', and Return becomes '\r'.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},  {WM_KEYUP, 'A'},
        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(keys, expected);
}

TEST_F(InputTest, CursorSetWhileHandlingAMoveIsTheOneShown) {
    HWND hwnd = Shown(500, 600, 200, 100);
    Hook = [&](HWND h, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        // The right half is a "button" with the hand.
        if (h == hwnd && message == WM_MOUSEMOVE && GET_X_LPARAM(lParam) >= 100) {
            plat::SetCursor(plat::LoadSystemCursor(plat::CursorId::Hand));
        }
        return false;
    };
    // A separate connection, on the display named by DISPLAY, reads the cursor the server actually
    // shows.
    Display* display = XOpenDisplay(nullptr);
    // Cursors are compared by the server's serial for the shown image, 0 when no image can be
    // read.
    auto shownCursor = [&] {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        const unsigned long serial = image != nullptr ? image->cursor_serial : 0;
        if (image != nullptr) {
            XFree(image);
        }
        return serial;
    };
    // Screen x 520 is client x 20, in the left half, so this serial is the arrow.
    Pointer(520, 650);
    PumpFor(300);
    const unsigned long arrow = shownCursor();
    Pointer(650, 650);
    EXPECT_TRUE(PumpUntil([&] { return shownCursor() != arrow; }, 2000));
    const unsigned long hand = shownCursor();
    // In the left half the hook sets nothing, and the arrow must come back on its own.
    Pointer(530, 650);
    EXPECT_TRUE(PumpUntil([&] { return shownCursor() == arrow; }, 2000));
    Pointer(660, 650);
    EXPECT_TRUE(PumpUntil([&] { return shownCursor() == hand; }, 2000));
    XCloseDisplay(display);
    // The last cursor set is still reported, even after the display connection is closed.
    EXPECT_EQ(plat::GetCursorId(plat::GetCursor()), plat::CursorId::Hand);
}

// Paints each window in its own colour.
void PaintWindowsIn(std::map<HWND, std::uint32_t>& colours) {
    // The map is captured by reference, so colours added after this call still take effect.
    Hook = [&colours](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT || colours.count(hwnd) == 0) {
            return false;
        }
        PaintWith(hwnd, [&](int, int) { return colours[hwnd]; });
        return true;
    };
}

TEST_F(InputTest, TopmostWindowsStayAboveOthersUntilReleased) {
    std::map<HWND, std::uint32_t> colours;
    PaintWindowsIn(colours);
    // Both windows cover 700,200 to 900,300; (800, 250) is their shared middle.
    HWND top =
        plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 700, 200, 200, 100, nullptr);
    HWND other =
        plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 700, 200, 200, 100, nullptr);
    Created = {top, other};
    // 0xFFFF0000 paints red and reads back from the screen as 0xFF0000; the other window is blue.
    colours[top] = 0xFFFF0000;
    colours[other] = 0xFF0000FF;
    plat::SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(800, 250) == 0xFF0000; }));
    plat::ShowWindow(other, SW_SHOWNORMAL);
    plat::SetForegroundWindow(other);
    // Shown later and made foreground, the blue window still stays under the red one.
    PumpFor(500);
    EXPECT_EQ(ScreenPixel(800, 250), 0xFF0000u);
    plat::SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Once top is released and other raised, blue must show at the shared point.
    plat::SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(800, 250) == 0x0000FF; }));
}

TEST_F(InputTest, OwnedWindowsGoAndComeBackWithTheirOwner) {
    HWND owner = Shown(100, 100, 200, 100);
    HWND owned = Shown(150, 120, 100, 50, 0, owner);
    // Minimising the owner is expected to minimise the owned window too, and restoring it to
    // restore both.
    plat::ShowWindow(owner, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return plat::IsIconic(owned); }));
    plat::ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return !plat::IsIconic(owned) && !plat::IsIconic(owner); }));
}

TEST_F(InputTest, WindowsShownOutsideTheScreenStayOutOfSightUntilMovedIn) {
    std::map<HWND, std::uint32_t> colours;
    PaintWindowsIn(colours);
    HWND hwnd =
        plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 0, 0, 300, 200, nullptr);
    Created.push_back(hwnd);
    colours[hwnd] = 0xFFFF0000;
    // At -2000,-2000 the whole 300 by 200 window is off the screen.
    plat::SetWindowPos(hwnd, HWND_TOP, -2000, -2000, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    plat::ShowWindow(hwnd, SW_SHOWNORMAL);
    // The paint is checked on the next line without pumping the loop.
    plat::UpdateWindow(hwnd);
    EXPECT_TRUE(Received(hwnd, WM_PAINT));
    EXPECT_TRUE(plat::IsWindowVisible(hwnd));
    PumpFor(800); // a window manager would have pulled it in by now
    RECT rect;
    plat::GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, -2000);
    EXPECT_EQ(rect.top, -2000);
    // (20, 20) is where a window pulled onto the screen would show its red.
    EXPECT_NE(ScreenPixel(20, 20), 0xFF0000u);

    // At 40,50 the screen point (60, 70) is client (20, 20), inside the red window.
    plat::SetWindowPos(hwnd, HWND_TOP, 40, 50, 0, 0, SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(60, 70) == 0xFF0000; }));
    plat::GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 50);

    // Out again: out of sight again.
    plat::SetWindowPos(hwnd, HWND_TOP, 5000, 0, 0, 0, SWP_NOSIZE);
    // At x 5000 the red leaves the screen, yet the window still counts as visible.
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(60, 70) != 0xFF0000; }));
    EXPECT_TRUE(plat::IsWindowVisible(hwnd));
}

} // namespace
