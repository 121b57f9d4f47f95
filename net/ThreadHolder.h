// Owner of one thread and the flag that asks its body to finish.
#pragma once

#include "net/Event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

class CThreadHolder {
public:
    using ThreadProcType = unsigned (*)(void* arg);

    CThreadHolder() = default;
    CThreadHolder(const CThreadHolder&) = delete;
    CThreadHolder& operator=(const CThreadHolder&) = delete;
    // Asks the body to finish and waits for it without a time limit.
    virtual ~CThreadHolder();

    // Runs ThreadStartRoutine on a new thread. The thread holds keepAlive
    // until it has ended, so whatever its body uses outlives an owner that
    // gave up waiting for it. False when no thread could be started.
    bool Begin(std::shared_ptr<void> keepAlive);

    // Waits up to timeout for the thread to end. An ended thread is joined; one
    // still running is let go to finish on its own, since nothing may kill it.
    // Either way the holder has no thread afterwards. True when it ended.
    bool EndWithin(std::chrono::milliseconds timeout);

    static unsigned ThreadStartRoutine(CThreadHolder* holder);

    std::thread ThreadHandle;
    // Non-zero whenever no body should run.
    std::atomic<int32_t> StopFlag{1};
    ThreadProcType ThreadProc = nullptr;
    void* ThreadArg = nullptr;

private:
    static void ThreadMain(CThreadHolder* holder, std::shared_ptr<void> keepAlive);

    CEvent Ended{true};
};
