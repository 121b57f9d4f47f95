// The UI thread's queue of posted messages and carried-over tasks, woken
// through the GLib main context. Backend-internal.
#pragma once

#include "platform/Types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <glib.h>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::gtkbackend {

class CMessageQueue {
public:
    static CMessageQueue& Instance();

    // Binds the queue to the calling thread and its main context.
    void Attach();
    bool IsAttached() const;
    bool OnUiThread() const;

    void Post(const MSG& msg);
    // Posts at the front: a WM_CHAR made from the WM_KEYDOWN just taken.
    void PostFront(const MSG& msg);
    // Replaces a queued WM_MOUSEMOVE of the same window still at the back,
    // so a slow window sees the latest position rather than a backlog.
    void PostMouseMove(const MSG& msg);
    void PostQuit(int exitCode);

    int Get(MSG* msg);

    bool RunAndWait(const std::function<void()>& task);
    bool PostTask(std::function<void()> task);
    bool PostIdleTask(std::function<void()> task);
    // UI thread only: nested dispatch of posted messages held back.
    void Hold() { ++HoldDepth; }
    void Release();
    bool Held() const { return HoldDepth > 0; }

    void LoopStarted();
    void LoopEnded();
    int LoopDepth() const { return Depth; }

private:
    struct TaskState {
        bool Done = false;
        bool Ran = false;
    };
    struct Task {
        std::function<void()> Work;
        std::shared_ptr<TaskState> State;
    };

    static gboolean SourcePrepare(GSource* source, gint* timeout);
    static gboolean SourceCheck(GSource* source);
    static gboolean SourceDispatch(GSource* source, GSourceFunc callback, gpointer data);

    bool HasWorkLocked() const;
    void Wake();
    void RunTasks();
    void DispatchDirectly();

    mutable std::mutex Lock;
    std::condition_variable TaskDone;
    std::deque<MSG> Messages;
    std::deque<Task> Tasks;
    std::deque<std::function<void()>> IdleTasks;
    bool QuitPending = false;
    int QuitCode = 0;
    bool Ended = false;
    std::thread::id UiThread;
    bool Attached = false;
    GMainContext* Context = nullptr;
    GSource* Source = nullptr;

    // UI thread only.
    int Depth = 0;         // nested CMessageLoop::Run
    int GetMainDepth = -1; // g_main_depth() of the waiting Get, -1 when none
    int HoldDepth = 0;
    void RunIdleTasks();
};

} // namespace plat::gtkbackend
