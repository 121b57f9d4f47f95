/*
 * Helpers for the see-through pair fixture. SetUp creates Under and a layered Over owned by it,
 * with a Hook that answers WM_PAINT from Painters. ClickPair waits until the window manager's
 * frame matches the expected outcome. It then clicks the screen point through xdotool and reports
 * which window logged WM_LBUTTONUP. FrameLetsThrough reads the frame's outline straight from the X
 * server.
 */
#include "SeeThroughPair.h"

#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"

#include <gtk/gtk.h>
#include <string>

// Last: X11 defines macros (None, Bool) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace kelvotest {

bool FrameLetsThrough(HWND hwnd, int x, int y) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(plat::gtkbackend::GetGtkWindow(hwnd)));
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    Window client = GDK_WINDOW_XID(gdk);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The parent returned here is used as the frame; the children list is not needed and is only
    // freed.
    XQueryTree(display, client, &root, &parent, &children, &count);
    if (children != nullptr) {
        XFree(children);
    }
    int frameX = 0;
    int frameY = 0;
    Window child = 0;
    // Moves the client point into the frame's coordinates. For example, with the client at (5, 20)
    // inside the frame, client (10, 10) becomes (15, 30).
    XTranslateCoordinates(display, client, parent, x, y, &frameX, &frameY, &child);
    int rectangles = 0;
    int ordering = 0;
    XRectangle* shape = XShapeGetRectangles(display, parent, ShapeBounding, &rectangles, &ordering);
    bool inside = false;
    for (int i = 0; i < rectangles; ++i) {
        // The rectangles are half-open: a point at x + width or y + height is outside.
        inside = inside || (frameX >= shape[i].x && frameX < shape[i].x + shape[i].width &&
                            frameY >= shape[i].y && frameY < shape[i].y + shape[i].height);
    }
    if (shape != nullptr) {
        XFree(shape);
    }
    // A point outside every rectangle falls through. With no rectangles at all, every point counts
    // as letting through.
    return !inside;
}

void SeeThroughPairTest::SetUp() {
    RecordingTest::SetUp();
    Hook = [this](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        // Only windows with a painter are painted here; every other message gets the default
        // handling.
        if (message != WM_PAINT || Painters.count(hwnd) == 0) {
            return false;
        }
        PaintWith(hwnd, Painters[hwnd]);
        return true;
    };
    Under = plat::CreateWindowHandle(0, RecordingClass(), L"below", WS_POPUP, X, Y, W, H, nullptr);
    Painters[Under] = [](int, int) {
        return BLUE;
    };
    Over = plat::CreateWindowHandle(WS_EX_LAYERED, RecordingClass(), L"above", WS_POPUP, X, Y, W, H,
                                    Under);
}

void SeeThroughPairTest::TearDown() {
    Hook = nullptr;
    plat::DestroyWindow(Over);
    plat::DestroyWindow(Under);
    // Pumps briefly so the destruction is processed before the next test.
    PumpFor(50);
}

HWND SeeThroughPairTest::ClickPair(int x, int y, bool fallsThrough) {
    EXPECT_TRUE(PumpUntil([&] { return FrameLetsThrough(Over, x, y) == fallsThrough; }, 10000))
        << "the window manager's frame never took the outline at " << x << ", " << y;
    Log().clear();
    EXPECT_TRUE(Shell("xdotool mousemove " + std::to_string(X + x) + " " + std::to_string(Y + y) +
                      " click 1"));
    // Stays null when no WM_LBUTTONUP is logged within PumpUntil's default 5000 ms.
    HWND pressed = nullptr;
    PumpUntil([&] {
        for (const Seen& seen : Log()) {
            if (seen.Message == WM_LBUTTONUP) {
                pressed = seen.Hwnd;
                return true;
            }
        }
        return false;
    });
    return pressed;
}

} // namespace kelvotest
