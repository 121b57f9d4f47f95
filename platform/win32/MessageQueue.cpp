// The message loop on the native queue. Every post the launcher makes is
// noted, and a message hook on the UI thread looks at each message any loop
// of the thread takes (ours, a message box's, a menu's): a message for a
// launcher window that the launcher did not post itself came from another
// process, and only what the window's class lets in (ClassMessages.cpp)
// gets through. Carried-over tasks travel to a hidden message-only window,
// so modal loops run them too.
#include "platform/win32/MessageQueue.h"

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/win32/WindowBackend.h"

#include <vector>

namespace plat::win32backend {

namespace {

constexpr wchar_t TASK_WINDOW_CLASS[] = L"KelvoUiThreadTasks";
constexpr UINT TASKS_WAITING = WM_APP + 1;

} // namespace

CMessageQueue& CMessageQueue::Instance() {
    // Never destroyed: workers may still post while static objects go away.
    static CMessageQueue* queue = new CMessageQueue();
    return *queue;
}

void CMessageQueue::Attach() {
    {
        std::lock_guard guard(Lock);
        if (Attached) {
            return;
        }
    }
    WNDCLASSEXW taskClass{};
    taskClass.cbSize = sizeof(taskClass);
    taskClass.lpfnWndProc = &CMessageQueue::TaskWindowProcedure;
    taskClass.hInstance = ModuleHandle();
    taskClass.lpszClassName = TASK_WINDOW_CLASS;
    RegisterClassExW(&taskClass);
    HWND window = CreateWindowExW(0, TASK_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ModuleHandle(), nullptr);
    Hook = SetWindowsHookExW(WH_GETMESSAGE, &CMessageQueue::GetMessageHook, nullptr,
                             GetCurrentThreadId());
    std::lock_guard guard(Lock);
    TaskWindow = window;
    UiThread = GetCurrentThreadId();
    Attached = true;
}

bool CMessageQueue::IsAttached() const {
    std::lock_guard guard(Lock);
    return Attached;
}

bool CMessageQueue::OnUiThread() const {
    std::lock_guard guard(Lock);
    return Attached && UiThread == GetCurrentThreadId();
}

DWORD CMessageQueue::ThreadId() const {
    std::lock_guard guard(Lock);
    return UiThread;
}

void CMessageQueue::Wake() {
    HWND window = nullptr;
    {
        std::lock_guard guard(Lock);
        window = TaskWindow;
    }
    if (window != nullptr) {
        PostMessageW(window, TASKS_WAITING, 0, 0);
    }
}

bool CMessageQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = 0;
    const bool screened = hwnd == nullptr || IsLayerWindow(hwnd);
    const PostKey key{hwnd, message, wParam, lParam};
    {
        std::lock_guard guard(Lock);
        if (hwnd == nullptr && !Attached) {
            return false;
        }
        thread = UiThread;
        if (screened) {
            ++OwnPosts[key];
        }
    }
    const BOOL posted = hwnd != nullptr ? PostMessageW(hwnd, message, wParam, lParam)
                                        : PostThreadMessageW(thread, message, wParam, lParam);
    if (!posted && screened) {
        std::lock_guard guard(Lock);
        auto it = OwnPosts.find(key);
        if (it != OwnPosts.end() && --it->second == 0) {
            OwnPosts.erase(it);
        }
    }
    return posted != FALSE;
}

void CMessageQueue::PostQuit(int exitCode) {
    {
        std::lock_guard guard(Lock);
        QuitRequested = true;
    }
    if (OnUiThread()) {
        ::PostQuitMessage(exitCode);
        return;
    }
    // The quit message belongs to the queue of the thread that asks for it.
    PostTask([exitCode] { ::PostQuitMessage(exitCode); });
}

bool CMessageQueue::TakeOwnPost(const MSG& msg) {
    std::lock_guard guard(Lock);
    auto it = OwnPosts.find(PostKey{msg.hwnd, msg.message, msg.wParam, msg.lParam});
    if (it == OwnPosts.end()) {
        return false;
    }
    if (--it->second == 0) {
        OwnPosts.erase(it);
    }
    return true;
}

void CMessageQueue::ForgetPosts(HWND hwnd) {
    // The system drops the posted messages of a destroyed window; a later
    // window may get the same handle and must not inherit the notes.
    std::lock_guard guard(Lock);
    for (auto it = OwnPosts.begin(); it != OwnPosts.end();) {
        it = std::get<0>(it->first) == hwnd ? OwnPosts.erase(it) : std::next(it);
    }
}

void CMessageQueue::Neutralize(MSG* msg) const {
    // The loop that took it dispatches a harmless message to the task window.
    msg->hwnd = TaskWindow;
    msg->message = WM_NULL;
    msg->wParam = 0;
    msg->lParam = 0;
}

void CMessageQueue::Screen(MSG* msg) {
    if (msg->hwnd == TaskWindow || (msg->hwnd != nullptr && !IsLayerWindow(msg->hwnd))) {
        return;
    }
    if (msg->message == WM_QUIT) {
        std::lock_guard guard(Lock);
        if (QuitRequested) {
            QuitRequested = false;
            return;
        }
        Neutralize(msg);
        return;
    }
    const bool accepted =
        TakeOwnPost(*msg) || (msg->hwnd != nullptr ? AcceptPostedFromOutside(*msg)
                                                   : AcceptThreadMessageFromOutside(*msg));
    if (!accepted) {
        Neutralize(msg);
        return;
    }
    // Painting and timers are made by the queue whenever it is asked and
    // cannot wait; everything else waits for the loop after the hold.
    const bool generated =
        msg->message == WM_PAINT || msg->message == WM_TIMER || msg->message == WM_SYSTIMER;
    if (HoldDepth > 0 && !generated) {
        HeldMessages.push_back(*msg);
        Neutralize(msg);
    }
}

LRESULT CALLBACK CMessageQueue::GetMessageHook(int code, WPARAM removal, LPARAM lParam) {
    // Only a message taken out of the queue counts: one only looked at is
    // screened when it is taken.
    if (code == HC_ACTION && removal == PM_REMOVE) {
        Instance().Screen(reinterpret_cast<MSG*>(lParam));
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

LRESULT CALLBACK CMessageQueue::TaskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == TASKS_WAITING) {
        Instance().RunTasks();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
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

void CMessageQueue::Release() {
    if (--HoldDepth == 0 && !HeldMessages.empty()) {
        // The loop waiting in GetMessage must come round to take them.
        Wake();
    }
}

int CMessageQueue::Get(MSG* msg) {
    for (;;) {
        // Only the outermost loop, outside every dispatch, has nothing of
        // the launcher's on the stack.
        if (Depth <= 1 && DispatchDepth == 0) {
            RunIdleTasks();
        }
        if (HoldDepth == 0 && !HeldMessages.empty()) {
            *msg = HeldMessages.front();
            HeldMessages.pop_front();
            if (msg->hwnd == nullptr || ::IsWindow(msg->hwnd)) {
                return 1;
            }
            continue;
        }
        const BOOL got = GetMessageW(msg, nullptr, 0, 0);
        if (got == 0) {
            return 0;
        }
        if (got == -1) {
            continue;
        }
        // Tasks, and messages screened out on the way.
        if (msg->hwnd != nullptr && msg->hwnd == TaskWindow) {
            DispatchMessageW(msg);
            continue;
        }
        return 1;
    }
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
    // The abandoned work is destroyed outside the lock: its captures may be
    // anything.
}

DWORD UiThreadId() {
    return CMessageQueue::Instance().ThreadId();
}

} // namespace plat::win32backend

namespace plat {

using win32backend::CMessageQueue;

bool InitializePlatform() {
    CMessageQueue::Instance().Attach();
    // A desktop is always there for a Windows program.
    return true;
}

bool IsUiThread() {
    return CMessageQueue::Instance().OnUiThread();
}

bool PostWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr && !::IsWindow(hwnd)) {
        return false;
    }
    return CMessageQueue::Instance().Post(hwnd, message, wParam, lParam);
}

LRESULT SendWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CMessageQueue& queue = CMessageQueue::Instance();
    if (queue.OnUiThread()) {
        return SendMessageW(hwnd, message, wParam, lParam);
    }
    // Carried over rather than sent across threads: a send from another
    // thread is what the window procedure treats as coming from outside.
    LRESULT result = 0;
    queue.RunAndWait([&] { result = SendMessageW(hwnd, message, wParam, lParam); });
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
    return ::TranslateMessage(msg) != FALSE;
}

LRESULT DispatchWindowMessage(const MSG* msg) {
    if (msg->hwnd == nullptr) {
        return 0;
    }
    CMessageQueue& queue = CMessageQueue::Instance();
    queue.EnterDispatch();
    const LRESULT result = DispatchMessageW(msg);
    queue.LeaveDispatch();
    return result;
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
    MSG msg{};
    while (queue.Get(&msg) != 0) {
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
