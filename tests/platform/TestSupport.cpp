/*
 * Shared test helpers. Each window of the recording class routes its messages through
 * RecordingProc, which appends them to the process-wide Log and then offers them to Hook before
 * the default handling. Fixtures clear Log and Hook in SetUp, and MessagesOf, Find and Received
 * search the log in order. PumpUntil runs the toolkit's main context. ScreenPixel and Shell reach
 * the real X display and the system shell.
 */
#include "TestSupport.h"

#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "support/MainContextPump.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <glib.h>

namespace kelvotest {

std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> Hook;

std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the hook runs, so messages the hook handles are still recorded.
    Log().push_back(Seen{hwnd, message, wParam, lParam});
    LRESULT result = 0;
    // A hook that returns true has set result itself and skips DefWindowProcedure.
    if (Hook && Hook(hwnd, message, wParam, lParam, result)) {
        return result;
    }
    return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
}

const wchar_t* RecordingClass() {
    static bool registered = false;
    // If RegisterWndClass fails, registered stays false and the next call tries again; the name is
    // returned either way.
    if (!registered) {
        plat::WindowClassInfo info;
        info.Name = L"KelvoTestClass";
        info.Style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        info.Procedure = RecordingProc;
        registered = plat::RegisterWndClass(info);
    }
    return L"KelvoTestClass";
}

std::vector<UINT> MessagesOf(HWND hwnd) {
    std::vector<UINT> messages;
    for (const Seen& seen : Log()) {
        if (seen.Hwnd == hwnd) {
            messages.push_back(seen.Message);
        }
    }
    return messages;
}

// Returns the first match in log order. The pointer points into Log's vector, so a later push_back
// or clear can invalidate it.
const Seen* Find(HWND hwnd, UINT message) {
    for (const Seen& seen : Log()) {
        if (seen.Hwnd == hwnd && seen.Message == message) {
            return &seen;
        }
    }
    return nullptr;
}

bool Received(HWND hwnd, UINT message) {
    return Find(hwnd, message) != nullptr;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return PumpMainContextUntil(done, timeoutMs);
}

void PumpFor(int ms) {
    // done never becomes true, so this always pumps for the full time.
    PumpUntil([] { return false; }, ms);
}

std::uint32_t ScreenPixel(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        // 0xFFFFFFFF has bits above 0xRRGGBB, so it cannot be a real pixel and marks failure. Each
        // call opens its own display connection.
        return 0xFFFFFFFF;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    std::uint32_t pixel = 0xFFFFFFFF;
    if (image != nullptr) {
        // The mask keeps the low 24 bits, giving 0xRRGGBB.
        pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixel;
}

bool Shell(const std::string& command) {
    // Any non-zero status counts as failure, including a command the shell could not run.
    return std::system(command.c_str()) == 0;
}

void RecordingTest::SetUp() {
    ASSERT_TRUE(plat::InitializePlatform());
    // Registers the class before any test creates windows of it.
    RecordingClass();
    Log().clear();
    Hook = nullptr;
}

void WindowsTest::TearDown() {
    Hook = nullptr;
    for (HWND hwnd : Created) {
        plat::DestroyWindow(hwnd);
    }
    // Pumps briefly so the destroyed windows leave the screen before the next test looks at it.
    PumpFor(50);
}

void PaintWith(HWND hwnd, const std::function<std::uint32_t(int, int)>& colour) {
    PAINTSTRUCT paint;
    HSURFACE hdc = plat::BeginPaint(hwnd, &paint);
    // Only the clip rectangle from BeginPaint is filled, one raw 32-bit value per pixel.
    for (int y = hdc->Clip.top; y < hdc->Clip.bottom; ++y) {
        for (int x = hdc->Clip.left; x < hdc->Clip.right; ++x) {
            *reinterpret_cast<std::uint32_t*>(hdc->PixelAt(x, y)) = colour(x, y);
        }
    }
    plat::EndPaint(hwnd, &paint);
}

} // namespace kelvotest
