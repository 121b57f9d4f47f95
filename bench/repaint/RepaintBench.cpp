// How long one repaint of a colour-keyed 1164 x 704 window takes, from the
// invalidation to the new outline handed to the window system: the whole
// window (as when it is shown again), and a 106 x 41 button (as on every
// hover change). The window paints the login window's own skin with its
// background and six buttons, through the same controls. The floor is a plain
// memory copy of a surface that size. Each repaint also reports how many
// heap allocations it made ("allocs" per iteration): a blit should need none.
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/SkinPicture.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

// Every heap allocation of the process, whichever library makes it, passes
// through these: the executable's own malloc family comes first in symbol
// lookup, and operator new ends in malloc.
namespace {
std::atomic<std::uint64_t> Allocations{0};
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}

namespace {

constexpr int WIDTH = 1164;
constexpr int HEIGHT = 704;
// The login window's skin and buttons, set up as the login window sets them up.
constexpr WORD IDB_LOGIN_BACKGROUND = 183;
constexpr RECT HOME_RECT{360, 152, 466, 193};
struct ButtonSkin {
    WORD Normal;
    WORD Hover;
    RECT Rect;
};
constexpr ButtonSkin BUTTONS[] = {
    {194, 195, HOME_RECT},
    {188, 189, {978, 116, 1011, 148}},
    {192, 193, {948, 122, 971, 145}},
    {200, 201, {877, 152, 983, 193}},
    {198, 199, {481, 152, 587, 193}},
    {190, 191, {759, 152, 865, 193}},
};

struct LoginSkin {
    CPXImage Background;
    CPXButton Buttons[std::size(BUTTONS)];

    LoginSkin() {
        LoadSkinPicture(nullptr, Background.Picture, IDB_LOGIN_BACKGROUND);
        Background.SliceMargins = {5, 5, 5, 5};
        Background.TransparentMode = false;
        Background.StretchPicture = true;
        const RECT all{0, 0, WIDTH, HEIGHT};
        Background.SetRect(&all);
        for (std::size_t i = 0; i < std::size(BUTTONS); ++i) {
            Buttons[i].LoadStateImages(nullptr, BUTTONS[i].Normal, BUTTONS[i].Hover,
                                       BUTTONS[i].Hover);
            Buttons[i].SetRect(&BUTTONS[i].Rect);
        }
    }
    CPXButton& Home() { return Buttons[0]; }
};

LoginSkin& Skin() {
    static LoginSkin skin;
    return skin;
}

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) {
        return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
    }
    PAINTSTRUCT paint;
    HSURFACE hdc = plat::BeginPaint(hwnd, &paint);
    Skin().Background.Draw(hdc);
    for (CPXButton& button : Skin().Buttons) {
        button.Draw(hdc);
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

// Allocations made inside the timed loop, as a mean per iteration.
class AllocationCount {
public:
    AllocationCount() : Before(Allocations.load()) {}
    void Report(benchmark::State& state) const {
        state.counters["allocs"] = benchmark::Counter(
            static_cast<double>(Allocations.load() - Before), benchmark::Counter::kAvgIterations);
    }

private:
    std::uint64_t Before;
};

void BM_FullRepaint(benchmark::State& state) {
    const HWND hwnd = MakeWindow();
    const AllocationCount count;
    for (auto _ : state) {
        plat::InvalidateRect(hwnd, nullptr, false);
        plat::UpdateWindow(hwnd);
    }
    count.Report(state);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_HoverRepaint(benchmark::State& state) {
    const HWND hwnd = MakeWindow();
    const AllocationCount count;
    for (auto _ : state) {
        CPXButton& home = Skin().Home();
        home.SetState(home.State == CPXButton::STATE_HOVER ? CPXButton::STATE_NORMAL
                                                           : CPXButton::STATE_HOVER,
                      false);
        plat::InvalidateRect(hwnd, &HOME_RECT, false);
        plat::UpdateWindow(hwnd);
    }
    count.Report(state);
}
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMicrosecond);

// The least any repaint of the whole window can cost: every pixel moved once.
void BM_SurfaceCopy(benchmark::State& state) {
    const std::vector<std::uint32_t> from(static_cast<std::size_t>(WIDTH) * HEIGHT, 0xFF402010);
    std::vector<std::uint32_t> to(from.size());
    const AllocationCount count;
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    count.Report(state);
}
BENCHMARK(BM_SurfaceCopy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!plat::InitializePlatform()) {
        std::fprintf(stderr, "repaint_bench needs an X display\n");
        return 1;
    }
    // Without its pictures the window would paint nothing and time nothing.
    if (Skin().Background.Picture.IsNull() || Skin().Home().HoverPicture.IsNull()) {
        std::fprintf(stderr, "repaint_bench: the login window's pictures did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
