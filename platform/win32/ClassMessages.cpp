// Messages from other processes. Any process may post or send to a window
// here, so the backend decides what gets through: what the window's class
// lets in, the shell's tray notices, and what the system itself produces
// from input. Everything else from outside is dropped unseen, as on other
// backends, so that no stranger's number reaches a handler that trusts its
// parameters (a drawing surface, a creation record) or acts only for the
// launcher itself.
#include "platform/ClassMessages.h"

#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <string>

namespace plat::win32backend {

namespace {

bool ClassLetsIn(HWND hwnd, UINT message) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    const std::vector<UINT>& allowed = record->Class->Info.OutsideMessages;
    return std::find(allowed.begin(), allowed.end(), message) != allowed.end();
}

bool InRange(UINT message, UINT first, UINT last) {
    return message >= first && message <= last;
}

bool IsInput(UINT message) {
    return InRange(message, WM_KEYFIRST, WM_KEYLAST) ||
           InRange(message, WM_MOUSEFIRST, WM_MOUSELAST) ||
           InRange(message, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK) ||
           InRange(message, WM_NCMOUSEHOVER, WM_MOUSELEAVE);
}

// What the launcher lets in, and what the shell says to every program.
bool Invited(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ClassLetsIn(hwnd, message) || IsNotifyCallback(hwnd, message, wParam, lParam) ||
           message == TaskbarCreatedMessage();
}

} // namespace

bool AcceptPostedFromOutside(const MSG& msg) {
    if (Invited(msg.hwnd, msg.message, msg.wParam, msg.lParam)) {
        return true;
    }
    switch (msg.message) {
    case WM_NULL:
    case WM_PAINT:
    case WM_INPUTLANGCHANGEREQUEST:
    case WM_INPUT:
    // The window manager's and the taskbar's commands (close, minimise,
    // restore) arrive this way, as they do for every program.
    case WM_SYSCOMMAND:
        return true;
    case WM_TIMER:
    case WM_SYSTIMER:
        // A timer message with a procedure address would have that address
        // called.
        return msg.lParam == 0;
    default:
        return IsInput(msg.message);
    }
}

bool AcceptThreadMessageFromOutside(const MSG& msg) {
    // The launcher's own numbers only ever come from the launcher; the rest
    // may be the system's or a library's business on this thread.
    if (InRange(msg.message, WM_USER, 0xBFFF)) {
        return false;
    }
    if (msg.message == WM_TIMER || msg.message == WM_SYSTIMER) {
        return msg.lParam == 0;
    }
    return true;
}

bool AcceptSentFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Invited(hwnd, message, wParam, lParam)) {
        return true;
    }
    if (message >= WM_USER) {
        return false;
    }
    // The system sends across threads for settings, activation and the
    // taskbar's questions; what starts or ends a window, or stands for the
    // user's input or command, it never sends from elsewhere.
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_COMMAND:
    case WM_TIMER:
    case WM_SYSTIMER:
        return false;
    default:
        return !IsInput(message);
    }
}

} // namespace plat::win32backend

namespace plat {

namespace {

struct ClassPost {
    std::wstring ClassName;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    int Posted = 0;
};

BOOL CALLBACK PostIfOfClass(HWND window, LPARAM data) {
    auto* post = reinterpret_cast<ClassPost*>(data);
    wchar_t name[257] = {};
    const int length = GetClassNameW(window, name, 257);
    // Class names are compared as the system compares them: without regard
    // to letter case.
    if (length > 0 &&
        CompareStringOrdinal(name, length, post->ClassName.c_str(),
                             static_cast<int>(post->ClassName.size()), TRUE) == CSTR_EQUAL &&
        PostMessageW(window, post->Message, post->WParam, post->LParam) != FALSE) {
        ++post->Posted;
    }
    return TRUE;
}

} // namespace

int PostMessageToClassWindows(std::wstring_view className, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    if (className.empty()) {
        return 0;
    }
    ClassPost post{std::wstring(className), message, wParam, lParam, 0};
    EnumWindows(&PostIfOfClass, reinterpret_cast<LPARAM>(&post));
    return post.Posted;
}

} // namespace plat
