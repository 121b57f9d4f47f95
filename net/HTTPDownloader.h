// The download service: a first-in-first-out queue of tasks served by a few
// worker threads, started on first use.
#pragma once

#include "net/DownloadTask.h"
#include "net/DownloadWorker.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CHTTPDownloader {
public:
    CHTTPDownloader() = default;
    CHTTPDownloader(const CHTTPDownloader&) = delete;
    CHTTPDownloader& operator=(const CHTTPDownloader&) = delete;
    // Owners call StopAll first; this stops any workers left as a safety net.
    ~CHTTPDownloader();

    // True when workers run afterwards. Does nothing on a started service.
    bool Start();
    // Queues a copy of the caller's task. False only when memory ran out.
    bool AddTask(const DownloadTask& task);
    // The oldest pending task, or null; the caller owns it.
    std::unique_ptr<DownloadTask> PopTask();
    // Stops and releases every worker; pending tasks stay queued. False when
    // a worker was still busy after the stop wait and was left to end on its
    // own (inside a callback, say).
    bool StopAll();

    std::deque<std::unique_ptr<DownloadTask>> Pending;
    // Guards Pending and Workers, and is never held while a task runs or a
    // callback is made.
    std::mutex PendingLock;
    std::atomic<bool> Started{false};
    int32_t WorkerCount = 2;
    // Handed to every worker that Start creates.
    TransferOptions Options;
    // Shared with each worker's thread, which keeps its worker alive until it ends.
    std::vector<std::shared_ptr<CDownloadWorker>> Workers;

private:
    // Makes Start and StopAll whole steps: a Start from a worker's callback
    // and one from the owner's thread cannot both find the service unstarted.
    std::mutex StartLock;
};
