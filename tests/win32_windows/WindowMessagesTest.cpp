// Windows and messages on the Win32 backend, for real under Wine: creation
// and its messages, posted and sent messages from the UI thread and from
// workers, the loop's filters, quitting, idle tasks and held messages.
#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "tests/win32_windows/WindowTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace wintest;

namespace {

// Registered once per process by RegisterTestClass, so every test's SetUp reuses the same class
// and its recording procedure.
const std::wstring CLASS = L"KelvoMessagesTest";

// Each test starts with an empty log and no answer, so every message goes to the default procedure
// unless the test sets an answer. TearDown destroys every window made through Make, without
// pumping afterwards.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        RegisterTestClass(CLASS);
        Log().clear();
        SetAnswer(nullptr);
    }
    void TearDown() override {
        SetAnswer(nullptr);
        for (HWND hwnd : Made) {
            plat::DestroyWindow(hwnd);
        }
    }
    // A hidden 100x80 popup at (10,10), kept in Made so TearDown destroys it.
    HWND Make() {
        HWND hwnd = CreateTestWindow(CLASS, 10, 10, 100, 80);
        Made.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> Made;
};

// The position of the first logged message with this code, or Log().size() when there is none. An
// absent message therefore compares greater than any present one, so EXPECT_LT(IndexOf(A),
// IndexOf(B)) fails when A never came.
std::size_t IndexOf(UINT message) {
    for (std::size_t i = 0; i < Log().size(); ++i) {
        if (Log()[i].Message == message) {
            return i;
        }
    }
    return Log().size();
}

// Adds its Name to the shared order and copies every message at or above WM_USER, so timer, paint
// and quit messages leave no trace. Two filters sharing one order vector show which of them was
// asked first.
struct RecordingFilter : plat::IMessageFilter {
    RecordingFilter(std::vector<int>& order, int name, bool consume)
        : Order(order), Name(name), Consume(consume) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message >= WM_USER) {
            Order.push_back(Name);
            Seen.push_back(*msg);
        }
        // Only a consuming filter returns TRUE, and only for WM_USER + 50; any other message is
        // passed on.
        return Consume && msg->message == WM_USER + 50 ? TRUE : FALSE;
    }
    std::vector<int>& Order;
    int Name;
    bool Consume;
    std::vector<MSG> Seen;
};

} // namespace

TEST_F(WindowMessages, CreationMessagesComeBeforeCreateReturns) {
    HWND hwnd = Make();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(plat::IsWindow(hwnd));
    EXPECT_EQ(plat::GetWindowClassName(hwnd), CLASS);
    // In the order the system sends them, all before the handle came back.
    EXPECT_LT(IndexOf(WM_NCCREATE), IndexOf(WM_NCCALCSIZE));
    EXPECT_LT(IndexOf(WM_NCCALCSIZE), IndexOf(WM_CREATE));
    EXPECT_LT(IndexOf(WM_CREATE), Log().size());
    EXPECT_FALSE(plat::IsWindowVisible(hwnd)) << "hidden until shown";
    RECT client{};
    ASSERT_TRUE(plat::GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 100) << "no frame: the client area is the window";
    EXPECT_EQ(client.bottom, 80);
}

TEST_F(WindowMessages, RefusedCreationYieldsNoWindow) {
    // WM_NCCREATE is refused by answering FALSE and WM_CREATE by answering -1; each must make
    // creation return null.
    for (const UINT refusing : {WM_NCCREATE, WM_CREATE}) {
        SetAnswer([&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message != refusing) {
                return false;
            }
            result = message == WM_NCCREATE ? FALSE : -1;
            return true;
        });
        // Cleared so that the log's first entry belongs to the window that this attempt tried to
        // create.
        Log().clear();
        EXPECT_EQ(CreateTestWindow(CLASS, 0, 0, 50, 50), nullptr) << refusing;
        // That first entry gives the refused window's handle, which must then have received
        // WM_NCDESTROY. The check is waived for a WM_NCCREATE refusal.
        EXPECT_TRUE(Received(Log().empty() ? nullptr : Log().front().Hwnd, WM_NCDESTROY) ||
                    refusing == WM_NCCREATE)
            << "a window refused in WM_CREATE is destroyed";
    }
}

TEST_F(WindowMessages, PostedAndSentFromUiThreadAndWorkers) {
    HWND hwnd = Make();
    SetAnswer([](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_USER + 1) {
            return false;
        }
        result = static_cast<LRESULT>(wParam + lParam);
        return true;
    });
    // Kept so that the log can show the procedure ran on this thread, even for calls made from the
    // worker.
    const DWORD ui = GetCurrentThreadId();
    // Sent: the procedure runs at once, on the UI thread, and its answer
    // comes back; from a worker the call is carried over and waited for.
    EXPECT_EQ(plat::SendWindowMessage(hwnd, WM_USER + 1, 2, 3), 5);
    // Atomic because the worker writes these while the UI thread reads them inside the pump's
    // predicate.
    std::atomic<LRESULT> fromWorker{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        fromWorker = plat::SendWindowMessage(hwnd, WM_USER + 1, 40, 2);
        EXPECT_TRUE(plat::PostWindowMessage(hwnd, WM_USER + 2, 7, -7));
        workerDone = true;
    });
    // The UI thread must pump here: the worker's send is carried over to this thread, and it
    // blocks until this thread dispatches it.
    ASSERT_TRUE(PumpUntil([&] { return workerDone && Received(hwnd, WM_USER + 2); }));
    worker.join();
    // The answer adds the two parameters: 40 + 2.
    EXPECT_EQ(fromWorker, 42);
    for (const Seen& seen : Log()) {
        if (seen.Message == WM_USER + 1 || seen.Message == WM_USER + 2) {
            EXPECT_EQ(seen.Thread, ui);
        }
        if (seen.Message == WM_USER + 2) {
            EXPECT_EQ(seen.WParam, 7u);
            EXPECT_EQ(seen.LParam, -7);
        }
    }
    // Posted from the UI thread: queued, not called at once.
    EXPECT_TRUE(plat::PostWindowMessage(hwnd, WM_USER + 3, 0, 0));
    // Checked right after posting, before any pumping, so nothing can have been dispatched yet.
    EXPECT_FALSE(Received(hwnd, WM_USER + 3));
    ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_USER + 3); }));
}

// The message is queued while the window is still alive and then destroyed. Posting and sending to
// the dead handle must fail, with the send answering 0.
TEST_F(WindowMessages, DeadWindowsTakeNoMessages) {
    HWND hwnd = Make();
    ASSERT_TRUE(plat::PostWindowMessage(hwnd, WM_USER + 4, 0, 0));
    ASSERT_TRUE(plat::DestroyWindow(hwnd));
    EXPECT_TRUE(Received(hwnd, WM_DESTROY));
    EXPECT_TRUE(Received(hwnd, WM_NCDESTROY));
    EXPECT_FALSE(plat::IsWindow(hwnd));
    EXPECT_FALSE(plat::PostWindowMessage(hwnd, WM_USER + 4, 0, 0));
    EXPECT_EQ(plat::SendWindowMessage(hwnd, WM_USER + 4, 0, 0), 0);
    // Gives the earlier queued post time to be dispatched, if it were still going to be.
    PumpFor(200);
    EXPECT_FALSE(Received(hwnd, WM_USER + 4)) << "the post before destruction is dropped";
}

// With the newest filter asked first, WM_USER + 49 gives 2 then 1. WM_USER + 50 gives only 2,
// because the newer filter consumes it. The thread message WM_USER + 51 gives 2 then 1, so the
// order is {2, 1, 2, 2, 1}.
TEST_F(WindowMessages, FiltersAskedNewestFirstAndQuitEndsTheLoop) {
    HWND hwnd = Make();
    std::vector<int> order;
    RecordingFilter older(order, 1, false);
    RecordingFilter newer(order, 2, true);
    plat::CMessageLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&newer);
    plat::PostWindowMessage(hwnd, WM_USER + 49, 0, 0);
    plat::PostWindowMessage(hwnd, WM_USER + 50, 0, 0);    // consumed by the newer filter
    plat::PostWindowMessage(nullptr, WM_USER + 51, 5, 6); // a thread message
    // Posted last, so the loop handles the three user messages before Run returns this code.
    plat::PostQuitMessage(17);
    EXPECT_EQ(loop.Run(), 17);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 2, 2, 1}));
    EXPECT_TRUE(Received(hwnd, WM_USER + 49));
    EXPECT_FALSE(Received(hwnd, WM_USER + 50));
    // The older filter never saw WM_USER + 50, so its second entry is the thread message, which
    // has a null handle and lParam 6.
    ASSERT_EQ(older.Seen.size(), 2u);
    EXPECT_EQ(older.Seen[1].hwnd, nullptr);
    EXPECT_EQ(older.Seen[1].message, WM_USER + 51u);
    EXPECT_EQ(older.Seen[1].lParam, 6);
    // Once the loop has ended, a worker's call does not wait for it.
    bool ran = true;
    // ran starts true, so a false can only come from RunOnUiThread refusing. The worker is joined
    // without pumping, so a call that waited would hang here.
    std::thread worker([&] { ran = plat::RunOnUiThread([] {}); });
    worker.join();
    EXPECT_FALSE(ran);
}

// The worker first blocks in RunOnUiThread until the running loop executes "carried". It then
// queues an idle task and quits with 3. Whether "idle" runs before the loop ends is left open, so
// only the first event is checked.
TEST_F(WindowMessages, QuitFromWorkerAndIdleTasks) {
    HWND hwnd = Make();
    plat::CMessageLoop loop;
    std::vector<std::string> events;
    std::thread worker;
    // The worker starts from inside the loop, which is then surely running.
    SetAnswer([&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_USER + 70) {
            return false;
        }
        // Assigned to the outer worker, which is joined after Run returns.
        worker = std::thread([&] {
            plat::RunOnUiThread([&] { events.push_back("carried"); });
            plat::PostToUiThreadWhenIdle([&] { events.push_back("idle"); });
            plat::PostQuitMessage(3);
        });
        return true;
    });
    plat::PostWindowMessage(hwnd, WM_USER + 70, 0, 0);
    EXPECT_EQ(loop.Run(), 3);
    worker.join();
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events.front(), "carried");
}

TEST_F(WindowMessages, HeldMessagesWaitForTheOuterLoopInOrder) {
    HWND hwnd = Make();
    {
        // While this guard is alive, messages posted through the layer are held back, even from a
        // nested raw loop.
        plat::CHoldPostedMessages hold;
        plat::PostWindowMessage(hwnd, WM_USER + 60, 1, 0);
        plat::PostWindowMessage(hwnd, WM_USER + 60, 2, 0);
        // A nested loop of another kind, as a menu or a message box runs.
        MSG msg;
        // About 100 ms of plain Win32 peeking and dispatching, which bypasses the layer's own
        // loop.
        for (int i = 0; i < 20; ++i) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(5);
        }
        EXPECT_FALSE(Received(hwnd, WM_USER + 60)) << "held while the command runs";
        EXPECT_TRUE(plat::ArePostedMessagesHeld());
    }
    // Destroying the guard releases the held messages. The third post is made after the release,
    // yet all three must arrive in the order 1, 2, 3.
    EXPECT_FALSE(plat::ArePostedMessagesHeld());
    plat::PostWindowMessage(hwnd, WM_USER + 60, 3, 0);
    ASSERT_TRUE(PumpUntil([&] { return CountReceived(hwnd, WM_USER + 60) == 3; }));
    std::vector<WPARAM> order;
    for (const Seen& seen : Log()) {
        if (seen.Message == WM_USER + 60) {
            order.push_back(seen.WParam);
        }
    }
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));
}
