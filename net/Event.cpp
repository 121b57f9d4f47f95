#include "net/Event.h"

void CEvent::Set() {
    // Notifying under the lock keeps the condition variable alive for the
    // whole call even when a woken waiter goes on to free the event.
    std::lock_guard<std::mutex> guard(Lock);
    if (Signalled) {
        return;
    }
    Signalled = true;
    if (ManualReset) {
        Changed.notify_all();
    } else {
        Changed.notify_one();
    }
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> guard(Lock);
    Signalled = false;
}

bool CEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(Lock);
    if (!Changed.wait_for(guard, timeout, [this] { return Signalled; })) {
        return false;
    }
    if (!ManualReset) {
        Signalled = false;
    }
    return true;
}
