#include "platform/MessageBox.h"

#include "TestSupport.h"
#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kelvotest;

// The toolkit's text stack starts its font set-up on a thread of its own and
// synchronises in ways the race detector cannot see into; only races inside
// that library are set aside.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n";
}

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        Log().clear();
        Hook = nullptr;
        Owner = plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 0, 0, 20, 20, nullptr);
    }
    void TearDown() override {
        Hook = nullptr;
        KillHelper(User);
        plat::DestroyWindow(Owner);
    }

    // The helper gets a process group of its own, so that it and whatever it
    // starts go with the test, and never ctest's output pipe, which would
    // keep the test "running" after a failure. It gives up by itself too.
    static pid_t StartHelper(const std::string& command) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        for (int fd : {0, 1, 2}) {
            posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                             0);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const std::string limited = "exec timeout 60 sh -c '" + command + "'";
        const char* argv[] = {"sh", "-c", limited.c_str(), nullptr};
        pid_t pid = -1;
        if (posix_spawnp(&pid, "sh", &files, &attributes, const_cast<char* const*>(argv),
                         environ) != 0) {
            pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }
    // Waits for the helper; its exit status, or -1.
    static int FinishHelper(pid_t& pid) {
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static void KillHelper(pid_t& pid) {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    pid_t User = -1;

    // A worker asks while the UI thread runs its loop; a third party waits
    // for the box to appear and presses keys in it. Returns the answer.
    int AskFromWorker(UINT type, const std::string& keys) {
        const std::string caption = "KelvoBox" + std::to_string(++Boxes);
        std::atomic<int> answer{-1};
        std::thread worker;
        Hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_USER + 9) {
                return false;
            }
            worker = std::thread([&] {
                answer = plat::ShowMessageBox(Owner, L"此操作将退出游戏，是否继续？",
                                              std::wstring(caption.begin(), caption.end()), type);
                plat::PostQuitMessage(0);
            });
            // Keys typed for real (XTEST), not sent to the window, and only
            // once the box has the keyboard: typed before, they go to
            // whichever window had it. The search is tried again and again:
            // it gives up for good when a window vanishes while it looks
            // (the box before this one, say).
            User = StartHelper(
                "until [ \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = " + caption +
                " ]; do xdotool search --onlyvisible --name " + caption +
                " windowactivate 2>/dev/null; sleep 0.2; done; xdotool key " + keys);
            return true;
        };
        plat::PostWindowMessage(Owner, WM_USER + 9, 0, 0);
        plat::CMessageLoop loop;
        loop.Run();
        worker.join();
        EXPECT_EQ(FinishHelper(User), 0) << "the keys were not typed into the box";
        return answer;
    }
    HWND Owner = nullptr;
    int Boxes = 0;
};

TEST_F(MessageBoxTest, BoxAskedFromAWorkerIsShownOnTheUiThreadAndAnswered) {
    // Return takes the default button.
    EXPECT_EQ(AskFromWorker(MB_YESNO | MB_DEFBUTTON2, "Return"), IDNO);
    EXPECT_EQ(AskFromWorker(MB_YESNO, "Return"), IDYES);
    EXPECT_EQ(AskFromWorker(MB_OK, "Return"), IDOK);
    // Closing without choosing never counts as yes.
    EXPECT_EQ(AskFromWorker(MB_YESNO, "Escape"), IDNO);
}

TEST_F(MessageBoxTest, AfterTheLoopHasEndedAWorkersBoxReturnsAtOnce) {
    plat::PostQuitMessage(0);
    plat::CMessageLoop loop;
    loop.Run();
    std::atomic<int> yesNo{-1};
    std::atomic<int> ok{-1};
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        yesNo = plat::ShowMessageBox(Owner, L"?", L"KelvoLate", MB_YESNO);
        ok = plat::ShowMessageBox(Owner, L"!", L"KelvoLate", MB_OK);
    });
    worker.join();
    EXPECT_EQ(yesNo.load(), IDNO);
    EXPECT_EQ(ok.load(), IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
