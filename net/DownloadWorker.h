// One download thread: it sleeps on its wake event, takes queued tasks one
// after the other and runs their HTTP attempts.
#pragma once

#include "net/DownloadTask.h"
#include "net/Event.h"
#include "net/ThreadHolder.h"
#include "net/TransferOptions.h"
#include "platform/FileOutput.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class CHTTPDownloader;
class IHttpSession;

// Progress is told per read block; the body is taken from the network and
// written in pieces of up to DL_WRITE_BUFFER_SIZE, whatever has arrived.
constexpr size_t DL_READ_BLOCK_SIZE = 10240;
constexpr size_t DL_WRITE_BUFFER_SIZE = 256 * 1024;
constexpr std::chrono::milliseconds DL_IDLE_WAIT{10000};
constexpr std::chrono::milliseconds DL_STOP_WAIT{5000};
constexpr std::chrono::milliseconds DL_RETRY_PAUSE_STEP{100};
constexpr int DL_RETRY_PAUSE_STEPS = 10;
constexpr char DL_USER_AGENT[] = "HTTPDownloader";
constexpr char DL_POST_CONTENT_TYPE[] =
    "Content-Type: application/x-www-form-urlencoded; charset=UTF-8;";

class CDownloadWorker {
public:
    explicit CDownloadWorker(CHTTPDownloader* owner, TransferOptions options = {})
        : Owner(owner), Options(std::move(options)) {}
    CDownloadWorker(const CDownloadWorker&) = delete;
    CDownloadWorker& operator=(const CDownloadWorker&) = delete;

    // Thread body: runs until the stop flag is set.
    void Run();
    // Sets the stop flag and wakes the thread without waiting for it.
    void RequestStop();
    // Asks the thread to end and waits up to DL_STOP_WAIT. A thread that is
    // still busy then is left to end on its own; it keeps this worker alive,
    // no longer touches the owner and starts no further callback. Not for the
    // worker's own thread. False when the thread was left running.
    bool Stop();

    // Runs the attempts of a task, sends its start and finish notifications
    // and deletes a failed destination when asked; the task is gone after.
    void ProcessTask(std::unique_ptr<DownloadTask> task);
    // One HTTP attempt; may rewrite the task's FilePath once.
    int32_t Transfer(DownloadTask& task);
    // Whether a final status is a whole answer to a plain request. Redirects
    // that reach this point could not be followed; 206 and 304 answer
    // questions this downloader never asks.
    static bool IsCompleteAnswer(uint32_t status);

    // How much of a body of `length` bytes has arrived, 0-100, when `remaining`
    // bytes are still due.
    static int32_t ProgressPercent(uint64_t length, uint64_t remaining);
    static unsigned ThreadProc(void* worker);

    // The copy loop of Transfer: moves a body of `length` bytes from the
    // session to file as it arrives, with a progress notification per read block.
    int32_t CopyBody(IHttpSession& session, DownloadTask& task, plat::OutputFile file,
                     uint64_t length);

    CThreadHolder Holder;
    CHTTPDownloader* Owner;
    CEvent WakeEvent;
    TransferOptions Options;

private:
    bool StopRequested() const { return Holder.StopFlag.load() != 0; }
    // Calls the task's callback unless a stop was requested: once stopped, a
    // worker never calls into its owner's code again.
    void Notify(const DownloadTask& task, int32_t event, int32_t result, intptr_t value);
    std::unique_ptr<DownloadTask> TakeTask();
    void NameDestination(DownloadTask& task);

    // Guards Owner, which Stop clears so that a thread left to finish on its
    // own cannot reach a downloader that is gone.
    std::mutex OwnerLock;
};
