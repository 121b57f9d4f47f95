// The launcher's update road inside the test process: a real application
// object with its backdrop and login window on the test display, its own
// download service, the main site on a local server, a recording installer
// and a recording pkexec stand-in first on PATH.
#pragma once

#include "UpdateSite.h"
#include "app/GlobalModule.h"
#include "app/Launcher.h"
#include "app/Router.h"
#include "net/HTTPDownloader.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "state/DataPaths.h"
#include "state/IniSettings.h"
#include "support/TestHome.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheck.h"
#include "update/VersionCheckTesting.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace updatetest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text, fs::perms perms = {}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (perms != fs::perms{}) {
        fs::permissions(path, perms);
    }
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Private folders, and the pkexec stand-in put first on PATH, before any
// thread exists.
inline const fs::path& TestRoot() {
    static const fs::path root = [] {
        const fs::path home = TestHomeFolder();
        const fs::path bin = home / "bin";
        fs::create_directories(bin);
        // Records its arguments; then does what a granted pkexec does (runs
        // the command in its own place) or what a dismissed one does (126).
        WriteText(bin / "pkexec",
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "printf '%s\\n' \"$@\" > \"$here/pkexec.args\"\n"
                  "[ \"$(cat \"$here/pkexec.mode\" 2>/dev/null)\" = refuse ] && exit 126\n"
                  "exec \"$@\"\n",
                  fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(),
               1);
        return home;
    }();
    return root;
}

inline const fs::path StandInFolder() {
    return TestRoot() / "bin";
}

// What the recording installer saw: its program path, arguments and
// session. Written under a temporary name and renamed, so it is whole.
inline fs::path InstallerRecord() {
    return TestRoot() / "installer.record";
}

inline std::string RecordingInstaller() {
    const std::string record = InstallerRecord().string();
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$0\" \"$@\" > '" +
           record +
           ".tmp'\n"
           "set -- $(cat /proc/$$/stat)\n"
           "echo \"session=$6 pid=$1\" >> '" +
           record + ".tmp'\n" + "mv '" + record + ".tmp' '" + record + "'\n";
}

// What the pkexec stand-in answers from now on.
inline void SetElevationAnswer(bool grant) {
    WriteText(StandInFolder() / "pkexec.mode", grant ? "grant\n" : "refuse\n");
}

constexpr int LOOP_DONE = 77;
constexpr int LOOP_TIMED_OUT = 78;

inline constexpr wchar_t TEST_WINDOW_CLASS[] = L"MydexilUpdateTest";

// WM_SHOWWINDOW as the windows received them, in order.
struct ShowEvent {
    HWND Hwnd;
    bool Shown;
};
inline std::mutex ShowLogLock;
inline std::vector<ShowEvent> ShowLog;

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW) {
        std::lock_guard<std::mutex> guard(ShowLogLock);
        ShowLog.push_back({hwnd, wParam != 0});
    }
    return LauncherWndProc(hwnd, message, wParam, lParam);
}

struct PromptCall {
    HWND Owner;
    std::wstring Text;
    std::wstring Caption;
};

class CUpdateFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestRoot();
        ASSERT_TRUE(plat::InitializePlatform());
        plat::WindowClassInfo info;
        info.Name = TEST_WINDOW_CLASS;
        info.Style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        info.Procedure = RecordingProc;
        plat::RegisterWndClass(info);
    }

    // Runs before the site and the application object exist; a test may
    // replace the site (TLS) by overriding MakeSite.
    virtual std::unique_ptr<CUpdateSite> MakeSite() { return std::make_unique<CUpdateSite>(); }

    void SetUp() override {
        Site = MakeSite();
        ASSERT_TRUE(Site->Valid());
        Site->Set("/client", "<html><body>login</body></html>");
        Site->Set("/kelvo_vhld.exe", RecordingInstaller());
        // Nothing of an earlier test in this process may remain.
        std::error_code ignored;
        fs::remove(InstallerRecord(), ignored);
        fs::remove(StandInFolder() / "pkexec.args", ignored);
        fs::remove_all(plat::WideToUtf8(GetUpgradeFolder()), ignored);
        SetElevationAnswer(true);
        ResetVersionCheckForTesting();
        UpdateSettings& settings = CurrentUpdateSettings();
        settings = UpdateSettings{};
        settings.Elevated = true;
        settings.ShowPrompt = [this](HWND owner, const std::wstring& text,
                                     const std::wstring& caption) {
            std::lock_guard<std::mutex> guard(PromptLock);
            Prompts.push_back({owner, text, caption});
            return true;
        };
        {
            std::lock_guard<std::mutex> guard(ShowLogLock);
            ShowLog.clear();
        }
        UseSiteAddresses(*Site);
        Module = std::make_unique<CGlobalModule>(Site->WideUrl("/client"));
        Module->WindowClass = TEST_WINDOW_CLASS;
        Module->Title = L"kelvoVarnhold";
    }

    void TearDown() override {
        plat::DestroyWindow(Module->FormLogin.GetHwnd());
        plat::DestroyWindow(Module->FormBack.GetHwnd());
        Module.reset();
        CurrentUpdateSettings() = UpdateSettings{};
        Site.reset();
    }

    static void UseSiteAddresses(CUpdateSite& site) {
        WriteIniString(L"Common", L"VersionCheck", site.WideUrl("/app.ini"));
        WriteIniString(L"Common", L"VersionDownLoad", site.WideUrl("/kelvo_vhld.exe"));
    }

    void Offer(const std::string& version, const std::string& range = "") {
        std::string descriptor = "[version]\ncurrentversion=" + version + "\n";
        if (!range.empty()) {
            descriptor += "upgraderange=" + range + "\n";
        }
        Site->Set("/app.ini", descriptor);
    }

    void StartLoginStage() {
        Module->FormBack.InitWindow();
        Module->FormLogin.InitWindow();
        plat::ShowWindow(Back(), SW_SHOWNA);
        plat::ShowWindow(Login(), SW_SHOWNA);
        ASSERT_TRUE(plat::IsWindowVisible(Login()));
        ASSERT_TRUE(plat::IsWindowVisible(Back()));
        std::lock_guard<std::mutex> guard(ShowLogLock);
        ShowLog.clear();
    }

    // Runs the launcher's message loop until it ends by itself (its exit
    // code), until done() holds (LOOP_DONE) or until the limit (LOOP_TIMED_OUT).
    int RunLoopUntil(const std::function<bool()>& done,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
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
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const int code = RunMessageLoop();
        over = true;
        watcher.join();
        return code;
    }

    // With one worker the service takes tasks strictly in order: a task
    // queued behind the descriptor finishes only after the decision on it.
    void QueueMarkerBehindDescriptor() {
        Site->Set("/marker", "");
        DownloadTask marker;
        marker.Url = Site->WideUrl("/marker");
        marker.Context = &MarkerDone;
        marker.Callback = [](void* context, int32_t, int32_t event, int32_t, intptr_t) {
            if (event == DL_FINISHED) {
                static_cast<std::atomic<bool>*>(context)->store(true);
            }
        };
        ASSERT_TRUE(Module->Downloader->AddTask(marker));
    }

    // The login stage's version check, run until the decision on the
    // descriptor is taken, for cases that must end without an update.
    void RunVersionCheckThroughTheDecision() {
        StartLoginStage();
        Module->Downloader->WorkerCount = 1;
        StartVersionCheck();
        QueueMarkerBehindDescriptor();
        EXPECT_EQ(RunLoopUntil([&] { return MarkerDone.load(); }), LOOP_DONE);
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
        return loginBack && backdropBack && plat::IsWindowVisible(Login()) &&
               plat::IsWindowVisible(Back());
    }

    std::vector<PromptCall> PromptCalls() {
        std::lock_guard<std::mutex> guard(PromptLock);
        return Prompts;
    }

    std::wstring LastUpgradeRecord() {
        return ReadIniString(L"version", L"lastUpgradeVer", L"<none>", GetLastUpgradeIniPath());
    }

    // The installer's record once it is there, or empty after the limit.
    static std::string
    WaitForInstallerRecord(std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(InstallerRecord())) {
                return ReadText(InstallerRecord());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    HWND Login() { return Module->FormLogin.GetHwnd(); }
    HWND Back() { return Module->FormBack.GetHwnd(); }

    std::unique_ptr<CUpdateSite> Site;
    std::unique_ptr<CGlobalModule> Module;
    std::mutex PromptLock;
    std::vector<PromptCall> Prompts;
    std::atomic<bool> MarkerDone{false};
};

} // namespace updatetest
