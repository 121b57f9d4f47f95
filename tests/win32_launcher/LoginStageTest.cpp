#include "LoopbackServer.h"
#include "app/GlobalModule.h"
#include "app/Launcher.h"
#include "forms/FormGame.h"
#include "platform/MessageLoop.h"
#include "state/IniSettings.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <ole2.h>
#include <string>
#include <windows.h>

namespace {

using namespace std::chrono_literals;

// Under Wine a navigation of the control waits some ten seconds, at times
// more than once, for a COM service Wine fails to start (RpcSs: "Service
// request timeout"); the limit only bounds how long a real failure takes.
constexpr auto NAVIGATION_LIMIT = 60s;

// Where the login window shows its status and retry label, in its client
// area.
constexpr RECT STATUS_RECT{503, 376, 823, 402};

// The text the login window's status label shows after a failed page.
constexpr wchar_t NETWORK_ERROR_TEXT[] = L"检测到您的网络异常，点击这里重试！";

// The launcher's loop, run by hand: the application object filters first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!GlobalModule().PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Wine hands addresses to the programs its WineBrowser key names; a
// recording script stands in for the player's browser and writes what it was
// given into the prefix. Empty when not under Wine with a private prefix.
std::wstring BrowserLog() {
    using DosName = wchar_t*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    char prefix[MAX_PATH] = {};
    if (toDos == nullptr || ::GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH) == 0) {
        return {};
    }
    wchar_t* dos = toDos((std::string(prefix) + "/kelvo-browser.log").c_str());
    const std::wstring log = dos != nullptr ? dos : L"";
    ::HeapFree(::GetProcessHeap(), 0, dos);
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const std::string browser = KELVO_RECORD_BROWSER;
        ::RegSetValueExA(key, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browser.c_str()),
                         static_cast<DWORD>(browser.size() + 1));
        ::RegCloseKey(key);
    }
    return log;
}

std::string ReadText(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t RequestsFor(CLoopbackServer& server, const std::string& path) {
    size_t count = 0;
    for (const auto& request : server.Requests()) {
        const std::string line = request.Head.substr(0, request.Head.find("\r\n"));
        count += line.rfind("GET " + path, 0) == 0 ? 1 : 0;
    }
    return count;
}

class LoginStage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Settings go to a folder of the test's own, before anything asks.
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        Folder =
            std::wstring(temp) + L"kelvo-login-stage-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(Folder.c_str(), nullptr);
        ::SetEnvironmentVariableW(L"APPDATA", Folder.c_str());
        ::OleInitialize(nullptr);
        ASSERT_TRUE(plat::InitializePlatform());
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    void SetUp() override {
        Server = std::make_unique<CLoopbackServer>();
        Module = std::make_unique<CGlobalModule>(Server->Url("/client"));
        Module->Instance = ::GetModuleHandleW(nullptr);
        Module->Title = L"kelvoVarnhold";
        Module->WindowClass = L"Mydexil";
        RegisterWindowClass(Module->Instance);
        BuildLoginStage(*Module);
        ASSERT_TRUE(::IsWindow(Module->FormLogin.GetHwnd()));
    }

    void TearDown() override {
        if (Module->FormGame != nullptr) {
            Module->FormGame->Close();
        }
        ::DestroyWindow(Module->FormLogin.GetHwnd());
        ::DestroyWindow(Module->FormBack.GetHwnd());
        PumpUntil([] { return false; }, 200ms);
        Module.reset();
        Server.reset();
    }

    bool WaitForRetryLabel() {
        return PumpUntil([&] { return Module->FormLogin.StatusLabel.Text == NETWORK_ERROR_TEXT; },
                         NAVIGATION_LIMIT);
    }

    static std::wstring Folder;
    std::unique_ptr<CLoopbackServer> Server;
    std::unique_ptr<CGlobalModule> Module;
};

std::wstring LoginStage::Folder;

TEST_F(LoginStage, AFailedLoginPageShowsTheRetryLabelOnceAndRecordsTheAddress) {
    ASSERT_TRUE(WaitForRetryLabel());
    EXPECT_EQ(RequestsFor(*Server, "/client?refer="), 1u);
    EXPECT_EQ(ReadIniString(L"Error", L"ErrorUrl", L""), Module->GetLoginUrl());
    const HWND login = Module->FormLogin.GetHwnd();
    EXPECT_TRUE(::IsWindowVisible(login));
    EXPECT_TRUE(::IsWindowVisible(Module->FormBack.GetHwnd()));

    // The login screen is centred on the work area.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT placed{};
    ::GetWindowRect(Module->FormBack.GetHwnd(), &placed);
    EXPECT_NEAR((placed.left + placed.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((placed.top + placed.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(LoginStage, AClickOnTheRetryLabelAsksForTheLoginPageAgain) {
    ASSERT_TRUE(WaitForRetryLabel());
    const HWND login = Module->FormLogin.GetHwnd();
    POINT centre{(STATUS_RECT.left + STATUS_RECT.right) / 2,
                 (STATUS_RECT.top + STATUS_RECT.bottom) / 2};
    ::ClientToScreen(login, &centre);
    ::SetCursorPos(centre.x, centre.y);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
    EXPECT_TRUE(
        PumpUntil([&] { return RequestsFor(*Server, "/client?refer=") == 2; }, NAVIGATION_LIMIT));
    // Failing again, the label comes back.
    EXPECT_TRUE(WaitForRetryLabel());
}

TEST_F(LoginStage, AnEnterGameAddressOpensTheGameWindowThroughTheRouter) {
    ASSERT_TRUE(WaitForRetryLabel());
    const std::wstring game = Server->Url("/play?entergame=1&wd_server=s12");
    Module->FormLogin.View.Navigate(game);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Module->FormGame != nullptr && ::IsWindowVisible(Module->FormGame->GetHwnd());
        },
        NAVIGATION_LIMIT));
    EXPECT_FALSE(::IsWindowVisible(Module->FormLogin.GetHwnd()));
    EXPECT_EQ(Module->FormGame->GameUrl, game);
    // Requested once, by the game window's view: the login view stopped its own.
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor(*Server, "/play?entergame=1") == 1; },
                          NAVIGATION_LIMIT));

    // Refresh asks for the game page again.
    Module->FormGame->View.Refresh();
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor(*Server, "/play?entergame=1") == 2; },
                          NAVIGATION_LIMIT));
}

TEST_F(LoginStage, AnInstallerAddressGoesToTheBrowserAndIsNeverRequested) {
    const std::wstring log = BrowserLog();
    if (log.empty()) {
        GTEST_SKIP() << "not under Wine with a private prefix";
    }
    ::DeleteFileW(log.c_str());
    ASSERT_TRUE(WaitForRetryLabel());
    const std::wstring installer = Server->Url("/files/setup.exe");
    Module->FormLogin.View.Navigate(installer);
    const std::string expected = std::string(installer.begin(), installer.end()) + "\n";
    EXPECT_TRUE(PumpUntil([&] { return ReadText(log) == expected; }, NAVIGATION_LIMIT))
        << ReadText(log);
    EXPECT_EQ(RequestsFor(*Server, "/files/setup.exe"), 0u);
    EXPECT_EQ(Module->FormGame, nullptr);
    ::DeleteFileW(log.c_str());
}

} // namespace
