// The launcher itself under Wine, as an installer and a player start it:
// the show-desktop mode ends at once with 0; the setup mode waits unseen
// until kelvo-post posts the close message, and stray messages from other
// processes neither end nor drive it; a normal start puts the backdrop and
// the login window up (screenshot for the note).
#include "tests/win32_windows/WindowTestSupport.h"

#include <gtest/gtest.h>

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
    Sleep(1500);
    SaveScreenshot(KELVO_SCREENSHOT_DIR "/login-screen.png");
    EXPECT_EQ(RunProgram(POST, L"1225"), 0);
    EXPECT_EQ(ExitCodeAfter(launcher.Process, 30000), 0u);
}
