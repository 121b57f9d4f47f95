/*
 * Tells whether a key-down message is one that a browser takes for itself. Function and browser
 * keys always count, arrows and Home only with Alt, and some letters only with Ctrl.
 */
#include "platform/win32/WebShortcutKeys.h"

namespace plat::win32 {

namespace {

bool IsKeyDown(int key) {
    // The high bit of GetKeyState marks a key held down as of the message being read, not as the
    // keyboard is now.
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

bool IsBrowserShortcutKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return false;
    }
    const bool ctrl = IsKeyDown(VK_CONTROL);
    const bool alt = msg.message == WM_SYSKEYDOWN || IsKeyDown(VK_MENU);
    switch (msg.wParam) {
    case VK_F5:
    case VK_F3:
    case VK_F11:
    case VK_BROWSER_BACK:
    case VK_BROWSER_FORWARD:
    case VK_BROWSER_REFRESH:
    case VK_BROWSER_STOP:
    case VK_BROWSER_SEARCH:
    case VK_BROWSER_FAVORITES:
    case VK_BROWSER_HOME:
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
        return alt;
    case 'R':
    case 'P':
    case 'F':
    case 'G':
    case 'N':
    case 'T':
    case 'O':
    case 'L':
        return ctrl;
    default:
        return false;
    }
}

} // namespace plat::win32
