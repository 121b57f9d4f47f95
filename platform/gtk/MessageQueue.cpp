#include "platform/gtk/MessageQueue.h"

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/gtk/WindowRecords.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <string>

namespace plat::gtkbackend {

namespace {

struct QueueSource {
    GSource Base;
    CMessageQueue* Queue;
};

GSourceFuncs QueueSourceFuncs = {};

bool IsMouseInput(UINT message) {
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

} // namespace

CMessageQueue& CMessageQueue::Instance() {
    // Never destroyed: workers may still post while static objects go away.
    static CMessageQueue* queue = new CMessageQueue();
    return *queue;
}

void CMessageQueue::Attach() {
    std::lock_guard guard(Lock);
    if (Attached) {
        return;
    }
    UiThread = std::this_thread::get_id();
    Context = g_main_context_default();
    QueueSourceFuncs.prepare = &CMessageQueue::SourcePrepare;
    QueueSourceFuncs.check = &CMessageQueue::SourceCheck;
    QueueSourceFuncs.dispatch = &CMessageQueue::SourceDispatch;
    Source = g_source_new(&QueueSourceFuncs, sizeof(QueueSource));
    reinterpret_cast<QueueSource*>(Source)->Queue = this;
    // Modal loops (message boxes) run inside a dispatch; work must keep
    // flowing there too.
    g_source_set_can_recurse(Source, TRUE);
    g_source_set_priority(Source, G_PRIORITY_DEFAULT);
    g_source_attach(Source, Context);
    Attached = true;
}

bool CMessageQueue::IsAttached() const {
    std::lock_guard guard(Lock);
    return Attached;
}

bool CMessageQueue::OnUiThread() const {
    std::lock_guard guard(Lock);
    return Attached && UiThread == std::this_thread::get_id();
}

void CMessageQueue::Wake() {
    if (Context != nullptr) {
        g_main_context_wakeup(Context);
    }
}

void CMessageQueue::Post(const MSG& msg) {
    {
        std::lock_guard guard(Lock);
        Messages.push_back(msg);
    }
    Wake();
}

void CMessageQueue::PostFront(const MSG& msg) {
    {
        std::lock_guard guard(Lock);
        Messages.push_front(msg);
    }
    Wake();
}

void CMessageQueue::PostMouseMove(const MSG& msg) {
    {
        std::lock_guard guard(Lock);
        if (!Messages.empty() && Messages.back().message == WM_MOUSEMOVE &&
            Messages.back().hwnd == msg.hwnd) {
            Messages.back() = msg;
        } else {
            Messages.push_back(msg);
        }
    }
    Wake();
}

void CMessageQueue::PostQuit(int exitCode) {
    {
        std::lock_guard guard(Lock);
        QuitPending = true;
        QuitCode = exitCode;
    }
    Wake();
}

bool CMessageQueue::HasWorkLocked() const {
    // Held messages would only wake a nested loop that must not take them.
    return !Tasks.empty() || (HoldDepth == 0 && (!Messages.empty() || QuitPending));
}

void CMessageQueue::Release() {
    if (--HoldDepth == 0) {
        Wake();
    }
}

gboolean CMessageQueue::SourcePrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    CMessageQueue* self = reinterpret_cast<QueueSource*>(source)->Queue;
    std::lock_guard guard(self->Lock);
    return self->HasWorkLocked();
}

gboolean CMessageQueue::SourceCheck(GSource* source) {
    CMessageQueue* self = reinterpret_cast<QueueSource*>(source)->Queue;
    std::lock_guard guard(self->Lock);
    return self->HasWorkLocked();
}

gboolean CMessageQueue::SourceDispatch(GSource* source, GSourceFunc, gpointer) {
    CMessageQueue* self = reinterpret_cast<QueueSource*>(source)->Queue;
    self->RunTasks();
    // A waiting Get one level up takes the messages itself, through the
    // loop's filters. Anywhere else (a modal loop, a plain toolkit loop)
    // messages are dispatched here, as a modal loop would.
    if (self->HoldDepth == 0 &&
        (self->GetMainDepth < 0 || g_main_depth() != self->GetMainDepth + 1)) {
        self->DispatchDirectly();
    }
    return G_SOURCE_CONTINUE;
}

void CMessageQueue::RunTasks() {
    for (;;) {
        Task task;
        {
            std::lock_guard guard(Lock);
            if (Tasks.empty()) {
                return;
            }
            task = std::move(Tasks.front());
            Tasks.pop_front();
        }
        task.Work();
        if (task.State) {
            std::lock_guard guard(Lock);
            task.State->Ran = true;
            task.State->Done = true;
            TaskDone.notify_all();
        }
    }
}

void CMessageQueue::DispatchDirectly() {
    for (;;) {
        MSG msg;
        {
            std::lock_guard guard(Lock);
            if (Messages.empty()) {
                return;
            }
            msg = Messages.front();
            Messages.pop_front();
        }
        if (msg.hwnd != nullptr && !IsLiveWindow(msg.hwnd)) {
            continue;
        }
        if (IsMouseInput(msg.message)) {
            BeforeMouseMessage(msg);
        }
        plat::DispatchWindowMessage(&msg);
    }
}

int CMessageQueue::Get(MSG* msg) {
    const int savedDepth = GetMainDepth;
    GetMainDepth = g_main_depth();
    int result = 1;
    for (;;) {
        // Only the outermost loop, outside every dispatch, has nothing of
        // the launcher's on the stack.
        if (g_main_depth() == 0 && Depth <= 1) {
            RunIdleTasks();
        }
        bool found = false;
        bool quit = false;
        {
            std::lock_guard guard(Lock);
            while (!Messages.empty()) {
                *msg = Messages.front();
                Messages.pop_front();
                if (msg->hwnd == nullptr || IsLiveWindow(msg->hwnd)) {
                    found = true;
                    break;
                }
            }
            if (!found && QuitPending) {
                QuitPending = false;
                *msg = MSG{};
                msg->message = WM_QUIT;
                msg->wParam = static_cast<WPARAM>(QuitCode);
                quit = true;
            }
        }
        if (found) {
            if (IsMouseInput(msg->message)) {
                BeforeMouseMessage(*msg);
            }
            break;
        }
        if (quit) {
            result = 0;
            break;
        }
        // Tasks carried over from workers run inside the iteration.
        g_main_context_iteration(Context, TRUE);
    }
    GetMainDepth = savedDepth;
    return result;
}

bool CMessageQueue::RunAndWait(const std::function<void()>& task) {
    if (OnUiThread()) {
        task();
        return true;
    }
    auto state = std::make_shared<TaskState>();
    std::unique_lock guard(Lock);
    if (!Attached || Ended) {
        return false;
    }
    Tasks.push_back(Task{task, state});
    guard.unlock();
    Wake();
    guard.lock();
    TaskDone.wait(guard, [&] { return state->Done; });
    return state->Ran;
}

void CMessageQueue::RunIdleTasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard guard(Lock);
            if (IdleTasks.empty()) {
                return;
            }
            task = std::move(IdleTasks.front());
            IdleTasks.pop_front();
        }
        task();
    }
}

bool CMessageQueue::PostIdleTask(std::function<void()> task) {
    {
        std::lock_guard guard(Lock);
        if (!Attached || Ended) {
            return false;
        }
        IdleTasks.push_back(std::move(task));
    }
    Wake();
    return true;
}

bool CMessageQueue::PostTask(std::function<void()> task) {
    {
        std::lock_guard guard(Lock);
        if (!Attached || Ended) {
            return false;
        }
        Tasks.push_back(Task{std::move(task), nullptr});
    }
    Wake();
    return true;
}

void CMessageQueue::LoopStarted() {
    ++Depth;
    std::lock_guard guard(Lock);
    Ended = false;
}

void CMessageQueue::LoopEnded() {
    if (--Depth > 0) {
        return;
    }
    std::deque<Task> abandoned;
    {
        std::lock_guard guard(Lock);
        Ended = true;
        abandoned.swap(Tasks);
        for (Task& task : abandoned) {
            if (task.State) {
                task.State->Done = true;
            }
        }
        TaskDone.notify_all();
    }
    // Destroying the abandoned work outside the lock: its captures may be
    // anything.
}

} // namespace plat::gtkbackend

namespace plat {

namespace {

// From this size up an allocation is mapped on its own: every window buffer
// and picture of a window's size, and nothing a frame of painting allocates.
constexpr int LARGE_ALLOCATION_BYTES = 512 * 1024;

} // namespace

using gtkbackend::CMessageQueue;

bool InitializePlatform() {
    static bool initialized = false;
    static bool available = false;
    if (initialized) {
        return available;
    }
    initialized = true;
    // Window buffers and decoded pictures are megabytes each and come and go
    // (a hidden window lets its buffer go). With the allocator's moving
    // threshold they would land in the heap after the first one is freed,
    // and the heap keeps freed memory; mapped on their own, they go back to
    // the system when freed.
    mallopt(M_MMAP_THRESHOLD, LARGE_ALLOCATION_BYTES);
    // The launcher places its windows itself, which only X11 allows. A
    // GDK_BACKEND naming only other backends would leave none to try, so
    // X11 is asked for while GTK starts; programs started later still get
    // the user's own setting.
    gdk_set_allowed_backends("x11");
    const gchar* userBackends = g_getenv("GDK_BACKEND");
    const std::string savedBackends = userBackends != nullptr ? userBackends : "";
    g_setenv("GDK_BACKEND", "x11", TRUE);
    available = gtk_init_check(nullptr, nullptr);
    if (userBackends != nullptr) {
        g_setenv("GDK_BACKEND", savedBackends.c_str(), TRUE);
    } else {
        g_unsetenv("GDK_BACKEND");
    }
    CMessageQueue::Instance().Attach();
    if (available) {
        gtkbackend::InstallEventFilters();
    }
    return available;
}

bool IsUiThread() {
    return CMessageQueue::Instance().OnUiThread();
}

bool PostWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr && !gtkbackend::IsLiveWindow(hwnd)) {
        return false;
    }
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(g_get_monotonic_time() / 1000);
    CMessageQueue::Instance().Post(msg);
    return true;
}

LRESULT SendWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CMessageQueue& queue = CMessageQueue::Instance();
    if (queue.OnUiThread()) {
        return gtkbackend::CallProcedure(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    queue.RunAndWait([&] { result = gtkbackend::CallProcedure(hwnd, message, wParam, lParam); });
    return result;
}

void PostQuitMessage(int exitCode) {
    CMessageQueue::Instance().PostQuit(exitCode);
}

int GetNextMessage(MSG* msg) {
    InitializePlatform();
    return CMessageQueue::Instance().Get(msg);
}

bool TranslateMessage(const MSG* msg) {
    return gtkbackend::TranslateKeyMessage(*msg);
}

LRESULT DispatchWindowMessage(const MSG* msg) {
    if (msg->hwnd == nullptr) {
        return 0;
    }
    return gtkbackend::CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {
thread_local std::vector<CMessageLoop*> RunningLoops;
}

void CMessageLoop::AddMessageFilter(IMessageFilter* filter) {
    Filters.push_back(filter);
}

bool CMessageLoop::RemoveMessageFilter(IMessageFilter* filter) {
    for (auto it = Filters.begin(); it != Filters.end(); ++it) {
        if (*it == filter) {
            Filters.erase(it);
            return true;
        }
    }
    return false;
}

bool CMessageLoop::PreTranslateMessage(MSG* msg) {
    // A filter may remove itself (or others) while being asked: walk a copy.
    const std::vector<IMessageFilter*> filters = Filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->PreTranslateMessage(msg)) {
            return true;
        }
    }
    return false;
}

int CMessageLoop::Run() {
    InitializePlatform();
    CMessageQueue& queue = CMessageQueue::Instance();
    RunningLoops.push_back(this);
    queue.LoopStarted();
    MSG msg;
    for (;;) {
        const int got = queue.Get(&msg);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            continue;
        }
        if (!PreTranslateMessage(&msg)) {
            plat::TranslateMessage(&msg);
            DispatchWindowMessage(&msg);
        }
    }
    queue.LoopEnded();
    RunningLoops.pop_back();
    return static_cast<int>(msg.wParam);
}

CMessageLoop* GetCurrentMessageLoop() {
    return RunningLoops.empty() ? nullptr : RunningLoops.back();
}

bool RunOnUiThread(const std::function<void()>& task) {
    return CMessageQueue::Instance().RunAndWait(task);
}

bool PostToUiThread(std::function<void()> task) {
    return CMessageQueue::Instance().PostTask(std::move(task));
}

bool PostToUiThreadWhenIdle(std::function<void()> task) {
    return CMessageQueue::Instance().PostIdleTask(std::move(task));
}

CHoldPostedMessages::CHoldPostedMessages() {
    CMessageQueue::Instance().Hold();
}

CHoldPostedMessages::~CHoldPostedMessages() {
    CMessageQueue::Instance().Release();
}

bool ArePostedMessagesHeld() {
    return CMessageQueue::Instance().Held();
}

} // namespace plat
