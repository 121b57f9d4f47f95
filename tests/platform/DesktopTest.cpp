#include "platform/Desktop.h"

#include "TestSupport.h"
#include "platform/ClassMessages.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvotest;

namespace {

class DesktopTest : public RecordingTest {};

// Output of a shell command, trailing newline removed.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    pclose(pipe);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

TEST_F(DesktopTest, WorkAreaIsTheWindowManagersOne) {
    RECT area;
    ASSERT_TRUE(plat::GetWorkArea(&area));
    // _NET_WORKAREA(CARDINAL) = x, y, width, height, ...
    const std::string root = Output("xprop -root _NET_WORKAREA");
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    ASSERT_EQ(std::sscanf(root.c_str(), "_NET_WORKAREA(CARDINAL) = %d, %d, %d, %d", &x, &y, &width,
                          &height),
              4)
        << root;
    EXPECT_EQ(area.left, x);
    EXPECT_EQ(area.top, y);
    EXPECT_EQ(area.right, x + width);
    EXPECT_EQ(area.bottom, y + height);
}

TEST_F(DesktopTest, ShowDesktopTogglesTheWindowManagersState) {
    const bool before = plat::IsShowingDesktop();
    ASSERT_TRUE(plat::ToggleShowDesktop());
    EXPECT_TRUE(PumpUntil([&] { return plat::IsShowingDesktop() != before; }));
    EXPECT_NE(Output("xprop -root _NET_SHOWING_DESKTOP"),
              std::string("_NET_SHOWING_DESKTOP(CARDINAL) = ") + (before ? "1" : "0"));
    ASSERT_TRUE(plat::ToggleShowDesktop());
    EXPECT_TRUE(PumpUntil([&] { return plat::IsShowingDesktop() == before; }));
}

// Posts from a separate process, as an installer or a script would.
int PostFromAnotherProcess(const wchar_t* className, UINT message, WPARAM wParam, LPARAM lParam) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(plat::PostMessageToClassWindows(className, message, wParam, lParam));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DesktopTest, MessagesFromAnotherProcessReachEveryWindowOfTheClass) {
    // Names of this process alone: other tests may run beside this one.
    const std::wstring mine = L"KelvoPost" + std::to_wstring(getpid());
    const std::wstring theirs = L"KelvoOther" + std::to_wstring(getpid());
    for (const std::wstring& name : {mine, theirs}) {
        plat::WindowClassInfo info;
        info.Name = name;
        info.Procedure = RecordingProc;
        info.OutsideMessages = {WM_USER + 201, WM_USER + 5};
        ASSERT_TRUE(plat::RegisterWndClass(info));
    }
    // One never shown (a service-mode window), one shown and framed by the
    // window manager, and one of another class.
    HWND hidden = plat::CreateWindowHandle(0, mine, L"", WS_POPUP, 0, 0, 10, 10, nullptr);
    HWND shown = plat::CreateWindowHandle(0, mine, L"", WS_POPUP, 50, 50, 30, 30, nullptr);
    HWND stranger = plat::CreateWindowHandle(0, theirs, L"", WS_POPUP, 0, 0, 10, 10, nullptr);
    plat::ShowWindow(shown, SW_SHOWNA);
    PumpFor(300);
    Log().clear();

    EXPECT_EQ(PostFromAnotherProcess(mine.c_str(), WM_USER + 201, 7, -9), 2);
    ASSERT_TRUE(PumpUntil(
        [&] { return Received(hidden, WM_USER + 201) && Received(shown, WM_USER + 201); }));
    const Seen* seen = Find(hidden, WM_USER + 201);
    EXPECT_EQ(seen->WParam, 7u);
    EXPECT_EQ(seen->LParam, -9);
    EXPECT_FALSE(Received(stranger, WM_USER + 201));

    // Only the messages the class lets in arrive; the widest values keep
    // their 32 bits (wParam unsigned, lParam signed).
    Log().clear();
    for (UINT stray : {UINT{WM_ERASEBKGND}, UINT{WM_PAINT}, UINT{WM_QUIT}, UINT{WM_USER + 200},
                       UINT{WM_CLOSE}, UINT{0xFFFFFFFF}}) {
        EXPECT_EQ(PostFromAnotherProcess(mine.c_str(), stray, 1, 1), 2);
    }
    EXPECT_EQ(PostFromAnotherProcess(mine.c_str(), WM_USER + 201, 4294967295u, -2147483648), 2);
    ASSERT_TRUE(PumpUntil([&] { return Received(hidden, WM_USER + 201); }));
    seen = Find(hidden, WM_USER + 201);
    EXPECT_EQ(seen->WParam, WPARAM{4294967295u});
    EXPECT_EQ(seen->LParam, LPARAM{-2147483648});
    // The window never shown hears from nobody but the posts (the shown one
    // may get a late word from the window manager).
    for (const Seen& message : Log()) {
        if (message.Hwnd == hidden) {
            EXPECT_EQ(message.Message, UINT{WM_USER + 201}) << "a stray message arrived";
        }
    }

    // Posted messages go through the loop and its filters like any other.
    PumpFor(100);
    plat::PostQuitMessage(0);
    EXPECT_EQ(PostFromAnotherProcess(mine.c_str(), WM_USER + 5, 0, 0), 2);
    plat::DestroyWindow(hidden);
    plat::DestroyWindow(shown);
    plat::DestroyWindow(stranger);
    PumpFor(200);
    MSG msg;
    int delivered = 0;
    while (plat::GetNextMessage(&msg) != 0) {
        ++delivered;
    }
    EXPECT_EQ(delivered, 0); // both windows died before their messages were taken
    EXPECT_EQ(PostFromAnotherProcess(mine.c_str(), WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(PostFromAnotherProcess(L"", WM_USER + 5, 0, 0), 0);
}

} // namespace
