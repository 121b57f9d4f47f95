#include "platform/MessageBox.h"

#include "TestSupport.h"
#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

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
        plat::DestroyWindow(Owner);
    }

    // A worker asks while the UI thread runs its loop; a third party waits
    // for the box to appear and presses keys in it. Returns the answer.
    int AskFromWorker(UINT type, const std::string& keys) {
        const std::string caption = "KelvoBox" + std::to_string(++Boxes);
        std::atomic<int> answer{-1};
        std::thread worker;
        std::thread user;
        Hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_USER + 9) {
                return false;
            }
            worker = std::thread([&] {
                answer = plat::ShowMessageBox(Owner, L"此操作将退出游戏，是否继续？",
                                              std::wstring(caption.begin(), caption.end()), type);
                plat::PostQuitMessage(0);
            });
            user = std::thread([&] {
                // Keys typed for real (XTEST), not sent to the window.
                Shell("xdotool search --sync --onlyvisible --name " + caption +
                      " windowactivate 2>/dev/null; sleep 0.5; xdotool key " + keys);
            });
            return true;
        };
        plat::PostWindowMessage(Owner, WM_USER + 9, 0, 0);
        plat::CMessageLoop loop;
        loop.Run();
        worker.join();
        user.join();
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
