/*
 * Counts the clicks and key presses aimed at a view's windows, using a GetMessage hook on the UI
 * thread. The first watcher on a thread installs the hook and the last one to go removes it. The
 * hook procedure hands each message taken off the queue to every live watcher, and a watcher bumps
 * its counter when the target is its host or lies inside it.
 */
#include "platform/win32/WebPlayerInput.h"

#include <algorithm>
#include <vector>

namespace plat::win32 {

namespace {

constexpr ULONGLONG RECENT_MS = 1000;

// One hook per UI thread, for as long as a view on it lives.
thread_local std::vector<CWebPlayerInput*> Watches;
thread_local HHOOK Hook = nullptr;

bool IsPlayerInput(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

CWebPlayerInput::CWebPlayerInput(HWND host) : Host(host) {
    if (Watches.empty() && Hook == nullptr) {
        Hook = ::SetWindowsHookExW(WH_GETMESSAGE, &CWebPlayerInput::OnMessage, nullptr,
                                   ::GetCurrentThreadId());
    }
    Watches.push_back(this);
}

CWebPlayerInput::~CWebPlayerInput() {
    Watches.erase(std::remove(Watches.begin(), Watches.end(), this), Watches.end());
    if (Watches.empty() && Hook != nullptr) {
        ::UnhookWindowsHookEx(Hook);
        Hook = nullptr;
    }
}

PlayerAction CWebPlayerInput::Recent() const {
    // The counter value names the action, and Recent drops it after RECENT_MS. Input seen at tick
    // 5000 is reported up to tick 5999 and gives 0 from 6000 on.
    return Last != 0 && ::GetTickCount64() - LastTick < RECENT_MS ? Last : 0;
}

void CWebPlayerInput::Notice(const MSG& msg) {
    if (!IsPlayerInput(msg.message) || Host == nullptr || msg.hwnd == nullptr) {
        return;
    }
    if (msg.hwnd == Host || ::IsChild(Host, msg.hwnd)) {
        ++Last;
        LastTick = ::GetTickCount64();
    }
}

LRESULT CALLBACK CWebPlayerInput::OnMessage(int code, WPARAM wParam, LPARAM lParam) {
    // Only messages taken off the queue: a peek that leaves one there would
    // count it twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam != 0) {
        const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
        for (CWebPlayerInput* watch : Watches) {
            watch->Notice(msg);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace plat::win32
