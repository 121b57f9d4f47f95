// The upgrade from a local site on Windows: the launcher's own update steps
// with the Windows platform layer, downloads through the system's HTTP
// library and a real process start of the new installer. Wine renders no
// page, so the check is started by hand once the login stage has shown its
// first result, as the launcher does after its first page.
#include "LoopbackServer.h"
#include "app/GlobalModule.h"
#include "app/Launcher.h"
#include "app/LauncherMessages.h"
#include "app/Router.h"
#include "platform/MessageLoop.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "state/DataPaths.h"
#include "state/IniSettings.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheck.h"
#include "update/VersionCheckTesting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <ole2.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int LOOP_DONE = 77;
constexpr int LOOP_TIMED_OUT = 78;
constexpr wchar_t WINDOW_CLASS[] = L"MydexilUpgradeTest";
constexpr wchar_t NETWORK_ERROR_TEXT[] = L"检测到您的网络异常，点击这里重试！";

// WM_SHOWWINDOW as the launcher's windows received them, in order.
struct ShowEvent {
    HWND Hwnd;
    bool Shown;
};
std::mutex ShowLogLock;
std::vector<ShowEvent> ShowLog;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW) {
        std::lock_guard<std::mutex> guard(ShowLogLock);
        ShowLog.push_back({hwnd, wParam != 0});
    }
    return LauncherWndProc(hwnd, message, wParam, lParam);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A whole response; an announced length above the body's size makes the
// connection end before the body does.
std::string Http(int status, const std::string& body, size_t announcedLength = 0,
                 const std::string& location = {}) {
    std::string head = "HTTP/1.1 " + std::to_string(status) +
                       " X\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    if (!location.empty()) {
        head += "Location: " + location + "\r\n";
    }
    return head + "Content-Length: " + std::to_string(std::max(announcedLength, body.size())) +
           "\r\n\r\n" + body;
}

// The stand-in installer's bytes, built beside this program.
const std::string& StandIn() {
    static const std::string bytes = [] {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        return ReadBytes(fs::path(self).parent_path() / "kelvo_installer_stand_in.exe");
    }();
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

struct PromptCall {
    HWND Owner;
    std::wstring Text;
};

class WinUpgrade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The player's data folder is the test's own, and the stand-in
        // installer learns from the inherited environment where to record.
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        Folder = fs::path(temp) / (L"kelvo-upgrade-" + std::to_wstring(::GetCurrentProcessId()));
        fs::create_directories(Folder);
        ::SetEnvironmentVariableW(L"APPDATA", Folder.c_str());
        ::SetEnvironmentVariableW(L"KELVO_INSTALLER_RECORD", Record().c_str());
        ::OleInitialize(nullptr);
        ASSERT_TRUE(plat::InitializePlatform());
        plat::WindowClassInfo info;
        info.Name = WINDOW_CLASS;
        info.Style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        info.Procedure = RecordingProc;
        info.OutsideMessages = {UM_CLOSE_FORM, UM_CONFIRM_QUIT, WM_CLOSE};
        ASSERT_TRUE(plat::RegisterWndClass(info));
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    static fs::path Record() { return Folder / "installer.record"; }

    void SetUp() override {
        ASSERT_FALSE(StandIn().empty()) << "the stand-in installer is missing";
        Server = std::make_unique<CLoopbackServer>(Http(404, "not here"));
        ASSERT_TRUE(Server->Listening());
        Server->Answer("/client", CLoopbackServer::Html("login"));
        Server->Answer("/kelvo_vhld.exe", Http(200, StandIn()));
        std::error_code ignored;
        fs::remove(Record(), ignored);
        fs::remove_all(GetUpgradeFolder(), ignored);
        ResetVersionCheckForTesting();
        UpdateSettings& settings = CurrentUpdateSettings();
        settings = UpdateSettings{};
        settings.ShowPrompt = [this](HWND owner, const std::wstring& text, const std::wstring&) {
            std::lock_guard<std::mutex> guard(PromptLock);
            Prompts.push_back({owner, text});
            return true;
        };
        Module = std::make_unique<CGlobalModule>(Server->Url("/client"));
        Module->Instance = ::GetModuleHandleW(nullptr);
        Module->Title = L"kelvoVarnhold";
        Module->WindowClass = WINDOW_CLASS;
        Module->VersionCheckUrl = Server->Url("/app.ini");
        Module->InstallerUrl = Server->Url("/kelvo_vhld.exe");
    }

    void TearDown() override {
        ::DestroyWindow(Module->FormLogin.GetHwnd());
        ::DestroyWindow(Module->FormBack.GetHwnd());
        Module.reset();
        CurrentUpdateSettings() = UpdateSettings{};
        Server.reset();
    }

    void Offer(const std::string& version) {
        Server->Answer("/app.ini", Http(200, "[version]\ncurrentversion=" + version + "\n"));
    }

    // The login stage up to its first result (under Wine always the failed
    // page), with both windows on screen; only later changes are logged.
    void StartLoginStage() {
        BuildLoginStage(*Module);
        ASSERT_TRUE(PumpUntil([&] { return Module->FormLogin.StatusLabel.Text == NETWORK_ERROR_TEXT; },
                              30s));
        ASSERT_TRUE(::IsWindowVisible(Login()));
        ASSERT_TRUE(::IsWindowVisible(Back()));
        std::lock_guard<std::mutex> guard(ShowLogLock);
        ShowLog.clear();
    }

    static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!GlobalModule().PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    // The launcher's own loop until it ends by itself (its exit code), until
    // done() holds (LOOP_DONE) or until the limit (LOOP_TIMED_OUT).
    static int RunLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit = 40s) {
        std::atomic<bool> over{false};
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + limit;
            while (!over) {
                if (done()) {
                    plat::PostQuitMessage(LOOP_DONE);
                    return;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    plat::PostQuitMessage(LOOP_TIMED_OUT);
                    return;
                }
                std::this_thread::sleep_for(20ms);
            }
        });
        const int code = RunMessageLoop();
        over = true;
        watcher.join();
        return code;
    }

    std::vector<ShowEvent> ShowEvents() {
        std::lock_guard<std::mutex> guard(ShowLogLock);
        return ShowLog;
    }

    // Hidden by the update and shown again afterwards, both of them.
    bool WindowsCameBack() {
        bool loginBack = false;
        bool backdropBack = false;
        bool loginGone = false;
        bool backdropGone = false;
        for (const ShowEvent& event : ShowEvents()) {
            if (event.Hwnd == Login()) {
                loginGone |= !event.Shown;
                loginBack = loginGone && event.Shown;
            } else if (event.Hwnd == Back()) {
                backdropGone |= !event.Shown;
                backdropBack = backdropGone && event.Shown;
            }
        }
        return loginBack && backdropBack && ::IsWindowVisible(Login()) &&
               ::IsWindowVisible(Back());
    }

    std::vector<PromptCall> PromptCalls() {
        std::lock_guard<std::mutex> guard(PromptLock);
        return Prompts;
    }

    static std::string WaitForRecord(std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(Record())) {
                return ReadBytes(Record());
            }
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }

    HWND Login() { return Module->FormLogin.GetHwnd(); }
    HWND Back() { return Module->FormBack.GetHwnd(); }

    static fs::path Folder;
    std::unique_ptr<CLoopbackServer> Server;
    std::unique_ptr<CGlobalModule> Module;
    std::mutex PromptLock;
    std::vector<PromptCall> Prompts;
};

fs::path WinUpgrade::Folder;

TEST_F(WinUpgrade, NewInstallerStartsSilentlyForTheUpgradeAndTheLauncherEndsWithZero) {
    // The direct start is the one under test; Wine runs everything elevated.
    ASSERT_TRUE(plat::IsProcessElevated());
    Offer("1.0.0.1");
    StartLoginStage();

    StartVersionCheck();
    EXPECT_EQ(RunLoopUntil([] { return false; }), 0) << "the launcher did not end by itself";

    const std::vector<PromptCall> prompts = PromptCalls();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Owner, Login());
    EXPECT_EQ(prompts[0].Text, L"检测到最新版本[1.0.0.1]，确认更新！");
    const std::vector<ShowEvent> shows = ShowEvents();
    ASSERT_GE(shows.size(), 2u);
    EXPECT_EQ(shows[0].Hwnd, Login());
    EXPECT_FALSE(shows[0].Shown);
    EXPECT_EQ(shows[1].Hwnd, Back());
    EXPECT_FALSE(shows[1].Shown);
    EXPECT_EQ(Server->RequestsFor("/app.ini"), 1u);
    EXPECT_EQ(Server->RequestsFor("/kelvo_vhld.exe"), 1u);

    const std::vector<std::string> record = Lines(WaitForRecord());
    ASSERT_EQ(record.size(), 3u) << "the installer did not run, or not with exactly two arguments";
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(fs::path(plat::Utf8ToWide(record[0])), GetUpgraderPath(), error))
        << record[0];
    EXPECT_EQ(record[1], "/S");
    EXPECT_EQ(record[2], "/PXUPGRADE");
    EXPECT_EQ(ReadIniString(L"version", L"lastUpgradeVer", L"", GetLastUpgradeIniPath()),
              L"1.0.0.1");
}

// Each way the new installer can fail to arrive or to start: the launcher
// keeps running with its windows back, and the record of the last started
// version stays as it was, so the next start offers the version again.
struct FailedUpgrade {
    const char* Name;
    std::function<void(CLoopbackServer&)> Arrange;
    bool InstallerKept; // the downloaded file is still there afterwards
};

void PrintTo(const FailedUpgrade& c, std::ostream* os) {
    *os << c.Name;
}

class WinUpgradeFailure : public WinUpgrade,
                          public ::testing::WithParamInterface<FailedUpgrade> {};

TEST_P(WinUpgradeFailure, ShowsTheWindowsAgainAndKeepsTheLastUpgradeRecord) {
    WriteIniString(L"version", L"lastUpgradeVer", L"1.0.0.0", GetLastUpgradeIniPath());
    const std::string lastUpgrade = ReadBytes(GetLastUpgradeIniPath());
    ASSERT_FALSE(lastUpgrade.empty());
    Offer("1.0.0.1");
    GetParam().Arrange(*Server);
    StartLoginStage();

    StartVersionCheck();
    EXPECT_EQ(RunLoopUntil([&] { return WindowsCameBack(); }), LOOP_DONE);

    EXPECT_EQ(PromptCalls().size(), 1u);
    EXPECT_EQ(Server->RequestsFor("/kelvo_vhld.exe"), 1u);
    EXPECT_TRUE(::IsWindow(Login())) << "the launcher must keep running";
    EXPECT_EQ(ReadBytes(GetLastUpgradeIniPath()), lastUpgrade);
    EXPECT_FALSE(fs::exists(Record())) << "an installer ran";
    EXPECT_EQ(fs::exists(GetUpgraderPath()), GetParam().InstallerKept);
}

const FailedUpgrade FAILED_UPGRADES[] = {
    {"InstallerMissing",
     [](CLoopbackServer& site) { site.Answer("/kelvo_vhld.exe", Http(404, StandIn())); }, false},
    // Both answers would run if stored: only the final status may count.
    {"InstallerRedirectedToAnErrorPage",
     [](CLoopbackServer& site) {
         const std::string error = plat::WideToUtf8(site.Url("/error"));
         site.Answer("/kelvo_vhld.exe", Http(302, StandIn(), 0, error));
         site.Answer("/error", Http(404, StandIn()));
     },
     false},
    {"InstallerNotAProgram",
     [](CLoopbackServer& site) { site.Answer("/kelvo_vhld.exe", Http(200, "MZ not for here")); },
     true},
    // With a signer pinned, an installer without that signature is removed
    // unstarted.
    {"InstallerUnsigned",
     [](CLoopbackServer&) {
         CurrentUpdateSettings().SignerThumbprint = "00112233445566778899aabbccddeeff00112233";
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WinUpgradeFailure, ::testing::ValuesIn(FAILED_UPGRADES),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
