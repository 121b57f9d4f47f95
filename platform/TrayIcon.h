// Notification-area icons. An icon belongs to a window; clicks on it arrive
// at that window as its callback message with the mouse message in lParam:
// WM_LBUTTONUP for a primary click (activation), WM_RBUTTONUP for a request
// of the icon's menu. wParam carries the icon's id.
//
// Shown as a StatusNotifierItem on the session bus where a host watches for
// them (KDE Plasma, LXQt, Xfce and Budgie panels, GNOME with the AppIndicator
// extension, most tiling-desktop bars), else in the X11 system tray (XEmbed:
// MATE, Cinnamon, older Xfce, standalone trays). A tray that goes away and
// comes back (a panel restarting) gets the icon again; one that stays away
// for a few seconds hands it to the other kind of tray, or, with none left,
// the window gets a primary click as if from the icon. UI thread only.
#pragma once

#include "platform/Types.h"

#include <string>

// As the shell defines them; a Windows source that includes the shell's
// header has them from there.
#ifndef NIF_MESSAGE
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
#endif

namespace plat {

struct PlatformIcon;
using HICON = const PlatformIcon*;

// An icon resource of module; the same handle for the same id, valid for
// the whole process. Null when the icon does not exist.
HICON LoadIconResource(HINSTANCE module, WORD id);

struct NotifyIconData {
    HWND Window = nullptr;
    UINT Id = 0;
    UINT Flags = 0; // NIF_*: which of the fields below count
    UINT CallbackMessage = 0;
    HICON Icon = nullptr;
    std::wstring Tip;
};

// Shows the icon (window, id) for. False when there is no tray to show it
// in, or the icon is there already.
bool AddNotifyIcon(const NotifyIconData& data);
// Takes the icon (window, id) away. False when there was none.
bool DeleteNotifyIcon(const NotifyIconData& data);

enum class TrayHost {
    None,
    StatusNotifier, // a StatusNotifierWatcher with a host on the session bus
    SystemTray,     // an X11 system tray (the _NET_SYSTEM_TRAY selection)
};
// Where the next icon would be shown.
TrayHost FindTrayHost();
// Where the icon (window, id) is shown now; None when it is not.
TrayHost GetNotifyIconHost(HWND window, UINT id);

} // namespace plat
