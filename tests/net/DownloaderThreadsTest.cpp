// The download service's worker threads: start, order, retries and stopping.
#include "DownloadTestSupport.h"
#include "TestHttpServer.h"
#include "net/HTTPDownloader.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts this process's threads from the Linux /proc/self/status file. For a line such as
// "Threads:\t5", substr(8) drops the eight characters of "Threads:" and stoi skips the tab, giving
// 5. It returns -1 when no such line is read, for example where /proc is absent.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// Builds a task whose callback reports into the given recorder; the tag is what separates tasks in
// the recorded events, and it is 0 when not given.
DownloadTask TaskFor(const std::wstring& url, const std::wstring& filePath,
                     DownloadRecorder& recorder, int32_t tag = 0) {
    DownloadTask task;
    task.Url = url;
    task.FilePath = filePath;
    task.Callback = &DownloadRecorder::Callback;
    task.Context = &recorder;
    task.Tag = tag;
    return task;
}

class DownloaderThreads : public ::testing::Test {
protected:
    // Clears the proxy variables in both letter cases, so no proxy from the environment sits
    // between the downloader and the local test server.
    void SetUp() override {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
    }
    CScratchFolder Folder;
    DownloadRecorder Recorder;
};

// The test expects the first Start to create the default two workers and a second Start on a
// started service to return true and add nothing. So two calls still mean two workers and exactly
// two new OS threads.
TEST_F(DownloaderThreads, StartTwiceRunsTwoThreads) {
    // A sanitizer's runtime starts a helper thread with the first thread of
    // the process; let that happen before counting.
    std::thread([] {}).join();
    // The count is taken after the throwaway thread, so only the downloader's threads make up the
    // difference checked below.
    const int before = ThreadCount();
    CHTTPDownloader downloader;
    EXPECT_FALSE(downloader.Started);
    EXPECT_TRUE(downloader.Start());
    EXPECT_TRUE(downloader.Start());
    EXPECT_TRUE(downloader.Started);
    EXPECT_EQ(downloader.Workers.size(), 2u);
    EXPECT_EQ(ThreadCount() - before, 2);
    downloader.StopAll();
    EXPECT_FALSE(downloader.Started);
    // A joined thread can stay listed by the kernel for a moment after the
    // join returns.
    const auto deadline = Clock::now() + 2s;
    // Polls every 10 ms for up to 2 s, so a slow kernel listing fails only if the threads are
    // really still there.
    while (ThreadCount() != before && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(ThreadCount(), before);
}

// Workers with nothing to do sleep on an event; StopAll is expected to wake them rather than wait
// for their sleep to run out, so the whole stop must take under 1 s.
TEST_F(DownloaderThreads, StopAllOnIdleWorkersDoesNotWaitOutTheIdleWait) {
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    std::this_thread::sleep_for(200ms); // both are asleep on their events now
    const auto began = Clock::now();
    downloader.StopAll();
    EXPECT_LT(Clock::now() - began, 1s);
    // A stopped service starts afresh.
    EXPECT_TRUE(downloader.Start());
    EXPECT_EQ(downloader.Workers.size(), 2u);
}

TEST_F(DownloaderThreads, TasksAddedBeforeStartRunAfterIt) {
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "early"));
    });
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.AddTask(TaskFor(server.Url("/a"), Folder.Wide("a"), Recorder, 1)));
    ASSERT_TRUE(downloader.AddTask(TaskFor(server.Url("/b"), Folder.Wide("b"), Recorder, 2)));
    // The pause gives a worker time to act; an empty recorder shows that queued tasks wait for
    // Start instead of running on their own.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Recorder.All().empty());
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 2, 5s));
    for (const auto& finished : Recorder.Of(DL_FINISHED)) {
        EXPECT_EQ(finished.Result, DL_OK);
    }
    EXPECT_EQ(ReadFile(Folder.Path + "/a"), "early");
    EXPECT_EQ(ReadFile(Folder.Path + "/b"), "early");
    downloader.StopAll();
}

// Body::Run polls StopFlag every 5 ms and then works 100 ms more before setting Ended. Ended can
// be true right after the scope closes only if the holder's destruction both raised the flag and
// joined the thread.
TEST_F(DownloaderThreads, ThreadHolderDestructionStopsAndWaitsForItsThread) {
    struct Body {
        static unsigned Run(void* arg) {
            auto* self = static_cast<Body*>(arg);
            while (self->Holder->StopFlag == 0) {
                std::this_thread::sleep_for(5ms);
            }
            std::this_thread::sleep_for(100ms);
            self->Ended = true;
            return 0;
        }
        CThreadHolder* Holder = nullptr;
        std::atomic<bool> Ended{false};
    } body;
    // With a null argument the start routine is expected to return 0 without running anything.
    EXPECT_EQ(CThreadHolder::ThreadStartRoutine(nullptr), 0u);
    {
        auto holder = std::make_shared<CThreadHolder>();
        body.Holder = holder.get();
        holder->ThreadProc = &Body::Run;
        holder->ThreadArg = &body;
        // The flag is cleared before Begin so the loop in Run keeps going until destruction raises
        // it.
        holder->StopFlag = 0;
        ASSERT_TRUE(holder->Begin(nullptr));
        std::this_thread::sleep_for(50ms);
        // Checked 50 ms in, the thread is still polling, so the later true value must come from
        // the destruction.
        EXPECT_FALSE(body.Ended);
    }
    EXPECT_TRUE(body.Ended);
}

// Only the first task's successful finish, with tag 1, queues the second. The second task shares
// this callback, but its tag 2 stops it from queuing again. Start is called from inside a worker's
// callback on a service that is already running, and both tasks still reach the recorder, so
// waiting for two finishes covers the whole chain.
TEST_F(DownloaderThreads, ACallbackMayQueueTheNextTask) {
    // The update queues its installer from inside the descriptor's finish.
    struct Chain {
        static void Callback(void* context, int32_t tag, int32_t event, int32_t result,
                             intptr_t value) {
            auto* self = static_cast<Chain*>(context);
            if (event == DL_FINISHED && tag == 1 && result == DL_OK) {
                self->Downloader->Start();
                self->Queued = self->Downloader->AddTask(*self->Second);
            }
            DownloadRecorder::Callback(self->Recorder, tag, event, result, value);
        }
        CHTTPDownloader* Downloader;
        DownloadRecorder* Recorder;
        const DownloadTask* Second;
        std::atomic<bool> Queued{false};
    };
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "chained"));
    });
    CHTTPDownloader downloader;
    DownloadTask second = TaskFor(server.Url("/second"), Folder.Wide("second"), Recorder, 2);
    Chain chain{&downloader, &Recorder, &second};
    second.Callback = &Chain::Callback;
    second.Context = &chain;
    DownloadTask first = TaskFor(server.Url("/first"), Folder.Wide("first"), Recorder, 1);
    first.Callback = &Chain::Callback;
    first.Context = &chain;
    ASSERT_TRUE(downloader.Start());
    downloader.AddTask(first);
    ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 2, 5s));
    EXPECT_TRUE(chain.Queued);
    EXPECT_EQ(ReadFile(Folder.Path + "/second"), "chained");
    downloader.StopAll();
}

// Holds every response until the test lets it go, so tasks stay in transfer.
class HeldServer {
public:
    // Each request handler blocks until Let opens the gate, so the tasks stay in transfer for as
    // long as the test needs.
    CTestHttpServer Server{[this](int fd, const CTestHttpServer::Request&) {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [this] { return Open; });
        guard.unlock();
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "done"));
    }};
    void Let() {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Open = true;
        }
        Changed.notify_all();
    }
    // Opening the gate here lets any handler still waiting finish its reply.
    ~HeldServer() { Let(); }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
};

TEST_F(DownloaderThreads, QueuedTasksBeginInTheOrderTheyWereAdded) {
    {
        // One worker shows the queue order without two threads racing to report it.
        HeldServer held;
        CHTTPDownloader downloader;
        // With one worker the tasks run strictly one after another, so their start events come in
        // queue order.
        downloader.WorkerCount = 1;
        ASSERT_TRUE(downloader.Start());
        for (int32_t tag = 1; tag <= 3; ++tag) {
            downloader.AddTask(TaskFor(held.Server.Url("/t"), L"", Recorder, tag));
        }
        held.Let();
        ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 3, 5s));
        std::vector<int32_t> started;
        for (const auto& event : Recorder.Of(DL_STARTED)) {
            started.push_back(event.Tag);
        }
        EXPECT_EQ(started, (std::vector<int32_t>{1, 2, 3}));
        downloader.StopAll();
    }
    {
        // With two workers the first two run side by side; the third waits for a free one.
        DownloadRecorder recorder;
        HeldServer held;
        CHTTPDownloader downloader;
        ASSERT_TRUE(downloader.Start());
        for (int32_t tag = 1; tag <= 3; ++tag) {
            downloader.AddTask(TaskFor(held.Server.Url("/t"), L"", recorder, tag));
        }
        // After two requests arrive, the extra 200 ms gives the third task time to show up if a
        // worker were wrongly free. Still seeing two requests and two starts proves it is waiting.
        ASSERT_TRUE(held.Server.WaitForRequests(2, 5s));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(held.Server.Requests().size(), 2u);
        EXPECT_EQ(recorder.Of(DL_STARTED).size(), 2u);
        held.Let();
        ASSERT_TRUE(recorder.WaitFor(DL_FINISHED, 3, 5s));
        const auto events = recorder.All();
        std::vector<int32_t> startedTags;
        size_t firstFinished = events.size();
        size_t thirdStarted = events.size();
        // Records the position of the first finish event and of tag 3's start event in one pass.
        // The third task must start after some task has finished and must be the third to start.
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].Code == DL_FINISHED && firstFinished == events.size()) {
                firstFinished = i;
            }
            if (events[i].Code == DL_STARTED) {
                startedTags.push_back(events[i].Tag);
                if (events[i].Tag == 3) {
                    thirdStarted = i;
                }
            }
        }
        EXPECT_GT(thirdStarted, firstFinished);
        ASSERT_EQ(startedTags.size(), 3u);
        EXPECT_EQ(startedTags[2], 3);
        downloader.StopAll();
    }
}

// The server always answers 503, so with RetryCount 2 there are 1 + 2 = 3 attempts, and the task
// ends with a status error. Each gap between request arrivals must fall between 950 ms and 1600
// ms.
TEST_F(DownloaderThreads, RetriesRunEachAttemptAboutASecondApart) {
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(503, "busy"));
    });
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    DownloadTask task = TaskFor(server.Url("/x"), Folder.Wide("x"), Recorder);
    task.RetryCount = 2;
    downloader.AddTask(task);
    ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 1, 10s));
    EXPECT_EQ(Recorder.Of(DL_FINISHED)[0].Result, DL_ERR_STATUS);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 1; i < requests.size(); ++i) {
        const auto gap = requests[i].Arrived - requests[i - 1].Arrived;
        EXPECT_GE(gap, 950ms);
        EXPECT_LT(gap, 1600ms);
    }
    downloader.StopAll();
}

TEST_F(DownloaderThreads, StopDuringTheRetryPauseEndsItWithoutFinishing) {
    // Each attempt names and partly writes its file before failing.
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        // The head announces 100 body bytes but only the 7 bytes of "partial" follow, so each
        // attempt fails partway through the body.
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    });
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    // With AppendUrlName the destination is the folder, and the final file name is expected to
    // come from the URL's last part, app.ini.
    DownloadTask task = TaskFor(server.Url("/app.ini"), Folder.Wide(), Recorder);
    task.AppendUrlName = true;
    task.RetryCount = 5;
    downloader.AddTask(task);
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    // Retries come about a second apart, so 300 ms after the first request the task is sitting in
    // the pause between attempts.
    std::this_thread::sleep_for(300ms); // well inside the pause now
    // The failed attempt left nothing, under the final name or another.
    ASSERT_TRUE(Folder.Names().empty());

    const auto began = Clock::now();
    // A stop during the pause must end it within 300 ms: no finish event, no second attempt, no
    // file left, and the folder itself kept.
    downloader.StopAll();
    EXPECT_LT(Clock::now() - began, 300ms);
    EXPECT_TRUE(Recorder.Of(DL_FINISHED).empty());
    EXPECT_EQ(Recorder.Of(DL_STARTED).size(), 1u);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(Exists(Folder.Path + "/app.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder.Path));
}

TEST_F(DownloaderThreads, StopAllEndsTwoStalledTransfersPromptly) {
    // One server never answers; the other stops in the middle of the body.
    CTestHttpServer silent([&](int, const CTestHttpServer::Request&) { silent.WaitForRelease(); });
    CTestHttpServer stalling([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" +
                                         std::string(20000, 's'));
        stalling.WaitForRelease();
    });
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    downloader.AddTask(TaskFor(silent.Url("/head"), Folder.Wide("head"), Recorder, 1));
    downloader.AddTask(TaskFor(stalling.Url("/body"), Folder.Wide("body"), Recorder, 2));
    ASSERT_TRUE(silent.WaitForRequests(1, 5s));
    // One progress event shows the stalling body has started arriving before the folder is
    // checked.
    ASSERT_TRUE(Recorder.WaitFor(DL_PROGRESS, 1, 5s));
    std::this_thread::sleep_for(300ms);
    // The body in flight lives under a temporary name beside its destination.
    ASSERT_FALSE(Exists(Folder.Path + "/body"));
    ASSERT_EQ(Folder.Names().size(), 1u);
    // The only name present must begin with ".body.", the destination name with a dot before and
    // after.
    EXPECT_EQ(Folder.Names()[0].rfind(".body.", 0), 0u);

    const auto began = Clock::now();
    downloader.StopAll();
    EXPECT_LT(Clock::now() - began, 1s);
    EXPECT_TRUE(Recorder.Of(DL_FINISHED).empty());
    EXPECT_TRUE(Folder.Names().empty());
    // Released only after the stop, so the server handlers can end before the servers are
    // destroyed at scope exit.
    silent.Release();
    stalling.Release();
}

// Twenty rounds raise the chance that the two calls really overlap.
TEST_F(DownloaderThreads, StartFromTwoThreadsAtOnceStartsOneSetOfWorkers) {
    // The owner's thread and a worker's callback may both find the service
    // unstarted; only one of them may start it.
    for (int round = 0; round < 20; ++round) {
        CHTTPDownloader downloader;
        std::atomic<int> ready{0};
        // Each thread counts itself in and spins until both have arrived, so the two Start calls
        // begin as close together as possible.
        auto start = [&] {
            ready++;
            while (ready < 2) {
            }
            downloader.Start();
        };
        std::thread first(start);
        std::thread second(start);
        first.join();
        second.join();
        // One set means the default two workers; two overlapping starts must not produce four.
        ASSERT_EQ(downloader.Workers.size(), 2u) << "round " << round;
        downloader.StopAll();
    }
}

TEST_F(DownloaderThreads, TwoTasksWithOneDestinationNeverMixTheirBytes) {
    // Both bodies arrive side by side in small pieces.
    constexpr size_t LENGTH = 40000;
    // The fill byte comes from the request line, 'a' for path /a and 'b' otherwise. Ten pieces of
    // 4000 bytes go out 20 ms apart, so the two bodies take about 200 ms each and overlap.
    CTestHttpServer server([](int fd, const CTestHttpServer::Request& request) {
        const char fill = request.Head.rfind("GET /a ", 0) == 0 ? 'a' : 'b';
        CTestHttpServer::SendAll(
            fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(LENGTH) + "\r\n\r\n");
        for (size_t sent = 0; sent < LENGTH; sent += 4000) {
            std::this_thread::sleep_for(20ms);
            CTestHttpServer::SendAll(fd, std::string(4000, fill));
        }
    });
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    downloader.AddTask(TaskFor(server.Url("/a"), Folder.Wide("same"), Recorder, 1));
    downloader.AddTask(TaskFor(server.Url("/b"), Folder.Wide("same"), Recorder, 2));
    ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 2, 10s));
    for (const auto& finished : Recorder.Of(DL_FINISHED)) {
        EXPECT_EQ(finished.Result, DL_OK);
    }
    const std::string stored = ReadFile(Folder.Path + "/same");
    // The stored file must be all of one body. The message counts each letter so a mixed file
    // shows how it was mixed.
    EXPECT_TRUE(stored == std::string(LENGTH, 'a') || stored == std::string(LENGTH, 'b'))
        << "a: " << std::count(stored.begin(), stored.end(), 'a')
        << ", b: " << std::count(stored.begin(), stored.end(), 'b');
    // Only the destination must remain, with no temporary file from either task.
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"same"});
    downloader.StopAll();
}

// A callback that never returns in time (a modal question, say) must not keep
// shutdown waiting beyond the limit, nor touch anything freed once it returns.
struct BlockingCallback {
    // Finish events are only noted, and every event except the start returns at once. On the start
    // event it signals Entered and then blocks under Lock until Released is set.
    static void Callback(void* context, int32_t, int32_t event, int32_t, intptr_t) {
        auto* self = static_cast<BlockingCallback*>(context);
        std::unique_lock<std::mutex> guard(self->Lock);
        if (event == DL_FINISHED) {
            self->Finished = true;
        }
        if (event != DL_STARTED) {
            return;
        }
        self->Entered = true;
        self->Changed.notify_all();
        self->Changed.wait(guard, [self] { return self->Released; });
    }
    std::mutex Lock;
    std::condition_variable Changed;
    bool Entered = false;
    bool Released = false;
    bool Finished = false;
};

TEST_F(DownloaderThreads, WorkerStuckBeyondTheStopWaitIsLeftToEndOnItsOwn) {
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "late"));
    });
    BlockingCallback blocking;
    auto downloader = std::make_unique<CHTTPDownloader>();
    ASSERT_TRUE(downloader->Start());
    DownloadTask task = TaskFor(server.Url("/late"), Folder.Wide("late"), Recorder);
    task.Callback = &BlockingCallback::Callback;
    task.Context = &blocking;
    // The callback blocks at the start event, which, going by the empty request list checked at
    // the end, comes before any request is sent.
    downloader->AddTask(task);
    {
        std::unique_lock<std::mutex> guard(blocking.Lock);
        ASSERT_TRUE(blocking.Changed.wait_for(guard, 5s, [&] { return blocking.Entered; }));
    }
    // Weak references are taken before the downloader is destroyed. They expire only when the last
    // owner of each worker lets go, so they show whether a worker freed its own state.
    std::vector<std::weak_ptr<CDownloadWorker>> workers(downloader->Workers.begin(),
                                                        downloader->Workers.end());

    const auto began = Clock::now();
    downloader->StopAll();
    const auto waited = Clock::now() - began;
    // StopAll is expected to wait for the stuck worker up to its limit, between 4.5 s and 7 s
    // here, and then return without it.
    EXPECT_GE(waited, 4500ms);
    EXPECT_LT(waited, 7s);
    // The downloader is destroyed while its worker is still blocked inside the callback.
    downloader.reset();

    {
        std::lock_guard<std::mutex> guard(blocking.Lock);
        blocking.Released = true;
    }
    blocking.Changed.notify_all();
    // The worker ends by itself and frees its own state.
    const auto deadline = Clock::now() + 5s;
    // Polls every 10 ms for up to 5 s until all workers have expired.
    while (Clock::now() < deadline &&
           std::any_of(workers.begin(), workers.end(), [](auto& w) { return !w.expired(); })) {
        std::this_thread::sleep_for(10ms);
    }
    for (const auto& worker : workers) {
        EXPECT_TRUE(worker.expired());
    }
    std::lock_guard<std::mutex> guard(blocking.Lock);
    // After the stop the released worker must neither finish the task nor send its request.
    EXPECT_FALSE(blocking.Finished);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
