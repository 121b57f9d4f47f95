#include "SeeThroughPair.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

using namespace kelvotest;

namespace {

constexpr COLORREF KEY = RGB(255, 128, 255);
constexpr std::uint32_t KEY_PIXEL = 0xFFFF80FF; // B, G, R, A in memory as one word
constexpr std::uint32_t RED = 0xFFFF0000;

// A clear part of the window above shows the window below. The test
// compositor does not always notice a window's outline changing right after
// it was mapped and may show the frame's black there instead; it never shows
// the window's own pixels.
bool ShowsBelow(int x, int y) {
    const bool composited = gdk_screen_is_composited(gdk_screen_get_default());
    return PumpUntil([&] {
        const std::uint32_t pixel = ScreenPixel(x, y);
        return pixel == 0x0000FF || (composited && pixel == 0x000000);
    });
}

// Which clear parts of the window above pass clicks through, as its own
// pixels say, are set by each test.
class LayeredWindowTest : public SeeThroughPairTest {
protected:
    void ShowBoth() {
        plat::ShowWindow(Under, SW_SHOWNORMAL);
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(X + 5, Y + 5) == 0x0000FF; }));
        plat::ShowWindow(Over, SW_SHOWNORMAL);
        PumpFor(400);
    }
    // Clicks at a client point of the pair and says who got the press.
    HWND ClickAt(int x, int y) { return ClickPair(x, y, Clear ? Clear(x, y) : false); }
    std::function<bool(int, int)> Clear;
};

TEST_F(LayeredWindowTest, ColourKeyedPixelsShowAndPassClicksToTheWindowBelow) {
    Painters[Over] = [](int x, int) {
        return x < W / 2 ? KEY_PIXEL : RED;
    };
    Clear = [](int x, int) {
        return x < W / 2;
    };
    ASSERT_TRUE(plat::SetLayeredWindowAttributes(Over, KEY, 0, LWA_COLORKEY));
    ShowBoth();
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(X + 150, Y + 50) == 0xFF0000; }));
    EXPECT_TRUE(ShowsBelow(X + 50, Y + 50));
    EXPECT_EQ(ClickAt(50, 50), Under);
    EXPECT_EQ(ClickAt(150, 50), Over);

    // Repainting the key colour elsewhere moves the hole with it.
    Painters[Over] = [](int x, int) {
        return x < W / 2 ? RED : KEY_PIXEL;
    };
    Clear = [](int x, int) {
        return x >= W / 2;
    };
    plat::RedrawWindow(Over, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ClickAt(50, 50), Over);
    EXPECT_EQ(ClickAt(150, 50), Under);

    // Repainting a part changes the outline there and nowhere else.
    Painters[Over] = [](int x, int) {
        return x < W / 4 ? KEY_PIXEL : RED;
    };
    Clear = [](int x, int) {
        return x < W / 4 || x >= W / 2;
    };
    const RECT part{0, 0, W / 4, H};
    plat::RedrawWindow(Over, &part, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ClickAt(25, 50), Under);
    EXPECT_EQ(ClickAt(75, 50), Over);
    EXPECT_EQ(ClickAt(150, 50), Under);
}

// Which client pixels the window's own outline (its X shape) keeps.
std::vector<bool> OutlinePixels(HWND hwnd, int W, int H) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(plat::gtkbackend::GetGtkWindow(hwnd)));
    std::vector<bool> kept(W * H, false);
    int count = 0;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk),
                                            ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) {
        for (int y = std::max(0, int{rects[i].y}); y < std::min(H, rects[i].y + rects[i].height);
             ++y) {
            for (int x = std::max(0, int{rects[i].x}); x < std::min(W, rects[i].x + rects[i].width);
                 ++x) {
                kept[y * W + x] = true;
            }
        }
    }
    if (rects != nullptr) {
        XFree(rects);
    }
    return kept;
}

// The outline is worked out from the key pixels many at a time and kept as
// bits: key pixels (and painted pixels without any alpha) are cut out
// wherever they lie, however a repainted part lines up with those steps.
TEST_F(LayeredWindowTest, OutlineCutsEveryKeyPixelWhereverARepaintStartsAndEnds) {
    auto pattern = [](int shift) {
        return [shift](int x, int y) -> std::uint32_t {
            if ((x * 7 + y * 3 + shift) % 11 == 0 || x == 63 + shift || x == 64 + shift) {
                return KEY_PIXEL;
            }
            return (x + y + shift) % 13 == 0 ? 0x00000000u : RED;
        };
    };
    // The toolkit hands a new outline to the X server a moment after it is set.
    auto expectOutline = [this](const std::function<std::uint32_t(int, int)>& shown) {
        std::vector<bool> solid(W * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const std::uint32_t pixel = shown(x, y);
                solid[y * W + x] = pixel != KEY_PIXEL && (pixel >> 24) != 0;
            }
        }
        PumpUntil([&] { return OutlinePixels(Over, W, H) == solid; });
        const std::vector<bool> kept = OutlinePixels(Over, W, H);
        int wrong = 0;
        for (int i = 0; i < W * H; ++i) {
            if (kept[i] != solid[i] && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << i % W << "," << i / W << (solid[i] ? " cut" : " kept");
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    Painters[Over] = pattern(0);
    ASSERT_TRUE(plat::SetLayeredWindowAttributes(Over, KEY, 0, LWA_COLORKEY));
    ShowBoth();
    expectOutline(pattern(0));

    // A repaint of columns 13 to 76 only: the rest keeps the first pattern.
    Painters[Over] = pattern(5);
    const RECT part{13, 0, 77, H};
    plat::RedrawWindow(Over, &part, RDW_INVALIDATE | RDW_UPDATENOW);
    expectOutline(
        [&](int x, int y) { return x >= 13 && x < 77 ? pattern(5)(x, y) : pattern(0)(x, y); });

    // Painting the same again leaves the outline as it is.
    plat::RedrawWindow(Over, &part, RDW_INVALIDATE | RDW_UPDATENOW);
    expectOutline(
        [&](int x, int y) { return x >= 13 && x < 77 ? pattern(5)(x, y) : pattern(0)(x, y); });
}

TEST_F(LayeredWindowTest, TransparentPixelsOfAPictureLetClicksThrough) {
    std::vector<std::uint8_t> pixels(W * H * 4);
    PlatformSurface picture{pixels.data(), W, H, W * 4, RECT{0, 0, W, H}};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            if (x >= W / 2 && x < W * 3 / 4) { // opaque green
                p[1] = 255;
                p[3] = 255;
            } else if (x >= W * 3 / 4) { // half-covering white, premultiplied
                p[0] = p[1] = p[2] = p[3] = 128;
            }
        }
    }
    const POINT at{X, Y};
    Clear = [](int x, int) {
        return x < W / 2;
    };
    ASSERT_TRUE(plat::UpdateLayeredWindow(Over, &at, picture));
    ShowBoth();
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(X + 120, Y + 50) == 0x00FF00; }));
    EXPECT_TRUE(ShowsBelow(X + 20, Y + 50));
    const std::uint32_t mixed = ScreenPixel(X + 180, Y + 50);
    if (gdk_screen_is_composited(gdk_screen_get_default())) {
        // Half-covering white over blue: 128 + 255 * (255 - 128) / 255.
        EXPECT_NEAR(static_cast<int>(mixed >> 16), 128, 2) << std::hex << mixed;
        EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 255, 2) << std::hex << mixed;
    } else {
        // Nothing to blend with: half alpha and up is drawn solid, in its own
        // colour (white).
        EXPECT_NEAR(static_cast<int>(mixed >> 16), 255, 2) << std::hex << mixed;
        EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 255, 2) << std::hex << mixed;
    }
    EXPECT_EQ(ClickAt(20, 50), Under);
    EXPECT_EQ(ClickAt(120, 50), Over);
    EXPECT_EQ(ClickAt(180, 50), Over); // only fully clear pixels pass clicks on
}

gboolean PaintYellow(GtkWidget* widget, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_paint(cr);
    (void)widget;
    return TRUE;
}

gboolean CountPress(GtkWidget*, GdkEventButton*, gpointer count) {
    ++*static_cast<int*>(count);
    return TRUE;
}

TEST_F(LayeredWindowTest, HostedChildIsDrawnOverTheBufferAndTakesItsClicksInAHole) {
    Painters[Over] = [](int, int) {
        return KEY_PIXEL;
    }; // entirely see-through
    ASSERT_TRUE(plat::SetLayeredWindowAttributes(Over, KEY, 0, LWA_COLORKEY));
    GtkWidget* child = gtk_drawing_area_new();
    int presses = 0;
    gtk_widget_add_events(child, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(child, "draw", G_CALLBACK(PaintYellow), nullptr);
    g_signal_connect(child, "button-press-event", G_CALLBACK(CountPress), &presses);
    gtk_widget_show(child);
    // Reaching past the window must not make the window any larger.
    Clear = [](int x, int y) {
        return x < 120 || y < 20;
    };
    ASSERT_TRUE(plat::gtkbackend::PlaceChild(Over, child, RECT{120, 20, 400, 300}));
    ShowBoth();
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(X + 150, Y + 50) == 0xFFFF00; }));
    EXPECT_TRUE(ShowsBelow(X + 50, Y + 50));
    EXPECT_EQ(ClickAt(50, 50), Under);
    Shell("xdotool mousemove " + std::to_string(X + 150) + " " + std::to_string(Y + 50) +
          " click 1");
    EXPECT_TRUE(PumpUntil([&] { return presses == 1; }));
    RECT rect;
    plat::GetWindowRect(Over, &rect);
    EXPECT_EQ(rect.right - rect.left, W);
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(plat::gtkbackend::GetGtkWindow(Over)), &allocation);
    EXPECT_EQ(allocation.width, W);
    EXPECT_EQ(allocation.height, H);

    // Moving the child moves the part that takes clicks.
    Clear = [](int x, int y) {
        return x >= 60 || y >= 60;
    };
    ASSERT_TRUE(plat::gtkbackend::PlaceChild(Over, child, RECT{0, 0, 60, 60}));
    EXPECT_EQ(ClickAt(150, 50), Under);
    EXPECT_EQ(plat::gtkbackend::FindWindowOfWidget(child), Over);
}

} // namespace
