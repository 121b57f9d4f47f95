#include "net/DownloadWorker.h"

#include "net/HTTPDownloader.h"
#include "net/HttpSession.h"
#include "net/PartFile.h"
#include "net/UrlParts.h"
#include "platform/TextCodec.h"
#include "state/DataPaths.h"
#include "state/TextUtil.h"

#include <algorithm>
#include <limits>
#include <new>
#include <thread>

namespace {

std::wstring LastUrlSegment(const std::wstring& url) {
    const size_t slash = url.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : url.substr(slash + 1);
}

} // namespace

unsigned CDownloadWorker::ThreadProc(void* worker) {
    static_cast<CDownloadWorker*>(worker)->Run();
    return 0;
}

void CDownloadWorker::Run() {
    while (!StopRequested()) {
        std::unique_ptr<DownloadTask> task = TakeTask();
        if (task) {
            ProcessTask(std::move(task));
            continue;
        }
        WakeEvent.Wait(DL_IDLE_WAIT);
    }
}

std::unique_ptr<DownloadTask> CDownloadWorker::TakeTask() {
    std::lock_guard<std::mutex> guard(OwnerLock);
    if (Owner == nullptr || StopRequested()) {
        return nullptr;
    }
    return Owner->PopTask();
}

void CDownloadWorker::RequestStop() {
    Holder.StopFlag = 1;
    {
        std::lock_guard<std::mutex> guard(OwnerLock);
        Owner = nullptr;
    }
    WakeEvent.Set();
}

bool CDownloadWorker::Stop() {
    RequestStop();
    return Holder.EndWithin(DL_STOP_WAIT);
}

void CDownloadWorker::Notify(const DownloadTask& task, int32_t event, int32_t result,
                             intptr_t value) {
    if (task.Callback != nullptr && !StopRequested()) {
        task.Callback(task.Context, task.Tag, event, result, value);
    }
}

void CDownloadWorker::ProcessTask(std::unique_ptr<DownloadTask> task) {
    if (!task) {
        return;
    }
    Notify(*task, DL_STARTED, 0, 0);
    // A negative count would skip every attempt and report an untried task as done.
    const int32_t retries = std::max<int32_t>(task->RetryCount, 0);
    int32_t result = DL_OK;
    if (!StopRequested()) {
        for (int32_t attempt = 0; attempt <= retries;) {
            result = Transfer(*task);
            if (result == DL_OK) {
                break;
            }
            ++attempt;
            if (StopRequested()) {
                break;
            }
            if (attempt <= retries) {
                for (int step = 0; step < DL_RETRY_PAUSE_STEPS && !StopRequested(); ++step) {
                    std::this_thread::sleep_for(DL_RETRY_PAUSE_STEP);
                }
            }
            if (StopRequested()) {
                break;
            }
        }
    }
    if (!StopRequested()) {
        Notify(*task, DL_FINISHED, result, reinterpret_cast<intptr_t>(task.get()));
        if (result == DL_OK) {
            return;
        }
    }
    // A task that failed before naming its destination still holds the
    // folder, which must survive: only a file is deleted.
    if (!task->FilePath.empty() && task->DeleteOnFailure) {
        plat::DeleteOutput(plat::WideToUtf8(task->FilePath));
    }
}

int32_t CDownloadWorker::Transfer(DownloadTask& task) {
    UrlParts target;
    if (!UrlParts::Split(task.Url, target)) {
        // Nothing can be asked of a server without an address.
        return DL_ERR_REQUEST;
    }
    std::unique_ptr<IHttpSession> session = CreateHttpSession(Holder.StopFlag);
    if (!session) {
        return DL_ERR_CONNECT;
    }
    if (StopRequested()) {
        return DL_CANCELLED;
    }

    HttpRequest request;
    request.Target = std::move(target);
    request.UserAgent = DL_USER_AGENT;
    request.Options = Options;
    if (task.HasBody()) {
        request.Verb = "POST";
        request.Headers.emplace_back(DL_POST_CONTENT_TYPE);
        request.Body = task.PostData;
        request.BodyLength = static_cast<size_t>(task.PostLength);
    } else {
        request.Verb = "GET";
    }
    switch (session->Send(request)) {
    case HttpStep::Ok:
        break;
    case HttpStep::Cancelled:
        return DL_CANCELLED;
    case HttpStep::ConnectFailed:
        return DL_ERR_CONNECT;
    case HttpStep::ReadFailed:
        // Connected and asked, but the answer never came.
        return DL_ERR_READ;
    default:
        return DL_ERR_REQUEST;
    }
    if (StopRequested()) {
        return DL_CANCELLED;
    }

    uint32_t status = 0;
    if (!session->QueryStatus(status) || !IsCompleteAnswer(status)) {
        return DL_ERR_STATUS;
    }
    if (task.FilePath.empty()) {
        return DL_OK;
    }
    NameDestination(task);

    uint64_t length = 0;
    if (!session->QueryContentLength(length)) {
        return DL_ERR_STATUS;
    }
    if (StopRequested()) {
        return DL_CANCELLED;
    }

    CPartFile part;
    if (!part.Create(plat::WideToUtf8(task.FilePath))) {
        return DL_ERR_CREATE_FILE;
    }
    const int32_t result = CopyBody(*session, task, part.File(), length);
    return result == DL_OK ? part.Commit() : result;
}

bool CDownloadWorker::IsCompleteAnswer(uint32_t status) {
    switch (status) {
    case 206:
    case 301:
    case 302:
    case 303:
    case 304:
    case 307:
    case 308:
        return false;
    default:
        return status < 400;
    }
}

void CDownloadWorker::NameDestination(DownloadTask& task) {
    if (task.DestinationNamed) {
        return;
    }
    if (task.AppendUrlName) {
        task.FilePath = AddTrailingBackslash(task.FilePath) + LastUrlSegment(task.Url);
    } else if (task.UniqueName) {
        task.FilePath =
            AddTrailingBackslash(task.FilePath) + NewGuidText() + L"_" + LastUrlSegment(task.Url);
    }
    task.DestinationNamed = true;
}

int32_t CDownloadWorker::CopyBody(IHttpSession& session, DownloadTask& task, plat::OutputFile file,
                                  uint64_t length) {
    // Bytes go to disk as they arrive, many blocks at a time on a fast line,
    // while progress is still told once per read block.
    // Left uninitialised: every byte written out was first read into it, and
    // clearing a quarter megabyte is a measurable part of a small download.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[DL_WRITE_BUFFER_SIZE]);
    if (!buffer) {
        return DL_ERR_WRITE;
    }
    uint64_t remaining = length;
    uint64_t toldBlocks = 0;
    while (remaining > 0) {
        if (StopRequested()) {
            return DL_CANCELLED;
        }
        size_t got = 0;
        const HttpStep step = session.Read(buffer.get(), DL_WRITE_BUFFER_SIZE, got);
        if (step == HttpStep::Cancelled) {
            return DL_CANCELLED;
        }
        // A body that ends early or runs past its announced length cannot be
        // trusted; without this the loop would wait forever or count past zero.
        if (step != HttpStep::Ok || got == 0 || got > remaining) {
            return DL_ERR_READ;
        }
        remaining -= got;
        const uint64_t done = length - remaining;
        // Whole blocks so far, and the last block once the body is complete.
        const uint64_t blocks =
            done / DL_READ_BLOCK_SIZE + (remaining == 0 && done % DL_READ_BLOCK_SIZE != 0 ? 1 : 0);
        for (; toldBlocks < blocks; ++toldBlocks) {
            const uint64_t upTo = toldBlocks + 1 == blocks && remaining == 0
                                      ? length
                                      : (toldBlocks + 1) * DL_READ_BLOCK_SIZE;
            Notify(task, DL_PROGRESS, 0, ProgressPercent(length, length - upTo));
        }
        if (!plat::WriteOutput(file, buffer.get(), got)) {
            return DL_ERR_WRITE;
        }
    }
    return session.BodyOverran() ? DL_ERR_READ : DL_OK;
}

int32_t CDownloadWorker::ProgressPercent(uint64_t length, uint64_t remaining) {
    if (length == 0 || remaining >= length) {
        return remaining == 0 ? 100 : 0;
    }
    const uint64_t done = length - remaining;
    if (done <= std::numeric_limits<uint64_t>::max() / 100) {
        return static_cast<int32_t>(done * 100 / length);
    }
    // done * 100 does not fit: add done to itself a hundred times modulo
    // length, counting the wraps, which is the same quotient exactly.
    int32_t percent = 0;
    uint64_t rest = 0;
    for (int i = 0; i < 100; ++i) {
        if (rest >= length - done) {
            rest -= length - done;
            ++percent;
        } else {
            rest += done;
        }
    }
    return percent;
}
