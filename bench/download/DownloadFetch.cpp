// One download with the download service, as a program of its own: what a
// whole curl process is compared with. It holds the service and nothing of
// the benchmark's server, whose library alone would cost a few milliseconds
// of loading and start-up that no user of the service pays.
//
//   download_fetch URL FILE    exit status 0 on success
#include "net/HTTPDownloader.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

struct FetchState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    int32_t Result = DL_OK;
};

void OnFetchEvent(void* context, int32_t, int32_t event, int32_t result, intptr_t) {
    if (event != DL_FINISHED) {
        return;
    }
    auto* state = static_cast<FetchState*>(context);
    std::lock_guard<std::mutex> guard(state->Lock);
    state->Done = true;
    state->Result = result;
    state->Changed.notify_all();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_fetch URL FILE\n");
        return 2;
    }
    const std::string url = argv[1];
    const std::string file = argv[2];
    FetchState state;
    CHTTPDownloader downloader;
    if (!downloader.Start()) {
        return 2;
    }
    DownloadTask task;
    task.Url = std::wstring(url.begin(), url.end());
    task.FilePath = std::wstring(file.begin(), file.end());
    task.Callback = &OnFetchEvent;
    task.Context = &state;
    downloader.AddTask(task);
    std::unique_lock<std::mutex> guard(state.Lock);
    state.Changed.wait(guard, [&] { return state.Done; });
    guard.unlock();
    downloader.StopAll();
    if (state.Result != DL_OK) {
        std::fprintf(stderr, "download failed: %d\n", state.Result);
    }
    return state.Result == DL_OK ? 0 : 1;
}
