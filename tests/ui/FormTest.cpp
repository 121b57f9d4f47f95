// The form's routing, hit testing and layout. Tests that need a real window
// open one of their own class on the display the test run provides.
#include "ui/Form.h"

#include "platform/Cursor.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "ui/Button.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Window class registered once by OpenDisplay; every WindowedForm opens its window with it.
constexpr const wchar_t* TEST_CLASS = L"KelvoUiFormTest";

// Maps each live test window to its form, so TestWndProc can route messages. WindowedForm adds the
// entry after Create and removes it before Close.
std::map<HWND, CPXForm*>& LiveForms() {
    static std::map<HWND, CPXForm*> forms;
    return forms;
}

// A zero from the form's WindowProc means handled. A nonzero result, or a window with no form yet,
// goes to the default procedure.
LRESULT TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto found = LiveForms().find(hwnd);
    if (found != LiveForms().end() && found->second->WindowProc(hwnd, msg, wParam, lParam) == 0) {
        return 0;
    }
    return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
}

// The static runs the set-up once; later calls return the stored result. Tests that get false skip
// instead of failing.
bool OpenDisplay() {
    static const bool ready = [] {
        if (!plat::InitializePlatform()) {
            return false;
        }
        plat::WindowClassInfo info;
        info.Name = TEST_CLASS;
        info.Procedure = TestWndProc;
        return plat::RegisterWndClass(info);
    }();
    return ready;
}

// A form with a window of the test class, routed like the launcher's.
template <typename Form>
struct WindowedForm : Form {
    // The handle is added to LiveForms only after Create returns, so messages sent while the
    // window is being created reach the default procedure, not this form.
    explicit WindowedForm(RECT rect) {
        this->SetRect(&rect);
        this->Create(TEST_CLASS, L"test window", nullptr, nullptr);
        LiveForms()[this->Hwnd] = this;
    }
    // Erasing before Close means messages sent while the window closes go to the default procedure
    // instead of a form that is being destroyed.
    ~WindowedForm() override {
        LiveForms().erase(this->Hwnd);
        this->Close();
    }
};

// Records the clip rectangle of every paint it receives and counts the mouse moves routed to it.
struct RecordingControl : CPXBaseControl {
    std::vector<RECT> Clips;
    int Moves = 0;
    void Draw(HSURFACE hdc) override {
        // A null surface or a hidden control records nothing, so Clips holds only real paints.
        if (hdc != nullptr && Visible) {
            Clips.push_back(hdc->Clip);
        }
    }
    bool OnMouseMove(UINT flags, POINT* pt) override {
        ++Moves;
        return CPXBaseControl::OnMouseMove(flags, pt);
    }
};

// Keeps the sizing commands instead of acting on the window, so the test can compare the WMSZ
// codes.
struct SizingForm : CPXForm {
    std::vector<UINT> Commands;
    void SendSysCommand(UINT code, HWND) override { Commands.push_back(code); }
};

void Place(CPXBaseControl& control, RECT rect) {
    control.SetRect(&rect);
}

// Runs the message loop while a pointer tool acts on the display.
void RunWhile(const std::string& command, int milliseconds) {
    // A private message number above WM_USER. The loop below treats it, with no window, as the
    // signal to stop.
    constexpr UINT WAKE = WM_USER + 0x7200;
    // The command runs on its own thread so this thread keeps dispatching messages while the
    // command and the wait go on.
    std::thread tool([command, milliseconds] {
        std::system(command.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        plat::PostWindowMessage(nullptr, WAKE, 0, 0);
    });
    MSG msg;
    // The loop also ends if GetNextMessage returns 0. Joining the tool thread afterwards makes
    // sure the command has finished before the test checks anything.
    while (plat::GetNextMessage(&msg) != 0) {
        if (msg.hwnd == nullptr && msg.message == WAKE) {
            break;
        }
        plat::TranslateMessage(&msg);
        plat::DispatchWindowMessage(&msg);
    }
    tool.join();
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// The controls overlap on 50..100 in both directions, and right and bottom edges are outside a
// control. So (50, 50) belongs to above, (150, 60) to nobody, and (99, 99) to above because it was
// added later. A disabled or hidden control is passed over and the one below it is found.
// RemoveControl reports false for a control it does not hold and leaves the list as it was.
TEST(Form, FindControlAtPrefersTheLastAttachedVisibleEnabledControl) {
    CPXForm form;
    RecordingControl below;
    RecordingControl above;
    Place(below, {0, 0, 100, 100});
    Place(above, {50, 50, 150, 150});
    form.AddControl(&below);
    form.AddControl(&above);
    EXPECT_EQ(below.Owner, &form);

    struct Case {
        POINT pt;
        CPXBaseControl* expected;
    };
    const Case cases[] = {
        {{60, 60}, &above}, {{10, 10}, &below},   {{50, 50}, &above},
        {{99, 99}, &above}, {{150, 60}, nullptr}, {{60, 150}, nullptr},
    };
    for (Case c : cases) {
        EXPECT_EQ(form.FindControlAt(&c.pt), c.expected) << c.pt.x << "," << c.pt.y;
    }
    POINT overlap{60, 60};
    above.SetEnabled(false, false);
    EXPECT_EQ(form.FindControlAt(&overlap), &below) << "a disabled control lets the click through";
    above.SetEnabled(true, false);
    above.SetVisible(false, false);
    EXPECT_EQ(form.FindControlAt(&overlap), &below);
    below.SetVisible(false, false);
    EXPECT_EQ(form.FindControlAt(&overlap), nullptr);

    RecordingControl stranger;
    EXPECT_FALSE(form.RemoveControl(&stranger));
    EXPECT_EQ(form.Controls.size(), 2u);
    EXPECT_TRUE(form.RemoveControl(&below));
    ASSERT_EQ(form.Controls.size(), 1u);
    EXPECT_EQ(form.Controls[0], &above);
}

// A move over faraway hovers it, starts tracking and clears HoverSeen. Moving off a pressed button
// returns it to normal at once. WM_MOUSEHOVER sets HoverSeen, and the next move clears it again.
// WM_MOUSELEAVE unhovers faraway and ends tracking. It is then handled as a move at (0, 0), so
// corner, which contains that point, becomes hovered.
TEST(Form, MovesReachControlsAwayFromThePointerAndLeaveActsAtTheOrigin) {
    CPXForm form;
    CPXButton corner;  // contains (0, 0)
    CPXButton faraway; // does not
    Place(corner, {0, 0, 20, 20});
    Place(faraway, {50, 0, 70, 20});
    form.AddControl(&corner);
    form.AddControl(&faraway);

    POINT overFar{55, 5};
    form.WindowProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(55, 5));
    EXPECT_EQ(faraway.State, CPXButton::STATE_HOVER);
    EXPECT_EQ(corner.State, CPXButton::STATE_NORMAL);
    EXPECT_TRUE(form.Tracking);
    EXPECT_FALSE(form.HoverSeen);

    // The press is given to the form and to the button by hand rather than through WindowProc.
    form.OnLButtonDown(0, &overFar);
    faraway.OnLButtonDown(0, &overFar);
    EXPECT_EQ(faraway.State, CPXButton::STATE_PRESSED);
    form.WindowProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(faraway.State, CPXButton::STATE_NORMAL)
        << "a pressed button the mouse leaves drops at once";

    form.WindowProc(nullptr, WM_MOUSEHOVER, 0, MAKELPARAM(30, 30));
    EXPECT_TRUE(form.HoverSeen);
    form.WindowProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(55, 5));
    EXPECT_FALSE(form.HoverSeen) << "the next move asks for tracking again";
    EXPECT_EQ(faraway.State, CPXButton::STATE_HOVER);

    form.WindowProc(nullptr, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(faraway.State, CPXButton::STATE_NORMAL);
    EXPECT_EQ(corner.State, CPXButton::STATE_HOVER) << "the leave point (0, 0) is inside it";
    EXPECT_FALSE(form.Tracking);
}

// MAKELPARAM keeps 16 bits per coordinate, so -5 travels as 0xFFFB. The form must read it back as
// signed -5 to reach the control placed at -10..0. A handled message returns 0. WM_KEYDOWN and the
// user message are unhandled and return 1.
TEST(Form, SignedMousePointsAndUnhandledMessages) {
    CPXForm form;
    RecordingControl control;
    Place(control, {-10, -10, 0, 0});
    form.AddControl(&control);
    EXPECT_EQ(form.WindowProc(nullptr, WM_MOUSEMOVE, 0,
                              MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-5))),
              0);
    POINT negative{-5, -5};
    EXPECT_EQ(form.FindControlAt(&negative), &control);
    // One move means the control was reached once by the WM_MOUSEMOVE and not a second time
    // through another route.
    EXPECT_EQ(control.Moves, 1) << "found under the pointer, not asked twice";
    EXPECT_EQ(form.WindowProc(nullptr, WM_KEYDOWN, 0, 0), 1);
    EXPECT_EQ(form.WindowProc(nullptr, WM_USER + 201, 0, 0), 1);
}

// The window takes a fixed title whatever name is passed, and it is created hidden. Its client
// area matches the form's rectangle. A second Create reports success without making a new window.
// After Close, Hwnd still holds the destroyed handle, and Create does not open a new window.
TEST(Form, CreateTwiceMakesOneWindowWithTheFixedTitle) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WindowedForm<CPXForm> form({0, 0, 320, 200});
    const HWND first = form.GetHwnd();
    ASSERT_TRUE(plat::IsWindow(first));
    EXPECT_EQ(plat::GetWindowTitle(first), L"kelvoVarnhold");
    EXPECT_FALSE(plat::IsWindowVisible(first)) << "created hidden";
    EXPECT_TRUE(form.Create(TEST_CLASS, L"again", nullptr, nullptr));
    EXPECT_EQ(form.GetHwnd(), first);
    RECT client{};
    plat::GetClientRect(first, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);

    EXPECT_TRUE(form.Close());
    EXPECT_FALSE(plat::IsWindow(first));
    EXPECT_EQ(form.GetHwnd(), first) << "the old handle stays";
    EXPECT_TRUE(form.Create(TEST_CLASS, L"again", nullptr, nullptr));
    EXPECT_EQ(form.GetHwnd(), first) << "a form serves one window only";
}

// Invalidate paints before it returns, with the clip set to the invalid area, and every visible
// control gets a Draw call with that clip, even one outside it. Hiding a control with repaint
// repaints the area so the others draw again, and setting the same value again does nothing.
// RedrawControls repaints only controls whose RedrawMark is set, clipped to their own rectangle.
TEST(Form, RepaintsGoThroughPaintClippedToTheInvalidArea) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WindowedForm<CPXForm> form({0, 0, 200, 100});
    RecordingControl first;
    RecordingControl second;
    Place(first, {10, 10, 40, 30});
    Place(second, {100, 50, 150, 90});
    form.AddControl(&first);
    form.AddControl(&second);
    EXPECT_EQ(second.OwnerWindow, form.GetHwnd());
    form.ShowCentered(SW_SHOWNORMAL);
    // Cleared after the window is shown, so only paints caused by the steps below are counted.
    first.Clips.clear();
    second.Clips.clear();

    second.Invalidate();
    ASSERT_EQ(second.Clips.size(), 1u) << "painted before Invalidate returns";
    ASSERT_EQ(first.Clips.size(), 1u) << "every control is asked to paint";
    EXPECT_TRUE(SameRect(second.Clips[0], second.Rect));
    EXPECT_TRUE(SameRect(first.Clips[0], second.Rect));

    second.SetVisible(false, true);
    EXPECT_EQ(first.Clips.size(), 2u);
    EXPECT_EQ(second.Clips.size(), 1u) << "a hidden control is not painted";
    second.SetVisible(false, true);
    EXPECT_EQ(first.Clips.size(), 2u) << "an unchanged value repaints nothing";

    form.RedrawControls(true);
    EXPECT_EQ(first.Clips.size(), 2u) << "no control is marked";
    first.RedrawMark = true;
    form.RedrawControls(true);
    EXPECT_EQ(first.Clips.size(), 3u);
    EXPECT_TRUE(SameRect(first.Clips.back(), first.Rect));
}

// SizingHitTest with false only reports the zone and sets the cursor; with true it also sends the
// WMSZ code through SendSysCommand. The rows show a band of up to 5 pixels on the edges and corner
// squares of up to 10 pixels. For example, y = 3 is in the top band and y = 6 is not, and (10, 10)
// is a corner while (11, 11) is not. The very point (0, 0) is not a sizing point. A button over
// the border blocks sizing; a label does not.
TEST(Form, SizingHitTestZones) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WindowedForm<SizingForm> form({0, 0, 1250, 700});
    CPXButton button;
    CPXLabel label;
    Place(button, {1200, 300, 1250, 330});
    Place(label, {0, 300, 40, 330});
    form.AddControl(&button);
    form.AddControl(&label);

    using plat::CursorId;
    struct Case {
        POINT pt;
        bool hit;
        CursorId cursor;
        UINT code;
    };
    const Case cases[] = {
        {{0, 0}, false, CursorId::Arrow, 0},
        {{3, 300}, true, CursorId::SizeWE, WMSZ_LEFT}, // over a label: still sizes
        {{1245, 695}, true, CursorId::SizeNWSE, WMSZ_BOTTOMRIGHT},
        {{600, 3}, true, CursorId::SizeNS, WMSZ_TOP},
        {{10, 10}, true, CursorId::SizeNWSE, WMSZ_TOPLEFT},
        {{1240, 10}, true, CursorId::SizeNESW, WMSZ_TOPRIGHT},
        {{1245, 40}, true, CursorId::SizeWE, WMSZ_RIGHT},
        {{5, 690}, true, CursorId::SizeNESW, WMSZ_BOTTOMLEFT},
        {{600, 695}, true, CursorId::SizeNS, WMSZ_BOTTOM},
        {{11, 11}, false, CursorId::Arrow, 0},
        {{1244, 40}, false, CursorId::Arrow, 0},
        {{600, 6}, false, CursorId::Arrow, 0},
        {{1247, 310}, false, CursorId::Arrow, 0}, // a button blocks sizing
    };
    for (Case c : cases) {
        // The cursor is reset to the arrow before each row, so a miss must leave it as the arrow.
        plat::SetCursor(plat::LoadSystemCursor(CursorId::Arrow));
        form.Commands.clear();
        EXPECT_EQ(form.SizingHitTest(&c.pt, false), c.hit) << c.pt.x << "," << c.pt.y;
        EXPECT_TRUE(form.Commands.empty());
        EXPECT_EQ(plat::GetCursorId(plat::GetCursor()), c.cursor) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(form.SizingHitTest(&c.pt, true), c.hit);
        if (c.hit) {
            ASSERT_EQ(form.Commands.size(), 1u);
            EXPECT_EQ(form.Commands[0], c.code) << c.pt.x << "," << c.pt.y;
        } else {
            EXPECT_TRUE(form.Commands.empty());
        }
    }
}

// With Align "right", the anchor's left and right are distances from the window's right edge, and
// its top and bottom are used as they are. At width 500, {100, 0, 10, 20} gives {400, 0, 490, 20},
// and at 600 it gives {500, 0, 590, 20}. UpdateLayout with an offset shifts every control, both
// anchored and plain, by (5, 7).
TEST(Form, RightAnchoredControlsFollowTheWindowWidth) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WindowedForm<CPXForm> form({0, 0, 500, 300});
    RecordingControl anchored;
    RecordingControl plain;
    Place(plain, {1, 2, 3, 4});
    form.AddControl(&anchored);
    form.AddControl(&plain);
    anchored.Align = L"right";
    const RECT anchor{100, 0, 10, 20};
    anchored.SetAnchorRect(&anchor);
    EXPECT_TRUE(SameRect(anchored.Rect, {400, 0, 490, 20}));

    // A size change reaches the form as WM_SIZE and lays out every control.
    plat::SetWindowPos(form.GetHwnd(), HWND_TOP, 0, 0, 600, 300, SWP_NOMOVE);
    EXPECT_TRUE(SameRect(anchored.Rect, {500, 0, 590, 20}));
    EXPECT_TRUE(SameRect(plain.Rect, {1, 2, 3, 4})) << "no keyword, no offset: unchanged";

    const POINT offset{5, 7};
    form.UpdateLayout(&offset);
    EXPECT_TRUE(SameRect(anchored.Rect, {505, 7, 595, 27}));
    EXPECT_TRUE(SameRect(plain.Rect, {6, 9, 8, 11}));
    EXPECT_TRUE(SameRect(form.Rect, {0, 0, 500, 300})) << "the form's own rectangle stays";

    anchored.Align = L"Right";
    anchored.UpdateLayout(nullptr);
    EXPECT_TRUE(SameRect(anchored.Rect, {505, 7, 595, 27})) << "the keyword is case-sensitive";
}

// The window is moved to screen (100, 50), and the wheel's lParam holds screen coordinates. (130,
// 70) becomes client (30, 20), inside the control's 20..40 by 10..30. The wheel delta of 120 rides
// in the high word of wParam and reaches the control in flags.
TEST(Form, WheelReachesTheControlUnderItInClientCoordinates) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    struct WheelControl : CPXBaseControl {
        UINT Flags = 0;
        POINT At{-1, -1};
        bool OnMouseWheel(UINT flags, POINT* pt) override {
            Flags = flags;
            At = *pt;
            return true;
        }
    };
    WindowedForm<CPXForm> form({0, 0, 200, 100});
    WheelControl control;
    Place(control, {20, 10, 40, 30});
    form.AddControl(&control);
    plat::SetWindowPos(form.GetHwnd(), HWND_TOP, 100, 50, 0, 0, SWP_NOSIZE);

    const WPARAM wheelUp = static_cast<WPARAM>(120) << 16;
    EXPECT_EQ(form.WindowProc(form.GetHwnd(), WM_MOUSEWHEEL, wheelUp, MAKELPARAM(130, 70)), 0);
    EXPECT_EQ(control.At.x, 30);
    EXPECT_EQ(control.At.y, 20);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(control.Flags), 120);

    control.At = {-1, -1};
    form.WindowProc(form.GetHwnd(), WM_MOUSEWHEEL, wheelUp, MAKELPARAM(30, 20));
    EXPECT_EQ(control.At.x, -1) << "screen (30, 20) is outside the window: nobody is asked";
}

// Moves the real pointer with xdotool. RunWhile("true", …) only pumps messages for the given time
// so the window can map and settle. Screen (330, 225) is client (30, 25) of the window at (300,
// 200), inside the button, so it hovers and shows the hand cursor. (900, 700) is outside the 200
// by 100 window, so the leave drops the hover and ends tracking.
TEST(Form, RealPointerHoversAButtonAndLeavingTheWindowDropsIt) {
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WindowedForm<CPXForm> form({0, 0, 200, 100});
    CPXButton button;
    Place(button, {10, 10, 60, 40});
    button.Cursor = plat::LoadSystemCursor(plat::CursorId::Hand);
    form.AddControl(&button);
    plat::SetWindowPos(form.GetHwnd(), HWND_TOP, 300, 200, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    RunWhile("true", 500);

    RunWhile("xdotool mousemove 330 225", 150);
    EXPECT_EQ(button.State, CPXButton::STATE_HOVER);
    EXPECT_TRUE(form.Tracking);
    EXPECT_EQ(plat::GetCursorId(plat::GetCursor()), plat::CursorId::Hand);
    RunWhile("true", 500);
    EXPECT_TRUE(form.HoverSeen) << "the pointer rested in the window";

    RunWhile("xdotool mousemove 900 700", 300);
    EXPECT_EQ(button.State, CPXButton::STATE_NORMAL) << "leaving the window drops the hover look";
    EXPECT_FALSE(form.Tracking);
}
