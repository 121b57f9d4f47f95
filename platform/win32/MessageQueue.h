// The UI thread's side of the native message queue: carried-over tasks, the
// record of the launcher's own posts (so that posts from other processes can
// be told apart), messages held back during nested loops, and the hook that
// screens every message a loop of this thread takes. Backend-internal.
#pragma once

#include "platform/Types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace plat::win32backend {

class CMessageQueue {
public:
    static CMessageQueue& Instance();

    // Binds the queue to the calling thread: its task window and hook.
    void Attach();
    bool IsAttached() const;
    bool OnUiThread() const;
    DWORD ThreadId() const;

    // Any thread.
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PostQuit(int exitCode);
    bool RunAndWait(const std::function<void()>& task);
    bool PostTask(std::function<void()> task);
    bool PostIdleTask(std::function<void()> task);

    // UI thread.
    int Get(MSG* msg);
    void Hold() { ++HoldDepth; }
    void Release();
    bool Held() const { return HoldDepth > 0; }
    void LoopStarted();
    void LoopEnded();
    void EnterDispatch() { ++DispatchDepth; }
    void LeaveDispatch() { --DispatchDepth; }
    void ForgetPosts(HWND hwnd);

private:
    struct TaskState {
        bool Done = false;
        bool Ran = false;
    };
    struct Task {
        std::function<void()> Work;
        std::shared_ptr<TaskState> State;
    };
    using PostKey = std::tuple<HWND, UINT, WPARAM, LPARAM>;

    static LRESULT CALLBACK TaskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam);
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM lParam);
    void Screen(MSG* msg);
    bool TakeOwnPost(const MSG& msg);
    void Neutralize(MSG* msg) const;
    void Wake();
    void RunTasks();
    void RunIdleTasks();

    mutable std::mutex Lock;
    std::condition_variable TaskDone;
    std::deque<Task> Tasks;
    std::deque<std::function<void()>> IdleTasks;
    std::map<PostKey, int> OwnPosts;
    bool QuitRequested = false;
    bool Ended = false;
    bool Attached = false;
    DWORD UiThread = 0;
    HWND TaskWindow = nullptr;

    // UI thread only.
    HHOOK Hook = nullptr;
    int Depth = 0; // nested CMessageLoop::Run
    int DispatchDepth = 0;
    int HoldDepth = 0;
    std::deque<MSG> HeldMessages;
};

} // namespace plat::win32backend
