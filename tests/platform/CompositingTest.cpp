// A see-through window on a desktop whose compositor comes and goes: with a
// compositor its soft edges blend with what lies behind; without one, where
// nothing can be half see-through, it shows a hard outline instead (pixels
// from half alpha up solid, the rest cut away, for the eye and for clicks).
// Runs on a display of its own, so that the compositor can be stopped and
// started without disturbing other tests.
#include "SeeThroughPair.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "tests/launcher_run/ChildProcess.h"
#include "tests/launcher_run/TestDisplay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace kelvotest;

namespace {

// Four bands of 50 pixels, premultiplied B, G, R, A: clear; white at alpha
// 60; red at alpha 200; solid green.
void FillBands(PlatformSurface& picture) {
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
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

class CompositingTest : public SeeThroughPairTest {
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
    void TearDown() override {
        SeeThroughPairTest::TearDown();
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
        return ClickPair(band * 50 + 25, 50, fallsThrough);
    }

    static CTestDisplay* Display_;
    CChildProcess Compositor;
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
