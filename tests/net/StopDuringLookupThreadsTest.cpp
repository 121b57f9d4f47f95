// Stopping the download service while an address is still being looked up.
// This program replaces getaddrinfo for one made-up host with a lookup that
// takes as long as the test wants, standing in for a slow name server.
#include "DownloadTestSupport.h"
#include "net/HTTPDownloader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netdb.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char SLOW_HOST[] = "slow-lookup.invalid";

struct SlowLookups {
    std::mutex Lock;
    std::condition_variable Changed;
    int Running = 0;
    int Started = 0;
    bool Released = false;
};

SlowLookups& Lookups() {
    static SlowLookups lookups;
    return lookups;
}

} // namespace

// Interposes the C library's function for every caller in this process,
// the HTTP library's resolver thread included.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node == nullptr || std::strcmp(node, SLOW_HOST) != 0) {
        return real(node, service, hints, result);
    }
    SlowLookups& lookups = Lookups();
    std::unique_lock<std::mutex> guard(lookups.Lock);
    lookups.Running++;
    lookups.Started++;
    lookups.Changed.notify_all();
    // Long enough that a stop waiting for the lookup would miss its limit.
    lookups.Changed.wait_for(guard, 8s, [&] { return lookups.Released; });
    lookups.Running--;
    lookups.Changed.notify_all();
    return EAI_NONAME;
}

namespace {

TEST(StopDuringLookup, EndsAsPromptlyAsAnyOtherStop) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    DownloadRecorder recorder;
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Start());
    DownloadTask task;
    task.Url = L"http://" + std::wstring(SLOW_HOST, SLOW_HOST + sizeof SLOW_HOST - 1) + L"/app.ini";
    task.Callback = &DownloadRecorder::Callback;
    task.Context = &recorder;
    downloader.AddTask(task);
    SlowLookups& lookups = Lookups();
    {
        std::unique_lock<std::mutex> guard(lookups.Lock);
        ASSERT_TRUE(lookups.Changed.wait_for(guard, 5s, [&] { return lookups.Started > 0; }));
    }

    const auto began = Clock::now();
    EXPECT_TRUE(downloader.StopAll());
    EXPECT_LT(Clock::now() - began, 1s);
    EXPECT_TRUE(recorder.Of(DL_FINISHED).empty());

    // Let the abandoned lookup end before the process does.
    std::unique_lock<std::mutex> guard(lookups.Lock);
    lookups.Released = true;
    lookups.Changed.notify_all();
    EXPECT_TRUE(lookups.Changed.wait_for(guard, 5s, [&] { return lookups.Running == 0; }));
}

} // namespace
