/*
 * Tests the GTK-backed window layer against Win32-style behaviour: creation and refused creation,
 * destruction order and dead handles, moving and sizing, showing, minimising, painting through a
 * back buffer, real mouse input and styles. Each test creates windows with WindowTest::Make and
 * drives them with plat calls or real X input. It then checks the messages the recording window
 * procedure logged, read back through Log, Find, Received and MessagesOf. Anything the window
 * manager answers arrives as later GLib events, so those tests show the window with ShowAndSettle
 * and pump with PumpUntil or PumpFor before checking. Screen results are read with ScreenPixel at
 * screen coordinates, so each pixel check adds the window origin to a client point. A Hook
 * returning true with a result is how a test answers a message itself.
 */
#include "platform/Window.h"

#include "TestSupport.h"
#include "platform/Cursor.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/gtk/GtkWindowInternals.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <gdk/gdkx.h>

using namespace kelvotest;

namespace {

// The fixture only adds window creation and settling on top of WindowsTest; every handle Make
// returns is also pushed onto the inherited Created list.
class WindowTest : public WindowsTest {
protected:
    // Every window is a WS_POPUP with the same non-ASCII title, which the creation test reads
    // back; passing owner makes an owned window, as the close test needs. A failed creation still
    // pushes nullptr onto Created.
    HWND Make(int x, int y, int w, int h, DWORD exStyle = 0, HWND owner = nullptr) {
        HWND hwnd = plat::CreateWindowHandle(exStyle, RecordingClass(), L"测试", WS_POPUP, x, y, w,
                                             h, owner);
        Created.push_back(hwnd);
        return hwnd;
    }
    // Shows the window and waits until the window manager has mapped it
    // where it was asked to be.
    void ShowAndSettle(HWND hwnd) {
        plat::ShowWindow(hwnd, SW_SHOWNORMAL);
        ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_PAINT); }));
        // WM_PAINT means the window is mapped, but more window-manager events can still be queued;
        // the extra 300 ms of pumping drains them before a test clears Log.
        PumpFor(300);
    }
};

TEST_F(WindowTest, CreationMessagesArriveBeforeCreateReturnsWithTheCreationRecord) {
    HWND during = nullptr;
    std::wstring titleSeen;
    // The Hook runs inside CreateWindowHandle, so during and titleSeen are filled before Make
    // returns, and the title comes from the CREATESTRUCT passed with WM_CREATE.
    Hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_CREATE) {
            during = hwnd;
            titleSeen = reinterpret_cast<CREATESTRUCT*>(lParam)->lpszName;
            // The handle is already usable inside the procedure.
            EXPECT_TRUE(plat::IsWindow(hwnd));
        }
        return false;
    };
    HWND hwnd = Make(10, 20, 300, 200);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(during, hwnd);
    EXPECT_EQ(titleSeen, L"测试");
    const std::vector<UINT> seen = MessagesOf(hwnd);
    // The first four messages must come in exactly this order; any later ones are not checked.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], WM_GETMINMAXINFO);
    EXPECT_EQ(seen[1], WM_NCCREATE);
    EXPECT_EQ(seen[2], WM_NCCALCSIZE);
    EXPECT_EQ(seen[3], WM_CREATE);
    // The style has no WS_VISIBLE, so creation alone leaves the window hidden.
    EXPECT_FALSE(plat::IsWindowVisible(hwnd));
    RECT rect;
    ASSERT_TRUE(plat::GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 10);
    // A top of 20 plus a height of 200 gives a bottom of 220.
    EXPECT_EQ(rect.bottom, 220);
    ASSERT_TRUE(plat::GetClientRect(hwnd, &rect));
    // The client rectangle has the full 300x200 size, so a popup has no frame taking space here.
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 200);
}

TEST_F(WindowTest, RefusedCreationYieldsNoWindow) {
    for (const UINT refusing : {WM_NCCREATE, WM_CREATE}) {
        // Clearing Log for each case makes front() the window that was just attempted, since Make
        // returns nullptr and cannot name it.
        Log().clear();
        Hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message != refusing) {
                return false;
            }
            // WM_NCCREATE refuses with FALSE and WM_CREATE with -1; both must end creation.
            result = message == WM_CREATE ? -1 : FALSE;
            return true;
        };
        EXPECT_EQ(Make(0, 0, 50, 50), nullptr) << refusing;
        ASSERT_FALSE(Log().empty());
        const HWND attempted = Log().front().Hwnd;
        EXPECT_FALSE(plat::IsWindow(attempted));
        // Even a refused window is torn down, with WM_NCDESTROY as its last message.
        EXPECT_EQ(MessagesOf(attempted).back(), WM_NCDESTROY);
    }
}

TEST_F(WindowTest, UnknownClassOrDuplicateRegistrationFails) {
    EXPECT_EQ(plat::CreateWindowHandle(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr),
              nullptr);
    plat::WindowClassInfo again;
    again.Name = L"kelvotestclass"; // class names ignore letter case
    again.Procedure = RecordingProc;
    EXPECT_FALSE(plat::RegisterWndClass(again));
}

TEST_F(WindowTest, CloseDestroysOwnedWindowsFirstAndLeavesDeadHandles) {
    HWND owner = Make(0, 0, 100, 100);
    HWND owned = Make(0, 0, 50, 50, 0, owner);
    Log().clear();
    // Closing goes through the default handling of WM_CLOSE, which must destroy the owner and,
    // before it, the owned window.
    plat::SendWindowMessage(owner, WM_CLOSE, 0, 0);

    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& seen : Log()) {
        // Only the destroy messages are kept, so other messages sent during teardown do not upset
        // the order check.
        if (seen.Message == WM_DESTROY || seen.Message == WM_NCDESTROY) {
            order.emplace_back(seen.Hwnd, seen.Message);
        }
    }
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);

    // Dead handles are harmless and every call on them fails quietly.
    for (HWND dead : {owner, owned}) {
        RECT rect;
        EXPECT_FALSE(plat::IsWindow(dead));
        EXPECT_FALSE(plat::ShowWindow(dead, SW_SHOW));
        EXPECT_FALSE(plat::GetWindowRect(dead, &rect));
        EXPECT_FALSE(plat::PostWindowMessage(dead, WM_USER, 0, 0));
        // A message sent to a dead handle returns 0, as no procedure is run.
        EXPECT_EQ(plat::SendWindowMessage(dead, WM_USER, 0, 0), 0);
        EXPECT_FALSE(plat::DestroyWindow(dead));
    }
    // A fresh window never gets an old handle back.
    HWND fresh = Make(0, 0, 10, 10);
    EXPECT_NE(fresh, owner);
    EXPECT_NE(fresh, owned);
}

TEST_F(WindowTest, DestroyingInsideDestroyIsIgnored) {
    HWND hwnd = Make(0, 0, 40, 40);
    // The Hook calls DestroyWindow on the window while it is already being destroyed.
    Hook = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY) {
            EXPECT_FALSE(plat::DestroyWindow(h));
        }
        return false;
    };
    EXPECT_TRUE(plat::DestroyWindow(hwnd));
    const std::vector<UINT> seen = MessagesOf(hwnd);
    // The nested call must not start a second teardown, so WM_NCDESTROY arrives exactly once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_NCDESTROY), 1);
}

TEST_F(WindowTest, MovingAndSizingSendMoveAndSizeBeforeReturning) {
    HWND hwnd = Make(0, 0, 200, 100);
    Log().clear();
    // SWP_NOSIZE leaves the size alone, so only WM_MOVE may be sent, and it must be sent before
    // SetWindowPos returns.
    ASSERT_TRUE(plat::SetWindowPos(hwnd, HWND_TOP, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
    const Seen* move = Find(hwnd, WM_MOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(GET_X_LPARAM(move->LParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(move->LParam), 40);
    EXPECT_FALSE(Received(hwnd, WM_SIZE));

    Log().clear();
    // MoveWindow changes both position and size, so both WM_SIZE and WM_MOVE arrive; false asks
    // for no repaint.
    ASSERT_TRUE(plat::MoveWindow(hwnd, -2000, -2000, 320, 240, false));
    const Seen* size = Find(hwnd, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(LOWORD(size->LParam), 320);
    EXPECT_EQ(HIWORD(size->LParam), 240);
    move = Find(hwnd, WM_MOVE);
    ASSERT_NE(move, nullptr);
    // GET_X_LPARAM sign-extends the low 16 bits, so -2000 packed into lParam comes back as -2000.
    EXPECT_EQ(GET_X_LPARAM(move->LParam), -2000); // negative positions survive the packing
    RECT rect;
    plat::GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, -2000);
    // The window rectangle keeps the new width: -2000 + 320 = -1680.
    EXPECT_EQ(rect.right, -2000 + 320);
}

TEST_F(WindowTest, ShowAndHideReportPreviousStateAndSendShowWindow) {
    HWND hwnd = Make(50, 50, 120, 80);
    Log().clear();
    // ShowWindow returns whether the window was visible before the call: false on the first show,
    // true when it is already shown.
    EXPECT_FALSE(plat::ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(plat::IsWindowVisible(hwnd));
    EXPECT_TRUE((plat::GetWindowStyle(hwnd) & WS_VISIBLE) != 0);
    const Seen* shown = Find(hwnd, WM_SHOWWINDOW);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->WParam, WPARAM{TRUE});
    // SW_SHOWNA on a window that is already visible still reports the earlier visible state.
    EXPECT_TRUE(plat::ShowWindow(hwnd, SW_SHOWNA));

    Log().clear();
    EXPECT_TRUE(plat::ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(plat::IsWindowVisible(hwnd));
    ASSERT_NE(Find(hwnd, WM_SHOWWINDOW), nullptr);
    EXPECT_EQ(Find(hwnd, WM_SHOWWINDOW)->WParam, WPARAM{FALSE});
    // Hiding an already hidden window returns false.
    EXPECT_FALSE(plat::ShowWindow(hwnd, SW_HIDE));
}

TEST_F(WindowTest, MinimiseAndRestore) {
    HWND hwnd = Make(100, 100, 120, 80);
    ShowAndSettle(hwnd);
    Log().clear();
    plat::ShowWindow(hwnd, SW_MINIMIZE);
    // The minimised state and WM_SIZE with SIZE_MINIMIZED are both in place before ShowWindow
    // returns, with no pumping in between.
    EXPECT_TRUE(plat::IsIconic(hwnd));
    // A minimised window still counts as visible.
    EXPECT_TRUE(plat::IsWindowVisible(hwnd));
    ASSERT_NE(Find(hwnd, WM_SIZE), nullptr);
    EXPECT_EQ(Find(hwnd, WM_SIZE)->WParam, SIZE_MINIMIZED);
    PumpFor(300);
    EXPECT_TRUE(plat::IsIconic(hwnd)); // the window manager agrees
    plat::ShowWindow(hwnd, SW_RESTORE);
    // Restoring is likewise seen at once, and the pump after it checks that the window manager
    // does not turn it back.
    EXPECT_FALSE(plat::IsIconic(hwnd));
    PumpFor(300);
    EXPECT_FALSE(plat::IsIconic(hwnd));
}

// The window manager answers in order: its word on the minimising arrives
// after the restore was asked for, and must not undo it.
TEST_F(WindowTest, RestoreRightAfterMinimiseStaysRestored) {
    HWND hwnd = Make(100, 100, 120, 80);
    ShowAndSettle(hwnd);
    plat::ShowWindow(hwnd, SW_MINIMIZE);
    plat::ShowWindow(hwnd, SW_RESTORE);
    Log().clear();
    bool seenIconic = false;
    // The condition never returns true, so PumpUntil pumps for the full 1500 ms, and every check
    // records whether the window ever looked minimised.
    PumpUntil(
        [&] {
            seenIconic = seenIconic || plat::IsIconic(hwnd);
            return false;
        },
        1500);
    EXPECT_FALSE(seenIconic);
    for (const Seen& seen : Log()) {
        EXPECT_FALSE(seen.Message == WM_SIZE && seen.WParam == SIZE_MINIMIZED)
            << "a stale report minimised the window again";
    }
    // Minimised by the window manager itself, it is minimised.
    ASSERT_TRUE(
        Shell("xdotool windowminimize " + std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(
                                              GTK_WIDGET(plat::gtkbackend::GetGtkWindow(hwnd)))))));
    EXPECT_TRUE(PumpUntil([&] { return plat::IsIconic(hwnd); }));
}

// Paints the whole client area in one colour on every WM_PAINT.
void PaintSolid(PlatformSurface* surface, std::uint32_t bgra) {
    // Only pixels inside Clip are written, so anything outside the area being painted keeps what
    // was drawn earlier.
    for (int y = surface->Clip.top; y < surface->Clip.bottom; ++y) {
        for (int x = surface->Clip.left; x < surface->Clip.right; ++x) {
            *reinterpret_cast<std::uint32_t*>(surface->PixelAt(x, y)) = bgra;
        }
    }
}

TEST_F(WindowTest, BackBufferReachesTheScreen) {
    HWND hwnd = Make(200, 150, 160, 120);
    Hook = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT) {
            return false;
        }
        PAINTSTRUCT paint;
        HSURFACE hdc = plat::BeginPaint(h, &paint);
        PaintSolid(hdc, 0xFF2060C0); // R 0x20, G 0x60, B 0xC0
        plat::EndPaint(h, &paint);
        // Returning true with result 0 makes the Hook's answer the procedure's answer to WM_PAINT.
        result = 0;
        return true;
    };
    ShowAndSettle(hwnd);
    // Screen point (250, 200) is client point (50, 50) of the window at (200, 150). ScreenPixel
    // gives no alpha byte, so 0xFF2060C0 painted is read as 0x2060C0.
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(250, 200) == 0x2060C0; }))
        << std::hex << ScreenPixel(250, 200);
}

TEST_F(WindowTest, RedrawWithUpdateNowPaintsTheInvalidAreaBeforeReturning) {
    HWND hwnd = Make(300, 300, 200, 100);
    std::uint32_t colour = 0xFF000000;
    RECT clipSeen{};
    BOOL eraseSeen = TRUE;
    Hook = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT) {
            return false;
        }
        PAINTSTRUCT paint;
        HSURFACE hdc = plat::BeginPaint(h, &paint);
        clipSeen = hdc->Clip;
        eraseSeen = paint.fErase;
        PaintSolid(hdc, colour);
        plat::EndPaint(h, &paint);
        return true;
    };
    ShowAndSettle(hwnd);
    Log().clear();
    colour = 0xFF00FF00;
    const RECT part{10, 20, 60, 70};
    // RDW_UPDATENOW paints before RedrawWindow returns, so WM_PAINT is in Log with no pumping;
    // RDW_NOERASE must keep WM_ERASEBKGND from being sent.
    ASSERT_TRUE(plat::RedrawWindow(hwnd, &part, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE));
    ASSERT_TRUE(Received(hwnd, WM_PAINT));
    EXPECT_FALSE(Received(hwnd, WM_ERASEBKGND));
    // The paint's Clip is exactly the rectangle handed to RedrawWindow.
    EXPECT_EQ(clipSeen.left, 10);
    EXPECT_EQ(clipSeen.top, 20);
    EXPECT_EQ(clipSeen.right, 60);
    EXPECT_EQ(clipSeen.bottom, 70);
    // Nothing is left invalid, so nothing is painted again.
    Log().clear();
    plat::UpdateWindow(hwnd);
    EXPECT_FALSE(Received(hwnd, WM_PAINT));
    // Screen point (330, 340) is client point (30, 40), inside the redrawn part, so it shows the
    // new colour.
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(300 + 30, 300 + 40) == 0x00FF00; }));
    // Client point (100, 50) is outside the part, so it keeps the colour from the first paint,
    // 0xFF000000 read without its alpha byte.
    EXPECT_EQ(ScreenPixel(300 + 100, 300 + 50), 0x000000u); // outside the redrawn part
    (void)eraseSeen;
}

// A control that invalidates itself while the window paints (a button
// changing its look as it is drawn) is painted again, as the area was
// invalidated after the paint had taken what it would draw.
TEST_F(WindowTest, InvalidationDuringPaintingIsPaintedAfterwards) {
    HWND hwnd = Make(320, 260, 200, 100);
    std::vector<RECT> clips;
    bool invalidateWhilePainting = false;
    bool skipBeginPaint = false;
    Hook = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT) {
            return false;
        }
        // This branch answers WM_PAINT without BeginPaint, and an empty RECT is still pushed so
        // every call is counted.
        if (skipBeginPaint) {
            clips.push_back(RECT{});
            return true;
        }
        PAINTSTRUCT paint;
        HSURFACE hdc = plat::BeginPaint(h, &paint);
        clips.push_back(hdc->Clip);
        // The first and second paints use different colours, so the screen shows which one reached
        // it.
        PaintSolid(hdc, clips.size() == 1 ? 0xFF0000FF : 0xFFFF0000);
        if (invalidateWhilePainting) {
            invalidateWhilePainting = false;
            const RECT later{120, 10, 160, 50};
            // This rectangle lies outside the part being painted and is invalidated after
            // BeginPaint, so this paint does not cover it.
            plat::InvalidateRect(h, &later, false);
        }
        plat::EndPaint(h, &paint);
        return true;
    };
    ShowAndSettle(hwnd);
    clips.clear();
    invalidateWhilePainting = true;
    const RECT part{10, 10, 60, 60};
    ASSERT_TRUE(plat::RedrawWindow(hwnd, &part, RDW_INVALIDATE | RDW_UPDATENOW));
    // Only one paint happens inside RedrawWindow; the later invalidation is painted from the
    // message loop.
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return clips.size() >= 2; })) << "the second paint was lost";
    EXPECT_EQ(clips[1].left, 120);
    EXPECT_EQ(clips[1].top, 10);
    EXPECT_EQ(clips[1].right, 160);
    EXPECT_EQ(clips[1].bottom, 50);
    // Screen point (460, 290) is client point (140, 30), inside the later rectangle, so it must
    // show the second paint's colour.
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(320 + 140, 260 + 30) == 0xFF0000; }))
        << std::hex << ScreenPixel(320 + 140, 260 + 30);

    // A procedure that never calls BeginPaint is asked once, not for ever.
    skipBeginPaint = true;
    clips.clear();
    ASSERT_TRUE(plat::RedrawWindow(hwnd, &part, RDW_INVALIDATE | RDW_UPDATENOW));
    PumpFor(200);
    plat::UpdateWindow(hwnd);
    // A single WM_PAINT is sent, even after more pumping and an explicit UpdateWindow, so an
    // unanswered paint does not leave the area invalid.
    EXPECT_EQ(clips.size(), 1u);
}

TEST_F(WindowTest, HiddenWindowsAreNotPaintedUntilShown) {
    HWND hwnd = Make(0, 0, 50, 50);
    // A hidden window is not painted even with RDW_UPDATENOW.
    plat::RedrawWindow(hwnd, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(Received(hwnd, WM_PAINT));
    plat::ShowWindow(hwnd, SW_SHOWNA);
    // After SW_SHOWNA, UpdateWindow paints the still-invalid area at once.
    plat::UpdateWindow(hwnd);
    EXPECT_TRUE(Received(hwnd, WM_PAINT));
}

TEST_F(WindowTest, RealClickArrivesWithButtonFlagsAndClientCoordinates) {
    HWND hwnd = Make(400, 300, 200, 150);
    ShowAndSettle(hwnd);
    Log().clear();
    // Screen point (430, 340) is client point (30, 40) of the window at (400, 300).
    ASSERT_TRUE(Shell("xdotool mousemove 430 340 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_LBUTTONUP); }));
    const Seen* down = Find(hwnd, WM_LBUTTONDOWN);
    const Seen* up = Find(hwnd, WM_LBUTTONUP);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->WParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(down->LParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(down->LParam), 40);
    // MK_LBUTTON is set on the press and cleared on the release, as wParam gives the button state
    // as it is after the event.
    EXPECT_EQ(up->WParam & MK_LBUTTON, 0u);
    EXPECT_EQ(GET_X_LPARAM(up->LParam), 30);
    // The cursor is asked for before the press is handled.
    const std::vector<UINT> seen = MessagesOf(hwnd);
    const auto press = std::find(seen.begin(), seen.end(), WM_LBUTTONDOWN);
    ASSERT_NE(press, seen.begin());
    // WM_SETCURSOR must come directly before WM_LBUTTONDOWN.
    EXPECT_EQ(*(press - 1), WM_SETCURSOR);

    // A quick second click is a double click (the class asks for them).
    Log().clear();
    // Two clicks 80 ms apart count as one double click.
    ASSERT_TRUE(Shell("xdotool click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_LBUTTONDBLCLK); }));
}

TEST_F(WindowTest, ExtendedStylesTakeEffectAndReturnThePreviousValue) {
    HWND hwnd = Make(0, 0, 40, 40, WS_EX_APPWINDOW);
    // SetWindowExStyle replaces the whole extended style and returns the old one.
    EXPECT_EQ(plat::SetWindowExStyle(hwnd, WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_APPWINDOW);
    EXPECT_EQ(plat::GetWindowExStyle(hwnd), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // Asking for HWND_NOTOPMOST through SetWindowPos also clears WS_EX_TOPMOST from the stored
    // extended style.
    plat::SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(plat::GetWindowExStyle(hwnd) & WS_EX_TOPMOST, 0u);
    // The old style is plain WS_POPUP, since the window was never shown and so never got
    // WS_VISIBLE.
    EXPECT_EQ(plat::SetWindowStyle(hwnd, WS_POPUP | WS_SYSMENU), DWORD{WS_POPUP});
    EXPECT_FALSE(plat::IsWindowVisible(hwnd)); // styles never show a window
}

} // namespace
