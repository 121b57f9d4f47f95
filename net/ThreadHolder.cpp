#include "net/ThreadHolder.h"

#include <system_error>

CThreadHolder::~CThreadHolder() {
    StopFlag = 1;
    if (!ThreadHandle.joinable()) {
        return;
    }
    // The last owner of a let-go thread can be that thread itself; joining
    // it would deadlock.
    if (ThreadHandle.get_id() == std::this_thread::get_id()) {
        ThreadHandle.detach();
    } else {
        ThreadHandle.join();
    }
}

bool CThreadHolder::Begin(std::shared_ptr<void> keepAlive) {
    if (ThreadHandle.joinable()) {
        return false;
    }
    Ended.Reset();
    try {
        ThreadHandle = std::thread(&CThreadHolder::ThreadMain, this, std::move(keepAlive));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CThreadHolder::EndWithin(std::chrono::milliseconds timeout) {
    if (!ThreadHandle.joinable()) {
        return true;
    }
    if (ThreadHandle.get_id() == std::this_thread::get_id()) {
        return false;
    }
    if (Ended.Wait(timeout)) {
        ThreadHandle.join();
        return true;
    }
    ThreadHandle.detach();
    return false;
}

unsigned CThreadHolder::ThreadStartRoutine(CThreadHolder* holder) {
    if (holder == nullptr) {
        return 0;
    }
    if (holder->ThreadProc != nullptr) {
        holder->ThreadProc(holder->ThreadArg);
    }
    return 0;
}

void CThreadHolder::ThreadMain(CThreadHolder* holder, std::shared_ptr<void> keepAlive) {
    ThreadStartRoutine(holder);
    holder->Ended.Set();
    // Last of all: this may be the final reference to the holder itself.
    keepAlive.reset();
}
