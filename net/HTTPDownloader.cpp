#include "net/HTTPDownloader.h"

#include <new>

CHTTPDownloader::~CHTTPDownloader() {
    StopAll();
}

bool CHTTPDownloader::Start() {
    std::lock_guard<std::mutex> starting(StartLock);
    {
        std::lock_guard<std::mutex> guard(PendingLock);
        if (Started) {
            return true;
        }
    }
    for (int32_t i = 0; i < WorkerCount; ++i) {
        std::shared_ptr<CDownloadWorker> worker;
        try {
            worker = std::make_shared<CDownloadWorker>(this, Options);
        } catch (const std::bad_alloc&) {
            continue;
        }
        worker->Holder.ThreadProc = &CDownloadWorker::ThreadProc;
        worker->Holder.ThreadArg = worker.get();
        worker->Holder.StopFlag = 0;
        if (!worker->Holder.Begin(worker)) {
            worker->Stop();
            continue;
        }
        try {
            std::lock_guard<std::mutex> guard(PendingLock);
            Workers.push_back(worker);
        } catch (const std::bad_alloc&) {
            worker->Stop();
        }
    }
    std::lock_guard<std::mutex> guard(PendingLock);
    Started = !Workers.empty();
    return Started;
}

bool CHTTPDownloader::AddTask(const DownloadTask& task) {
    std::unique_ptr<DownloadTask> copy = DownloadTask::MakeQueuedCopy(task);
    if (!copy) {
        return false;
    }
    try {
        // A worker's own callback may queue a task while Start is still adding
        // workers, so the list is read under the same lock that changes it.
        std::lock_guard<std::mutex> guard(PendingLock);
        Pending.push_back(std::move(copy));
        for (const std::shared_ptr<CDownloadWorker>& worker : Workers) {
            worker->WakeEvent.Set();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::unique_ptr<DownloadTask> CHTTPDownloader::PopTask() {
    std::lock_guard<std::mutex> guard(PendingLock);
    if (Pending.empty()) {
        return nullptr;
    }
    std::unique_ptr<DownloadTask> task = std::move(Pending.front());
    Pending.pop_front();
    return task;
}

bool CHTTPDownloader::StopAll() {
    std::vector<std::shared_ptr<CDownloadWorker>> stopping;
    {
        std::lock_guard<std::mutex> starting(StartLock);
        std::lock_guard<std::mutex> guard(PendingLock);
        stopping.swap(Workers);
        Started = false;
    }
    // Every worker hears the request before the first wait, so busy workers
    // wind down side by side rather than one after the other.
    for (const std::shared_ptr<CDownloadWorker>& worker : stopping) {
        worker->RequestStop();
    }
    bool allEnded = true;
    for (const std::shared_ptr<CDownloadWorker>& worker : stopping) {
        allEnded = worker->Stop() && allEnded;
    }
    return allEnded;
}
