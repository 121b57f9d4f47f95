// Which of the player's clicks and key presses went into a view. The engine
// says at most whether a new window was the player's doing; which input it
// was, and whether a navigation followed input at all, is counted here from
// the thread's input messages on their way to the view's windows.
#pragma once

#include "platform/WebView.h"

#include <windows.h>

namespace plat::win32 {

class CWebPlayerInput {
public:
    // Watches input for host and every window inside it. UI thread only.
    explicit CWebPlayerInput(HWND host);
    ~CWebPlayerInput();
    CWebPlayerInput(const CWebPlayerInput&) = delete;
    CWebPlayerInput& operator=(const CWebPlayerInput&) = delete;

    // The last action, when it came within the last second; 0 otherwise.
    PlayerAction Recent() const;
    // The last action however old, 0 when there was none.
    PlayerAction Latest() const { return Last; }
    // An input message seen on its way to msg.hwnd.
    void Notice(const MSG& msg);

private:
    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam);

    HWND Host;
    PlayerAction Last = 0;
    ULONGLONG LastTick = 0;
};

} // namespace plat::win32
