// How long one repaint of a colour-keyed 1164 x 704 window takes, from the
// invalidation to the new outline handed to the window system: the whole
// window (as when it is shown again), and a 106 x 41 button (as on every
// hover change). The window paints the key colour with a few solid
// rectangles on it, roughly the login window's shape.
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int WIDTH = 1164;
constexpr int HEIGHT = 704;
constexpr std::uint32_t KEY_PIXEL = 0xFFFF80FF;
constexpr RECT BUTTON{360, 152, 466, 193};
constexpr RECT SOLID_PARTS[] = {{100, 100, 1064, 120}, {360, 152, 466, 193}, {481, 152, 587, 193},
                                {759, 152, 865, 193},  {877, 152, 983, 193}, {200, 250, 960, 650}};

bool Hovered = false;

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) {
        return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
    }
    PAINTSTRUCT paint;
    HDC hdc = plat::BeginPaint(hwnd, &paint);
    for (int y = hdc->Clip.top; y < hdc->Clip.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(hdc->PixelAt(0, y));
        for (int x = hdc->Clip.left; x < hdc->Clip.right; ++x) {
            std::uint32_t pixel = KEY_PIXEL;
            for (const RECT& part : SOLID_PARTS) {
                if (Inside(part, x, y)) {
                    pixel = 0xFF402010;
                }
            }
            // The hovered button is drawn brighter, with see-through corners.
            if (Inside(BUTTON, x, y)) {
                const bool corner = (x - BUTTON.left < 3 || BUTTON.right - x <= 3) &&
                                    (y - BUTTON.top < 3 || BUTTON.bottom - y <= 3);
                pixel = corner ? KEY_PIXEL : Hovered ? 0xFFC08040 : 0xFF804020;
            }
            row[x] = pixel;
        }
    }
    plat::EndPaint(hwnd, &paint);
    return 0;
}

HWND MakeWindow() {
    static HWND hwnd = [] {
        plat::WindowClassInfo info;
        info.Name = L"KelvoRepaintBench";
        info.Procedure = PaintProc;
        plat::RegisterWndClass(info);
        // Off every monitor: painted and shaped, but nothing to draw on the
        // screen, so the window system's own work is left out.
        HWND created = plat::CreateWindowHandle(WS_EX_LAYERED, info.Name, L"bench", WS_POPUP, -5000,
                                                -5000, WIDTH, HEIGHT, nullptr);
        plat::SetLayeredWindowAttributes(created, RGB(255, 128, 255), 0, LWA_COLORKEY);
        plat::ShowWindow(created, SW_SHOWNA);
        plat::UpdateWindow(created);
        return created;
    }();
    return hwnd;
}

void FullRepaint(benchmark::State& state) {
    const HWND hwnd = MakeWindow();
    for (auto _ : state) {
        plat::InvalidateRect(hwnd, nullptr, false);
        plat::UpdateWindow(hwnd);
    }
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void HoverRepaint(benchmark::State& state) {
    const HWND hwnd = MakeWindow();
    for (auto _ : state) {
        Hovered = !Hovered;
        plat::InvalidateRect(hwnd, &BUTTON, false);
        plat::UpdateWindow(hwnd);
    }
}
BENCHMARK(HoverRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!plat::InitializePlatform()) {
        std::fprintf(stderr, "repaint_bench needs an X display\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
