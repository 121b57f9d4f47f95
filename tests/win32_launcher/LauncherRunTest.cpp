// The loopback launcher started under Wine as a player would start it: the
// login page fails (nothing renders here), so the login screen shows its
// network-error state, centred on the work area, and a click on the retry
// label asks the game site for the login page again.
#include "LoopbackServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t GAME_SITE_PORT = 47801;
constexpr RECT STATUS_RECT{503, 376, 823, 402};
constexpr SIZE LOGIN_SIZE{1164, 704};

size_t LoginPageRequests(CLoopbackServer& server) {
    size_t count = 0;
    for (const auto& request : server.Requests()) {
        count += request.Head.rfind("GET /client?refer=", 0) == 0 ? 1 : 0;
    }
    return count;
}

template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The launcher's visible windows of its one class.
std::vector<HWND> LauncherWindows(DWORD process) {
    struct Search {
        DWORD Process;
        std::vector<HWND> Found;
    } search{process, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(hwnd, name, 64);
            if (owner == search->Process && std::wstring(name) == L"Mydexil" &&
                ::IsWindowVisible(hwnd)) {
                search->Found.push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        Home =
            std::wstring(temp) + L"kelvo-launcher-run-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(Home.c_str(), nullptr);
        // The launcher's settings go to a folder of the test's own.
        ::SetEnvironmentVariableW(L"APPDATA", Home.c_str());
    }
    void TearDown() override {
        if (Launcher.hProcess != nullptr) {
            // Our own child, which would otherwise wait for a player forever.
            ::TerminateProcess(Launcher.hProcess, 0);
            ::WaitForSingleObject(Launcher.hProcess, 10000);
            ::CloseHandle(Launcher.hProcess);
            ::CloseHandle(Launcher.hThread);
        }
        std::error_code ignored;
        std::filesystem::remove_all(Home, ignored);
    }

    bool Start() {
        std::wstring command =
            L"\"" + std::filesystem::path(KELVO_LOOPBACK_LAUNCHER).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        return ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &Launcher) != FALSE;
    }

    std::wstring Home;
    PROCESS_INFORMATION Launcher{};
};

TEST_F(LauncherRun, ShowsTheNetworkErrorStateCentredAndRetriesOnAClick) {
    CLoopbackServer site(CLoopbackServer::Html("<html><body>login</body></html>"), GAME_SITE_PORT);
    ASSERT_TRUE(site.Listening()) << "port " << GAME_SITE_PORT << " is taken";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return LoginPageRequests(site) >= 1; }, 60s));

    // The backdrop and the login window it owns, both shown and placed
    // (they are shown out of sight until the page's first result).
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND login = nullptr;
    RECT placed{};
    const bool centred = WaitFor(
        [&] {
            for (HWND window : LauncherWindows(Launcher.dwProcessId)) {
                if (::GetWindow(window, GW_OWNER) != nullptr) {
                    login = window;
                }
            }
            if (login == nullptr || !::GetWindowRect(login, &placed)) {
                return false;
            }
            return std::abs((placed.left + placed.right) / 2 - (work.left + work.right) / 2) <= 1 &&
                   std::abs((placed.top + placed.bottom) / 2 - (work.top + work.bottom) / 2) <= 1;
        },
        60s);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(centred) << placed.left << "," << placed.top;
    EXPECT_EQ(placed.right - placed.left, LOGIN_SIZE.cx);
    EXPECT_EQ(placed.bottom - placed.top, LOGIN_SIZE.cy);
    EXPECT_EQ(LoginPageRequests(site), 1u);

    // A click on the retry label, as the player makes it.
    POINT centre{placed.left + (STATUS_RECT.left + STATUS_RECT.right) / 2,
                 placed.top + (STATUS_RECT.top + STATUS_RECT.bottom) / 2};
    ::SetCursorPos(centre.x, centre.y);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
    EXPECT_TRUE(WaitFor([&] { return LoginPageRequests(site) == 2; }, 30s));
}

} // namespace
