// Notification-area icons through Shell_NotifyIconW. The shell posts the
// icon's callback message from its own process, so the icons shown here are
// also what ClassMessages.cpp lets in; when the shell starts anew it
// announces "TaskbarCreated" and the icons are shown again.
#include "platform/TrayIcon.h"

#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <shellapi.h>
#include <vector>

namespace plat {

// Owned by the cache in LoadIconResource, which never removes an entry, so a pointer it hands out
// stays valid until the process ends.
struct PlatformIcon {
    ::HICON Handle = nullptr;
};

namespace {

// Every icon the shell accepted and that has not been deleted since. The duplicate check, the
// callback filter and the re-adding after a shell restart all read it; Add and Delete change it
// only on the UI thread.
std::vector<NotifyIconData> Shown;

std::vector<NotifyIconData>::iterator FindShown(HWND window, UINT id) {
    return std::find_if(Shown.begin(), Shown.end(), [&](const NotifyIconData& icon) {
        return icon.Window == window && icon.Id == id;
    });
}

// Only the message, icon and tip flags pass through. The tip is cut to leave room for the
// terminator the zeroed struct already holds: szTip holds 128, so a 200-character tip sends its
// first 127 characters.
bool Notify(DWORD command, const NotifyIconData& data) {
    NOTIFYICONDATAW native{};
    native.cbSize = sizeof(native);
    native.hWnd = data.Window;
    native.uID = data.Id;
    native.uFlags = data.Flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    native.uCallbackMessage = data.CallbackMessage;
    native.hIcon = data.Icon != nullptr ? data.Icon->Handle : nullptr;
    const std::size_t length = std::min(data.Tip.size(), std::size(native.szTip) - 1);
    std::copy_n(data.Tip.begin(), length, native.szTip);
    return Shell_NotifyIconW(command, &native) != FALSE;
}

} // namespace

// Cached by resource id alone, so a later call with the same id returns the first icon whatever
// module it names. A failed load is not cached and is tried again next time.
HICON LoadIconResource(HINSTANCE module, WORD id) {
    static std::map<WORD, std::unique_ptr<PlatformIcon>> loaded;
    auto found = loaded.find(id);
    if (found != loaded.end()) {
        return found->second.get();
    }
    const HINSTANCE owner = module != nullptr ? module : GetModuleHandleW(nullptr);
    const int size = GetSystemMetrics(SM_CXSMICON);
    auto handle = static_cast<::HICON>(
        LoadImageW(owner, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (handle == nullptr) {
        return nullptr;
    }
    auto icon = std::make_unique<PlatformIcon>();
    icon->Handle = handle;
    return loaded.emplace(id, std::move(icon)).first->second.get();
}

// The taskbar's window class; without it there is no notification area to hold icons.
TrayHost FindTrayHost() {
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr ? TrayHost::SystemTray
                                                             : TrayHost::None;
}

// A window and id already shown are refused, and the record is kept only once the shell has
// accepted the icon.
bool AddNotifyIcon(const NotifyIconData& data) {
    if (!IsUiThread() || !::IsWindow(data.Window) ||
        FindShown(data.Window, data.Id) != Shown.end()) {
        return false;
    }
    if (!Notify(NIM_ADD, data)) {
        return false;
    }
    Shown.push_back(data);
    return true;
}

bool DeleteNotifyIcon(const NotifyIconData& data) {
    if (!IsUiThread()) {
        return false;
    }
    auto found = FindShown(data.Window, data.Id);
    if (found == Shown.end()) {
        return false;
    }
    // The shell's answer is ignored: the record goes either way.
    Notify(NIM_DELETE, *found);
    Shown.erase(found);
    return true;
}

TrayHost GetNotifyIconHost(HWND window, UINT id) {
    return FindShown(window, id) != Shown.end() ? TrayHost::SystemTray : TrayHost::None;
}

} // namespace plat

namespace plat::win32backend {

UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

// Every recorded icon of the window is added again with its stored data; the record itself is not
// changed and failures are ignored.
void ReAddNotifyIcons(HWND hwnd) {
    for (const NotifyIconData& icon : Shown) {
        if (icon.Window == hwnd) {
            Notify(NIM_ADD, icon);
        }
    }
}

// True only for a recorded icon of this window that asked for callbacks with this message number
// and whose id arrives in wParam. lParam must carry a mouse message, WM_CONTEXTMENU or one of the
// eight shell notices from WM_USER up.
bool IsNotifyCallback(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto event = static_cast<UINT>(lParam);
    // The mouse message on the icon, or the shell's own notices about it.
    const bool mouse = (event >= WM_MOUSEFIRST && event <= WM_MOUSELAST) ||
                       event == WM_CONTEXTMENU || (event >= WM_USER && event <= WM_USER + 7);
    return mouse && std::any_of(Shown.begin(), Shown.end(), [&](const NotifyIconData& icon) {
               return icon.Window == hwnd && (icon.Flags & NIF_MESSAGE) != 0 &&
                      icon.CallbackMessage == message && icon.Id == wParam;
           });
}

void ForgetNotifyIcons(HWND hwnd) {
    // An icon outliving its window would stay in the tray until the mouse
    // passes over it.
    for (auto it = Shown.begin(); it != Shown.end();) {
        if (it->Window == hwnd) {
            Notify(NIM_DELETE, *it);
            it = Shown.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace plat::win32backend
