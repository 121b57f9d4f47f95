/*
 * Tests for the message queue and the loop that drains it. Each test posts window, thread and quit
 * messages, runs them through CMessageLoop::Run or GetNextMessage, and checks what reached
 * RecordingProc in the shared Log(). The fixture gives each test a window of the recording class
 * to post to. Tests that need a worker install a Hook that starts the worker only once the loop is
 * dispatching. The last two tests check what RunOnUiThread, SendWindowMessage and ShowWindow
 * return from a worker once the loop has ended.
 */
#include "platform/MessageLoop.h"

#include "TestSupport.h"
#include "platform/UiThread.h"
#include "platform/Window.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvotest;

namespace {

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        Log().clear();
        Hook = nullptr;
        Window =
            plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 0, 0, 20, 20, nullptr);
        ASSERT_NE(Window, nullptr);
        // Cleared again because creating the window may already have put messages in the log, so
        // the checks see only what the test itself sends or posts.
        Log().clear();
    }
    void TearDown() override {
        Hook = nullptr;
        plat::DestroyWindow(Window);
    }
    // Only plain WM_USER counts, so WM_USER + 1 and the other messages the tests use never show up
    // among the values.
    std::vector<WPARAM> UserMessages() {
        std::vector<WPARAM> values;
        for (const Seen& seen : Log()) {
            if (seen.Message == WM_USER) {
                values.push_back(seen.WParam);
            }
        }
        return values;
    }
    HWND Window = nullptr;
};

// Records its Id in the shared Asked vector for each WM_USER it is asked about. It consumes only
// WM_USER with wParam 1, and only when Consume is set; any other message passes unrecorded.
class CFilter : public plat::IMessageFilter {
public:
    CFilter(std::vector<int>& asked, int id, bool consume)
        : Asked(asked), Id(id), Consume(consume) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_USER) {
            Asked.push_back(Id);
            // With Consume set, wParam 1 returns true and the filters added before this one are
            // not asked; wParam 2 returns false and goes on to them.
            return Consume && msg->wParam == 1;
        }
        return FALSE;
    }

private:
    std::vector<int>& Asked;
    int Id;
    bool Consume;
};

TEST_F(MessageLoopTest, FiltersAreAskedNewestFirstAndTheFirstTrueConsumes) {
    std::vector<int> asked;
    CFilter older(asked, 1, false);
    CFilter newer(asked, 2, true);
    plat::CMessageLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&newer);
    plat::PostWindowMessage(Window, WM_USER, 1, 0); // consumed by the newer filter
    plat::PostWindowMessage(Window, WM_USER, 2, 0); // passes both, then dispatched
    plat::PostQuitMessage(7);
    EXPECT_EQ(loop.Run(), 7);
    // Traced: wParam 1 asks newer (2), which consumes it; wParam 2 asks newer (2), then older (1).
    // That gives {2, 2, 1}, and only wParam 2 reaches the window procedure.
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(UserMessages(), std::vector<WPARAM>{2});
    // Once Run has returned, no loop is current any more.
    EXPECT_EQ(plat::GetCurrentMessageLoop(), nullptr);
}

TEST_F(MessageLoopTest, QuitWaitsForMessagesPostedBeforeIt) {
    // The quit is posted first, yet GetNextMessage hands out the WM_USER first (returning 1). Only
    // then does it return 0 with the quit and its exit code in wParam.
    plat::PostQuitMessage(3);
    plat::PostWindowMessage(Window, WM_USER, 5, 0);
    MSG msg;
    ASSERT_EQ(plat::GetNextMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(plat::GetNextMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageLoopTest, ThreadMessagesAndMessagesOfDestroyedWindows) {
    HWND doomed = plat::CreateWindowHandle(0, RecordingClass(), L"", WS_POPUP, 0, 0, 5, 5, nullptr);
    plat::PostWindowMessage(doomed, WM_USER, 9, 0);
    // A null window makes this a thread message, which no window's destruction removes.
    plat::PostWindowMessage(nullptr, WM_USER + 1, 4, 0);
    plat::DestroyWindow(doomed);
    plat::PostQuitMessage(0);
    MSG msg;
    ASSERT_EQ(plat::GetNextMessage(&msg), 1);
    // The destroyed window's message is gone; the thread message comes.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // Dispatching a message with no window reaches no procedure and gives 0.
    EXPECT_EQ(plat::DispatchWindowMessage(&msg), 0);
    EXPECT_EQ(plat::GetNextMessage(&msg), 0);
}

TEST_F(MessageLoopTest, PostsFromOtherThreadsArriveInOrder) {
    // The first thread posts 0 to 1999 and the second 2000 to 3999, so a value below COUNT tells
    // which thread posted it.
    constexpr int COUNT = 2000;
    std::thread first([&] {
        for (int i = 0; i < COUNT; ++i) {
            plat::PostWindowMessage(Window, WM_USER, static_cast<WPARAM>(i), 0);
        }
    });
    std::thread second([&] {
        for (int i = 0; i < COUNT; ++i) {
            plat::PostWindowMessage(Window, WM_USER, static_cast<WPARAM>(COUNT + i), 0);
        }
    });
    first.join();
    second.join();
    // Both threads are joined first, so all 4000 messages are queued ahead of the quit and must
    // all come through Run.
    plat::PostQuitMessage(0);
    plat::CMessageLoop loop;
    EXPECT_EQ(loop.Run(), 0);
    const std::vector<WPARAM> seen = UserMessages();
    ASSERT_EQ(seen.size(), 2u * COUNT);
    // Each thread's messages keep their order, whatever the interleaving.
    WPARAM lastFirst = 0;
    // The starting values are never compared, because the Started flags skip the check for each
    // thread's first value.
    WPARAM lastSecond = COUNT;
    bool firstStarted = false;
    bool secondStarted = false;
    for (const WPARAM value : seen) {
        if (value < COUNT) {
            EXPECT_TRUE(!firstStarted || value == lastFirst + 1);
            lastFirst = value;
            firstStarted = true;
        } else {
            EXPECT_TRUE(!secondStarted || value == lastSecond + 1);
            lastSecond = value;
            secondStarted = true;
        }
    }
}

TEST_F(MessageLoopTest, WorkerCallsRunOnTheUiThreadAndStopWaitingWhenTheLoopEnds) {
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id procThread;
    std::atomic<LRESULT> sent{0};
    std::atomic<bool> carried{false};
    std::thread worker;
    // WM_USER + 3 starts the worker from inside the running loop. WM_USER + 2 arrives through the
    // worker's SendWindowMessage and records which thread ran the procedure.
    Hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message == WM_USER + 3) {
            // Started once the loop runs: before it, carried calls would be
            // refused as after the loop of an earlier test.
            worker = std::thread([&] {
                // The send waits for the UI thread to run the procedure, so sent receives the 42
                // set below.
                sent = plat::SendWindowMessage(Window, WM_USER + 2, 0, 0);
                carried = plat::RunOnUiThread([&] { EXPECT_TRUE(plat::IsUiThread()); });
                // The quit comes only after both carried calls have returned, so the loop is still
                // running while they wait.
                plat::PostQuitMessage(0);
            });
            return true;
        }
        if (message == WM_USER + 2) {
            procThread = std::this_thread::get_id();
            result = 42;
            return true;
        }
        return false;
    };
    plat::PostWindowMessage(Window, WM_USER + 3, 0, 0);
    plat::CMessageLoop loop;
    loop.Run();
    worker.join();
    EXPECT_EQ(sent.load(), 42);
    EXPECT_TRUE(carried.load());
    // Matching ids show the send ran on the UI thread, not on the worker that called it.
    EXPECT_EQ(procThread, ui);

    // After the loop: carried calls return at once without running.
    std::atomic<bool> ran{false};
    std::atomic<bool> result{true};
    std::thread late([&] {
        result = plat::RunOnUiThread([&] { ran = true; });
        EXPECT_FALSE(plat::ShowWindow(Window, SW_SHOW));
        EXPECT_EQ(plat::SendWindowMessage(Window, WM_USER + 2, 0, 0), 0);
    });
    late.join();
    EXPECT_FALSE(result.load());
    EXPECT_FALSE(ran.load());
}

TEST_F(MessageLoopTest, WorkerWaitingWhenTheLoopEndsIsReleasedWithoutRunning) {
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread worker;
    Hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_USER + 4) {
            return false;
        }
        // The UI thread is busy here while the worker queues its call; the
        // quit is taken before the queued call gets a turn.
        worker = std::thread([&] { result = plat::RunOnUiThread([&] { ran = true; }) ? 1 : 0; });
        // The pause lets the worker queue its call before the quit is posted. This way the test
        // covers a call already waiting in the queue, not one turned away up front.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        plat::PostQuitMessage(0);
        return true;
    };
    plat::PostWindowMessage(Window, WM_USER + 4, 0, 0);
    plat::CMessageLoop loop;
    loop.Run();
    worker.join();
    // 0 means RunOnUiThread returned false.
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ran.load());
}

} // namespace
