// A see-through window on a desktop whose compositor comes and goes: with a
// compositor its soft edges blend with what lies behind; without one, where
// nothing can be half see-through, it shows a hard outline instead (pixels
// from half alpha up solid, the rest cut away, for the eye and for clicks).
// Runs on a display of its own, so that the compositor can be stopped and
// started without disturbing other tests.
#include "TestSupport.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "tests/launcher_run/ChildProcess.h"
#include "tests/launcher_run/TestDisplay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

using namespace kelvotest;

namespace {

constexpr int X = 300;
constexpr int Y = 200;
constexpr int W = 200;
constexpr int H = 100;
constexpr std::uint32_t BLUE = 0xFF0000FF;

// Four bands of 50 pixels, premultiplied B, G, R, A: clear; white at alpha
// 60; red at alpha 200; solid green.
void FillBands(PlatformSurface& picture) {
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            const int band = x / 50;
            if (band == 1) {
                p[0] = p[1] = p[2] = p[3] = 60;
            } else if (band == 2) {
                p[2] = 200;
                p[3] = 200;
            } else if (band == 3) {
                p[1] = 255;
                p[3] = 255;
            }
        }
    }
}

// Whether the window manager's frame around hwnd lets the client point
// (x, y) through yet: it copies the window's outline a moment after a change.
bool FrameLetsThrough(HWND hwnd, int x, int y) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(plat::gtkbackend::GetGtkWindow(hwnd)));
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    Window client = GDK_WINDOW_XID(gdk);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, client, &root, &parent, &children, &count);
    if (children != nullptr) {
        XFree(children);
    }
    int frameX = 0;
    int frameY = 0;
    Window child = 0;
    XTranslateCoordinates(display, client, parent, x, y, &frameX, &frameY, &child);
    int rectangles = 0;
    int ordering = 0;
    XRectangle* shape = XShapeGetRectangles(display, parent, ShapeBounding, &rectangles, &ordering);
    bool inside = false;
    for (int i = 0; i < rectangles; ++i) {
        inside = inside || (frameX >= shape[i].x && frameX < shape[i].x + shape[i].width &&
                            frameY >= shape[i].y && frameY < shape[i].y + shape[i].height);
    }
    if (shape != nullptr) {
        XFree(shape);
    }
    return !inside;
}

bool Composited() {
    return gdk_screen_is_composited(gdk_screen_get_default());
}

// Ends whatever compositor the display came with, through the window
// system: its connection is closed and it goes away.
void EndCompositorOf(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return;
    }
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False));
    if (owner != 0) {
        XKillClient(display, owner);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

bool Near(std::uint32_t seen, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((seen >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 3) {
            return false;
        }
    }
    return true;
}

class CompositingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Display_ = new CTestDisplay();
        ASSERT_TRUE(Display_->Start());
        setenv("DISPLAY", Display_->Name().c_str(), 1);
        ASSERT_TRUE(plat::InitializePlatform());
    }
    static void TearDownTestSuite() {
        delete Display_;
        Display_ = nullptr;
    }
    void SetUp() override {
        RecordingClass();
        Hook = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_PAINT) {
                return false;
            }
            PaintWith(hwnd, [](int, int) { return BLUE; });
            return true;
        };
        Under =
            plat::CreateWindowHandle(0, RecordingClass(), L"below", WS_POPUP, X, Y, W, H, nullptr);
        Over = plat::CreateWindowHandle(WS_EX_LAYERED, RecordingClass(), L"above", WS_POPUP, X, Y,
                                        W, H, Under);
    }
    void TearDown() override {
        Hook = nullptr;
        plat::DestroyWindow(Over);
        plat::DestroyWindow(Under);
        Compositor.Stop();
    }

    // Waits until every band shows the expected colour (0xRRGGBB).
    bool Shows(const std::uint32_t (&bands)[4]) {
        return PumpUntil(
            [&] {
                for (int band = 0; band < 4; ++band) {
                    if (!Near(ScreenPixel(X + band * 50 + 25, Y + 50), bands[band])) {
                        return false;
                    }
                }
                return true;
            },
            10000);
    }
    std::string Colours() {
        char text[64];
        std::snprintf(text, sizeof text, "%06x %06x %06x %06x", ScreenPixel(X + 25, Y + 50),
                      ScreenPixel(X + 75, Y + 50), ScreenPixel(X + 125, Y + 50),
                      ScreenPixel(X + 175, Y + 50));
        return text;
    }
    // Clicks the middle of a band and says who got the press.
    HWND ClickBand(int band, bool fallsThrough) {
        const int x = band * 50 + 25;
        PumpUntil([&] { return FrameLetsThrough(Over, x, 50) == fallsThrough; }, 3000);
        Log().clear();
        EXPECT_TRUE(Shell("xdotool mousemove " + std::to_string(X + x) + " " +
                          std::to_string(Y + 50) + " click 1"));
        HWND pressed = nullptr;
        PumpUntil([&] {
            for (const kelvotest::Seen& seen : Log()) {
                if (seen.Message == WM_LBUTTONUP) {
                    pressed = seen.Hwnd;
                    return true;
                }
            }
            return false;
        });
        return pressed;
    }

    static CTestDisplay* Display_;
    CChildProcess Compositor;
    HWND Under = nullptr;
    HWND Over = nullptr;
};

CTestDisplay* CompositingTest::Display_ = nullptr;

TEST_F(CompositingTest, SoftEdgesWithACompositorAndAHardOutlineWithout) {
    EndCompositorOf(Display_->Name());
    ASSERT_TRUE(PumpUntil([] { return !Composited(); }, 10000));
    std::vector<std::uint8_t> pixels(W * H * 4);
    PlatformSurface picture{pixels.data(), W, H, W * 4, RECT{0, 0, W, H}};
    FillBands(picture);
    const POINT at{X, Y};
    ASSERT_TRUE(plat::UpdateLayeredWindow(Over, &at, picture));
    plat::ShowWindow(Under, SW_SHOWNORMAL);
    plat::ShowWindow(Over, SW_SHOWNORMAL);

    // No compositor: the faint band is cut away, the red one is solid red.
    const std::uint32_t hard[4] = {0x0000FF, 0x0000FF, 0xFF0000, 0x00FF00};
    EXPECT_TRUE(Shows(hard)) << Colours();
    EXPECT_EQ(ClickBand(1, true), Under);
    EXPECT_EQ(ClickBand(2, false), Over);

    // A compositor starts while the window is up: the bands blend with the
    // blue below (white 60 over blue: 60, 60, 60 + 195; red 200 over blue:
    // 200, 0, 55).
    ASSERT_TRUE(Compositor.Start({"xcompmgr"}, {"DISPLAY=" + Display_->Name()}));
    ASSERT_TRUE(PumpUntil(Composited, 10000));
    const std::uint32_t soft[4] = {0x0000FF, 0x3C3CFF, 0xC80037, 0x00FF00};
    EXPECT_TRUE(Shows(soft)) << Colours();
    EXPECT_EQ(ClickBand(1, false), Over);

    // And stops again.
    Compositor.Stop();
    ASSERT_TRUE(PumpUntil([] { return !Composited(); }, 10000));
    EXPECT_TRUE(Shows(hard)) << Colours();
    EXPECT_EQ(ClickBand(1, true), Under);
}

} // namespace
