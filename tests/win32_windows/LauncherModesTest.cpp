// The launcher itself under Wine, as an installer and a player start it:
// the show-desktop mode ends at once with 0; the setup mode waits unseen
// until kelvo-post posts the close message, and stray messages from other
// processes neither end nor drive it; a normal start puts the backdrop and
// the login window up, and both reach the screen: the login window's skin
// and its retry label, not a black rectangle (screenshot for the note).
#include "tests/win32_windows/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace wintest;

namespace {

const std::wstring LAUNCHER = BuiltProgram(KELVO_LAUNCHER_EXE);
const std::wstring POST = BuiltProgram(KELVO_POST_EXE);

struct Running {
    HANDLE Process = nullptr;
    ~Running() {
        if (Process != nullptr) {
            if (WaitForSingleObject(Process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(Process, 99);
            }
            CloseHandle(Process);
        }
    }
};

bool Start(const std::wstring& arguments, Running& running) {
    std::wstring line = L"\"" + LAUNCHER + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    running.Process = process.hProcess;
    return true;
}

bool WaitForWindow(const std::function<bool()>& found) {
    for (int i = 0; i < 600; ++i) {
        if (found()) {
            return true;
        }
        Sleep(50);
    }
    return false;
}

int LauncherWindows(int* visible) {
    int count = 0;
    *visible = 0;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"Mydexil", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"Mydexil", nullptr)) {
        ++count;
        *visible += IsWindowVisible(w) ? 1 : 0;
    }
    return count;
}

// The login window is the launcher window with an owner (the backdrop).
HWND FindLoginWindow() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"Mydexil", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"Mydexil", nullptr)) {
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) != nullptr) {
            return w;
        }
    }
    return nullptr;
}

// The screen's pixels of area (screen coordinates) as 0xRRGGBB, row by row,
// copied at once: a GetPixel per pixel reads the display each time.
std::vector<unsigned> ScreenArea(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<unsigned> pixels;
    if (bitmap == nullptr) {
        return pixels;
    }
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* words = static_cast<const unsigned*>(bits);
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(words[i] & 0xFFFFFFu);
    }
    SelectObject(copy, old);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return pixels;
}

struct LoginPixels {
    int Black = 0;
    int Total = 0;
    int LabelYellow = 0; // pixels of the retry label's text colour
};

LoginPixels LookAtLoginWindow(HWND login) {
    LoginPixels seen;
    RECT window{};
    if (login == nullptr || !GetWindowRect(login, &window)) {
        return seen;
    }
    for (unsigned pixel : ScreenArea(window)) {
        ++seen.Total;
        seen.Black += pixel == 0 ? 1 : 0;
    }
    // Where the login form puts its status label (window coordinates).
    const RECT label{window.left + 503, window.top + 376, window.left + 823, window.top + 402};
    for (unsigned pixel : ScreenArea(label)) {
        const unsigned r = pixel >> 16;
        const unsigned g = (pixel >> 8) & 0xFF;
        const unsigned b = pixel & 0xFF;
        seen.LabelYellow += r > 180 && g > 180 && b < 100 ? 1 : 0;
    }
    return seen;
}

DWORD ExitCodeAfter(HANDLE process, DWORD limitMs) {
    if (WaitForSingleObject(process, limitMs) != WAIT_OBJECT_0) {
        return STILL_ACTIVE;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

} // namespace

TEST(LauncherModes, ShowDesktopEndsWithZero) {
    EXPECT_EQ(RunProgram(LAUNCHER, L"/ShowDeskTop"), 0);
}

TEST(LauncherModes, SetupModeWaitsUnseenAndEndsOnTheCloseMessageOnly) {
    Running launcher;
    ASSERT_TRUE(Start(L"/setupsucc", launcher));
    int visible = 0;
    ASSERT_TRUE(WaitForWindow([&] { return LauncherWindows(&visible) > 0; }));
    EXPECT_EQ(visible, 0) << "nothing shown";
    // Strays: an erase with a bogus surface, the entry into the game, a
    // destruction, a command, the quit message, a launcher number nobody
    // handles.
    for (const wchar_t* stray : {L"20 1", L"1224", L"2", L"273 1 1", L"18", L"1226 5 5"}) {
        EXPECT_EQ(RunProgram(POST, stray), 0) << stray;
    }
    EXPECT_EQ(ExitCodeAfter(launcher.Process, 2000), STILL_ACTIVE) << "strays ended it";
    LauncherWindows(&visible);
    EXPECT_EQ(visible, 0) << "strays drove it";
    EXPECT_EQ(RunProgram(POST, L"1225"), 0);
    EXPECT_EQ(ExitCodeAfter(launcher.Process, 30000), 0u);
}

TEST(LauncherModes, NormalStartShowsTheBackdropAndTheLoginWindow) {
    Running launcher;
    ASSERT_TRUE(Start(L"", launcher));
    int visible = 0;
    // The login window is shown once its page has answered (here: failed,
    // as Wine has no engine to show it); the backdrop with it.
    EXPECT_TRUE(WaitForWindow([&] { return LauncherWindows(&visible) >= 2 && visible >= 2; }))
        << visible << " shown";
    // A window shown without a repaint of its own (as the login window is)
    // stayed black. The screen may get the window's picture in more than one
    // piece on a loaded machine, so the wait is for all of it.
    LoginPixels seen;
    WaitForWindow([&] {
        seen = LookAtLoginWindow(FindLoginWindow());
        return seen.LabelYellow >= 200 && seen.Black * 2 < seen.Total;
    });
    SaveScreenshot(KELVO_SCREENSHOT_DIR "/login-screen.png");
    ASSERT_GT(seen.Total, 0) << "no login window on the screen";
    EXPECT_LT(seen.Black * 2, seen.Total) << seen.Black << " of " << seen.Total << " black";
    EXPECT_GE(seen.LabelYellow, 200) << "the retry label's text is not on the screen";
    EXPECT_EQ(RunProgram(POST, L"1225"), 0);
    EXPECT_EQ(ExitCodeAfter(launcher.Process, 30000), 0u);
}
