// Shared by the backdrop tests: a private settings folder, a window class
// that routes to the forms under test, a message pump, and PNG fixtures.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/Types.h"
#include "platform/Window.h"
#include "ui/Form.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <png.h>
#include <string>
#include <thread>
#include <vector>

namespace backdrop_test {

inline constexpr const wchar_t* TEST_CLASS = L"KelvoBackdropTest";
inline constexpr UINT WAKE_MESSAGE = WM_USER + 0x7100;

// Settings and data go to a fresh folder, never to the user's.
inline void UsePrivateFolders() {
    static const bool done = [] {
        char pattern[] = "/tmp/kelvo-backdrop-test.XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr) {
            return false;
        }
        const std::string base = dir;
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
        return true;
    }();
    (void)done;
}

inline std::map<HWND, CPXForm*>& RoutedForms() {
    static std::map<HWND, CPXForm*> forms;
    return forms;
}

// Everything a test window needs beyond the forms: clicks it saw.
struct Observed {
    int ButtonDowns = 0;
};
inline std::map<HWND, Observed>& ObservedWindows() {
    static std::map<HWND, Observed> windows;
    return windows;
}

inline LRESULT TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        ++ObservedWindows()[hwnd].ButtonDowns;
    }
    const auto found = RoutedForms().find(hwnd);
    if (found != RoutedForms().end()) {
        return found->second->WindowProc(hwnd, msg, wParam, lParam);
    }
    return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
}

inline bool OpenDisplay() {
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

// Runs the message loop until done() holds or the time is up, so that the
// window system's events (moves, clicks, compositing) arrive and are
// dispatched. A ticker wakes the loop so that done() is looked at often.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::atomic<bool> stop{false};
    std::thread ticker([&stop] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            plat::PostWindowMessage(nullptr, WAKE_MESSAGE, 0, 0);
        }
    });
    bool held = done();
    MSG msg;
    while (!held && std::chrono::steady_clock::now() < deadline &&
           plat::GetNextMessage(&msg) != 0) {
        if (msg.hwnd != nullptr || msg.message != WAKE_MESSAGE) {
            plat::TranslateMessage(&msg);
            plat::DispatchWindowMessage(&msg);
        }
        held = done();
    }
    stop = true;
    ticker.join();
    return held;
}

// For events that must not come, or a moment for the window manager.
inline void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

// A PNG file in memory. rgba holds red, green, blue, alpha per pixel; with
// palette the file is colour-mapped with a transparency chunk, like the
// backdrop artwork.
inline std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba,
                                           bool palette) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> colormap;
    const void* pixels = rgba.data();
    if (palette) {
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        for (int i = 0; i < w * h; ++i) {
            indices.push_back(static_cast<std::uint8_t>(i));
            colormap.insert(colormap.end(), rgba.begin() + i * 4, rgba.begin() + i * 4 + 4);
        }
        image.colormap_entries = static_cast<png_uint_32>(w * h);
        pixels = indices.data();
    } else {
        image.format = PNG_FORMAT_RGBA;
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0,
                              palette ? colormap.data() : nullptr);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0,
                                   palette ? colormap.data() : nullptr)) {
        out.clear();
    }
    out.resize(size);
    return out;
}

} // namespace backdrop_test
