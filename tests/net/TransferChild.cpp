// Runs one download the way a worker does and nothing else, so a test can
// kill a process in the middle of a transfer, or watch a transfer made by
// another build of the downloader (the Windows one, under Wine):
//   net_transfer_child URL DESTINATION [--retries N] [--connect-ms N]
//                      [--idle-ms N] [--stop-after-ms N] [--post BODY]
// Each notification is printed as it comes: "event CODE RESULT VALUE", the
// finish with the destination then as VALUE; at the end "took MS".
#include "net/DownloadWorker.h"
#include "platform/TextCodec.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

void Print(void*, int32_t, int32_t event, int32_t result, intptr_t value) {
    if (event == DL_FINISHED) {
        const auto* task = reinterpret_cast<const DownloadTask*>(value);
        std::printf("event %d %d %s\n", event, result, plat::WideToUtf8(task->FilePath).c_str());
    } else {
        std::printf("event %d %d %lld\n", event, result, static_cast<long long>(value));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    DownloadTask task;
    task.Url = plat::Utf8ToWide(argv[1]);
    task.FilePath = plat::Utf8ToWide(argv[2]);
    TransferOptions options;
    long stopAfter = -1;
    std::string body;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--retries") {
            task.RetryCount = std::atoi(value);
        } else if (name == "--connect-ms") {
            options.ConnectLimit = std::chrono::milliseconds(std::atol(value));
        } else if (name == "--idle-ms") {
            options.IdleLimit = std::chrono::milliseconds(std::atol(value));
        } else if (name == "--stop-after-ms") {
            stopAfter = std::atol(value);
        } else if (name == "--post") {
            body = value;
        } else {
            return 2;
        }
    }
    if (!body.empty()) {
        task.PostData = body.data();
        task.PostLength = static_cast<int32_t>(body.size());
    }
    task.Callback = &Print;
    CDownloadWorker worker(nullptr, options);
    worker.Holder.StopFlag = 0;
    std::thread stopper;
    if (stopAfter >= 0) {
        stopper = std::thread([&worker, stopAfter] {
            std::this_thread::sleep_for(std::chrono::milliseconds(stopAfter));
            worker.Holder.StopFlag = 1;
        });
    }
    const auto began = std::chrono::steady_clock::now();
    worker.ProcessTask(DownloadTask::MakeQueuedCopy(task));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    std::printf("took %lld\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
    if (stopper.joinable()) {
        stopper.join();
    }
    return 0;
}
