// The backdrop's own premultiplication and its window behaviour: layered
// style, off-screen and centred placement, and the login window following
// its moves.
#include "TestSupport.h"
#include "app/GlobalModule.h"
#include "forms/FormBack.h"
#include "platform/Desktop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>
#include <memory>

using namespace backdrop_test;

namespace {

using Canvas = TestCanvas;

// Pairs the vector's data pointer with its size, so bytes must stay alive for as long as the
// returned resource is used.
plat::ResourceData AsResource(const std::vector<std::uint8_t>& bytes) {
    return {bytes.data(), bytes.size()};
}

// The window's top-left corner in screen coordinates, read from its outer rectangle.
POINT WindowOrigin(HWND hwnd) {
    RECT r{};
    plat::GetWindowRect(hwnd, &r);
    return {r.left, r.top};
}

} // namespace

// Canvas words read as 0xAARRGGBB. For the first pixel with alpha 128: red 1*128/255 = 0.50 rounds
// to 1, green 128*128/255 = 64.25 gives 0x40, blue 255*128/255 gives 0x80, so the word is
// 0x80014080.
TEST(Backdrop, PaintPngResourcePremultipliesRoundingToNearest) {
    // red, green, blue, alpha
    const std::vector<std::uint8_t> rgba = {
        1,   128, 255, 128, // soft edge: rounding keeps red 1 (truncation would give 0)
        30,  20,  10,  0,   // fully transparent: black with alpha 0
        200, 100, 50,  255, // opaque: unchanged
    };
    // Plain RGBA and colour-mapped files must give identical pixels.
    for (bool palette : {false, true}) {
        const std::vector<std::uint8_t> png = EncodePng(3, 1, rgba, palette);
        ASSERT_FALSE(png.empty());
        // The canvas is larger than the 3x1 picture, so pixels outside the picture can be checked
        // to stay zero.
        Canvas canvas(4, 2);
        EXPECT_TRUE(CFormBack::PaintPngResource(AsResource(png), &canvas.Surface));
        EXPECT_EQ(canvas.At(0, 0), 0x80014080u) << "palette " << palette;
        EXPECT_EQ(canvas.At(1, 0), 0u) << "palette " << palette;
        EXPECT_EQ(canvas.At(2, 0), 0xFFC86432u) << "palette " << palette;
        EXPECT_EQ(canvas.At(3, 0), 0u) << "nothing beyond the picture";
        EXPECT_EQ(canvas.At(0, 1), 0u);
    }
}

// Both an empty resource and a PNG signature followed by junk must return false and leave every
// canvas byte zero.
TEST(Backdrop, MissingOrDamagedArtworkDrawsNothing) {
    Canvas canvas(4, 4);
    EXPECT_FALSE(CFormBack::PaintPngResource({}, &canvas.Surface));
    const std::vector<std::uint8_t> damaged = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    EXPECT_FALSE(CFormBack::PaintPngResource(AsResource(damaged), &canvas.Surface));
    for (std::uint8_t b : canvas.Bytes) {
        ASSERT_EQ(b, 0);
    }
}

class BackdropWindow : public ::testing::Test {
protected:
    // The display is opened once per suite. Without a display Module stays null, and SetUp then
    // skips each test.
    static void SetUpTestSuite() {
        UsePrivateFolders();
        if (OpenDisplay()) {
            Module = std::make_unique<CGlobalModule>();
            Module->WindowClass = TEST_CLASS;
            Module->Title = L"kelvoVarnhold";
        }
    }
    static void TearDownTestSuite() { Module.reset(); }
    void SetUp() override {
        if (!Module) {
            GTEST_SKIP() << "no display";
        }
        // Module is shared by all tests and one test sets TopMost to 1, so it is cleared before
        // each test.
        Module->TopMost = 0;
    }
    static std::unique_ptr<CGlobalModule> Module;
};
std::unique_ptr<CGlobalModule> BackdropWindow::Module;

// The form is entered in RoutedForms only after InitWindow, so TestWndProc hands messages to the
// default procedure until then.
struct RoutedBackdrop : CFormBack {
    RoutedBackdrop() {
        const RECT rect{0, 0, 1164, 704};
        SetRect(&rect);
        InitWindow();
        RoutedForms()[Hwnd] = this;
    }
    ~RoutedBackdrop() override {
        // The entry is removed before Close, so messages raised while closing are no longer
        // forwarded to this object.
        RoutedForms().erase(Hwnd);
        Close();
    }
};

TEST_F(BackdropWindow, InitWindowMakesALayeredWindowAtTheOrigin) {
    RoutedBackdrop back;
    const HWND hwnd = back.GetHwnd();
    ASSERT_TRUE(plat::IsWindow(hwnd));
    const DWORD style = plat::GetWindowStyle(hwnd);
    EXPECT_EQ(style & WS_POPUP, 0u);
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX), WS_SYSMENU | WS_MINIMIZEBOX);
    const DWORD exStyle = plat::GetWindowExStyle(hwnd);
    EXPECT_NE(exStyle & WS_EX_LAYERED, 0u);
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), 0u);
    RECT r{};
    plat::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 1164);
    EXPECT_EQ(r.bottom - r.top, 704);

    // The flag is read when the window is created, so only the second window gets WS_EX_TOPMOST.
    Module->TopMost = 1;
    RoutedBackdrop above;
    EXPECT_NE(plat::GetWindowExStyle(above.GetHwnd()) & WS_EX_TOPMOST, 0u);
}

// With a work area ending at right 1920 and bottom 1040, centring puts the window at (1920-1164)/2
// = 378 and (1040-704)/2 = 168.
TEST_F(BackdropWindow, OffscreenThenCentredOnTheWorkArea) {
    RoutedBackdrop back;
    const HWND hwnd = back.GetHwnd();
    ShowOffscreen(back);
    EXPECT_TRUE(plat::IsWindowVisible(hwnd));
    EXPECT_EQ(WindowOrigin(hwnd).x, -2000);
    EXPECT_EQ(WindowOrigin(hwnd).y, -2000);
    EXPECT_NE(plat::GetWindowExStyle(hwnd) & WS_EX_TOOLWINDOW, 0u);
    EXPECT_EQ(plat::GetWindowExStyle(hwnd) & WS_EX_APPWINDOW, 0u);

    RECT work{};
    ASSERT_TRUE(plat::GetWorkArea(&work));
    back.ShowCenteredOnWorkArea(false);
    EXPECT_EQ(WindowOrigin(hwnd).x, (work.right - 1164) / 2);
    EXPECT_EQ(WindowOrigin(hwnd).y, (work.bottom - 704) / 2);
    EXPECT_NE(plat::GetWindowExStyle(hwnd) & WS_EX_APPWINDOW, 0u) << "now in the taskbar";
    EXPECT_EQ(plat::GetWindowExStyle(hwnd) & WS_EX_TOOLWINDOW, 0u);

    plat::SetWindowPos(hwnd, HWND_TOP, 40, 30, 0, 0, SWP_NOSIZE);
    // When true is passed, the window is shown at its current position (40, 30) rather than
    // centred again.
    back.ShowCenteredOnWorkArea(true);
    EXPECT_EQ(WindowOrigin(hwnd).x, 40) << "after a retry it is shown where it is";
    EXPECT_EQ(WindowOrigin(hwnd).y, 30);
}

TEST_F(BackdropWindow, TheLoginWindowFollowsEveryMove) {
    RoutedBackdrop back;
    CFormLogin& login = Module->FormLogin;
    const RECT rect{0, 0, 1164, 704};
    login.SetRect(&rect);
    login.Create(TEST_CLASS, L"login", nullptr, back.GetHwnd());
    ASSERT_TRUE(plat::IsWindow(login.GetHwnd()));
    plat::ShowWindow(login.GetHwnd(), SW_SHOWNORMAL);

    // No messages are pumped between the move and the read, so the login window must follow within
    // the SetWindowPos call itself, including to a negative x.
    for (POINT to : {POINT{300, 200}, POINT{-50, 10}, POINT{700, 350}}) {
        plat::SetWindowPos(back.GetHwnd(), HWND_TOP, to.x, to.y, 0, 0, SWP_NOSIZE);
        const POINT at = WindowOrigin(login.GetHwnd());
        EXPECT_EQ(at.x, to.x);
        EXPECT_EQ(at.y, to.y);
    }
    // FormLogin belongs to the shared Module and outlives this test, so its window is closed here.
    login.Close();
}
