// Messages and the UI thread's message loop. The UI thread is the thread
// that called InitializePlatform (or first created a window or ran a loop);
// it owns every window. Posting works from any thread; sending from another
// thread is carried to the UI thread and waited for.
#pragma once

#include "platform/Types.h"

#include <vector>

namespace plat {

// Connects to the display. Safe to call again; false without a display.
bool InitializePlatform();
bool IsUiThread();

// hwnd null posts a thread message (MSG.hwnd null; dispatching it reaches
// no procedure, the loop's filters still see it). False when hwnd is not a
// live window. Messages of a window destroyed before they are taken are
// dropped.
bool PostWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A direct call of the class procedure on the UI thread. 0 for a dead
// window, or from another thread once the loop has ended.
LRESULT SendWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT comes out of GetNextMessage once no posted message is left.
void PostQuitMessage(int exitCode);

// 1 for a message, 0 for WM_QUIT (msg->wParam holds the exit code). Waits,
// running the toolkit's events (mouse and key events become queued
// messages; painting, sizing and activation are sent at once).
int GetNextMessage(MSG* msg);
// Posted WM_CHAR for a WM_KEYDOWN that produced a character.
bool TranslateMessage(const MSG* msg);
LRESULT DispatchWindowMessage(const MSG* msg);

class IMessageFilter {
public:
    virtual ~IMessageFilter() = default;
    // TRUE consumes the message: it is neither translated nor dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;
};

// The loop of one thread: get, offer to the filters newest first, then
// translate and dispatch. Filters are not owned.
class CMessageLoop {
public:
    void AddMessageFilter(IMessageFilter* filter);
    bool RemoveMessageFilter(IMessageFilter* filter);
    // Offers msg to the filters, newest first; true when one consumed it.
    bool PreTranslateMessage(MSG* msg);
    // Runs until WM_QUIT and returns its exit code. When the outermost loop
    // returns, calls carried over from other threads stop waiting (see
    // UiThread.h).
    int Run();

private:
    std::vector<IMessageFilter*> Filters;
};

// The loop running on this thread (innermost), or null.
CMessageLoop* GetCurrentMessageLoop();

// While one exists on the UI thread, loops nested there (a popup menu, a
// wait for the web engine) leave posted messages queued, in order, for the
// loop that takes them afterwards, so no window procedure runs in the middle
// of the command that waits. Carried-over tasks still run.
class CHoldPostedMessages {
public:
    CHoldPostedMessages();
    ~CHoldPostedMessages();
    CHoldPostedMessages(const CHoldPostedMessages&) = delete;
    CHoldPostedMessages& operator=(const CHoldPostedMessages&) = delete;
};
bool ArePostedMessagesHeld();

} // namespace plat
