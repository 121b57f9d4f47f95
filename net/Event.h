// A signalled/unsignalled flag threads can wait on with a time limit, so a
// sleeping worker can be woken at once by new work or by a stop request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CEvent {
public:
    // An auto-reset event lets exactly one Wait through per Set; a
    // manual-reset one stays signalled until Reset.
    explicit CEvent(bool manualReset = false) : ManualReset(manualReset) {}
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled before the time ran out.
    bool Wait(std::chrono::milliseconds timeout);

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Signalled = false;
    const bool ManualReset;
};
