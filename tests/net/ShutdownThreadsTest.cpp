// The application ending while a download worker is still inside one of its
// callbacks, past the stop wait.
#include "app/GlobalModule.h"
#include "net/HTTPDownloader.h"
#include "support/TestHome.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

int ReportFd = -1;
std::atomic<bool> Entered{false};

// Stands for a callback that waits on something slow (a modal question, a
// process start) and then goes on with the application's objects.
void SlowCallback(void*, int32_t, int32_t event, int32_t, intptr_t) {
    if (event != DL_STARTED) {
        return;
    }
    Entered = true;
    (void)::write(ReportFd, "S", 1);
    std::this_thread::sleep_for(7s);
    (void)::write(ReportFd, "R", 1);
    GlobalModule().Downloader->Start();
}

TEST(ApplicationShutdown, AWorkerLeftInACallbackNeverReturnsIntoTheDestroyedApplication) {
    TestHomeFolder();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Forked before this process starts any thread of its own.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ReportFd = report[1];
        {
            CGlobalModule module(L"http://127.0.0.1:1/client");
            module.Downloader->Start();
            DownloadTask task;
            task.Url = L"http://127.0.0.1:1/app.ini";
            task.Callback = &SlowCallback;
            module.Downloader->AddTask(task);
            while (!Entered) {
                std::this_thread::sleep_for(10ms);
            }
        }
        // Only reached when the destructor came back with the worker still
        // inside its callback.
        ::_exit(3);
    }
    ASSERT_GT(child, 0);
    ::close(report[1]);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the application did not end";
    }
    std::string reported;
    char c;
    while (::read(report[0], &c, 1) == 1) {
        reported += c;
    }
    ::close(report[0]);
    EXPECT_EQ(reported, "S");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
