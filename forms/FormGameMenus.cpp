// The game window's refresh menu, its tray icon and the tray icon's menu.
#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "browser/BrowserCache.h"
#include "forms/FormGame.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "state/SystemIntegration.h"

#include <cstdio>

namespace {

// Resource ids loaded from the module's instance; TRAY_ICON_ID is the id the add and delete calls
// share for the one tray icon.
constexpr WORD IDR_REFRESH_MENU = 149;
constexpr WORD IDR_TRAY_MENU = 156;
constexpr WORD IDI_LAUNCHER = 151;
constexpr UINT TRAY_ICON_ID = 156;

// Compared with what Track returns; a command no case names falls to the default branch and does
// nothing.
constexpr UINT ID_REFRESH = 32774;
constexpr UINT ID_AUTOSTART = 32776;
constexpr UINT ID_CLEAR_CACHE = 32778;
constexpr UINT ID_TRAY_OPEN = 32781;
constexpr UINT ID_TRAY_EXIT = 32782;

constexpr const wchar_t* TRAY_TIP = L"kelvoVarnhold";

} // namespace

// True once a command was chosen, even when clearing the cache failed. False when the menu did not
// load, nothing was picked, or the window is gone.
bool CFormGame::ShowRefreshMenu() {
    plat::CPopupMenu menu;
    if (!menu.Load(GlobalModule().Instance, IDR_REFRESH_MENU)) {
        return false;
    }
    // Dropped down from the button's bottom-left corner.
    POINT anchor{RefreshButton.Rect.left, RefreshButton.Rect.bottom};
    plat::ClientToScreen(Hwnd, &anchor);
    // Read once, before the menu opens, so the toggle below flips exactly the state the check mark
    // showed.
    const bool autoStart = IsAutoStartEnabled();
    menu.CheckItem(ID_AUTOSTART, autoStart);
    const UINT command = menu.Track(Hwnd, anchor);
    // The page may have ended the game while the menu was open.
    if (command == 0 || !plat::IsWindow(Hwnd)) {
        return false;
    }
    switch (command) {
    case ID_REFRESH:
        View.Refresh();
        break;
    case ID_AUTOSTART:
        SetAutoStart(!autoStart);
        break;
    case ID_CLEAR_CACHE:
        // Only a cache that is really gone is reported as cleared.
        if (PurgeBrowserCache()) {
            plat::ShowMessageBox(Hwnd, L"缓存清理完毕！", L"提示", MB_OK);
        } else {
            plat::ShowMessageBox(Hwnd, L"缓存清理失败，请稍后再试。", L"提示", MB_OK);
        }
        break;
    default:
        break;
    }
    return true;
}

// The icon is added on each hide, because ShowFromTray deletes it on the way back.
void CFormGame::HideToTray() {
    AddTrayIcon(plat::LoadIconResource(GlobalModule().Instance, IDI_LAUNCHER));
    if (!TrayIconAdded) {
        // A hidden window without an icon could not be brought back.
        std::fputs("kelvoVarnhold: no notification area to hide the game window in; "
                   "minimising it instead\n",
                   stderr);
        plat::ShowWindow(Hwnd, SW_MINIMIZE);
        return;
    }
    plat::ShowWindow(Hwnd, SW_HIDE);
}

// TrayIconAdded records only whether the tray took the icon. UM_TRAY_NOTIFY comes back through
// WindowProc, whose lParam reaches OnTrayNotify as the mouse message.
void CFormGame::AddTrayIcon(plat::HICON icon) {
    TrayIcon.Window = Hwnd;
    TrayIcon.Id = TRAY_ICON_ID;
    TrayIcon.Flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    TrayIcon.CallbackMessage = UM_TRAY_NOTIFY;
    TrayIcon.Icon = icon;
    TrayIcon.Tip = TRAY_TIP;
    TrayIconAdded = plat::AddNotifyIcon(TrayIcon);
}

bool CFormGame::RemoveTrayIcon() {
    if (!TrayIconAdded) {
        return false;
    }
    TrayIcon.Flags = 0;
    return plat::DeleteNotifyIcon(TrayIcon);
}

// The window comes back first and the icon then goes, so after a hide and show cycle no icon
// remains.
void CFormGame::ShowFromTray(int showCommand) {
    plat::ShowWindow(Hwnd, showCommand);
    if (TrayIconAdded) {
        TrayIcon.Flags = 0;
        plat::DeleteNotifyIcon(TrayIcon);
    }
}

// A left release or double-click restores the window, and a right release opens the menu. Moves
// and every other mouse message are ignored.
void CFormGame::OnTrayNotify(UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        ShowFromTray(SW_SHOW);
        break;
    case WM_RBUTTONUP:
        ShowTrayMenu();
        break;
    default:
        break;
    }
}

bool CFormGame::ShowTrayMenu() {
    plat::CPopupMenu menu;
    if (!menu.Load(GlobalModule().Instance, IDR_TRAY_MENU)) {
        return false;
    }
    POINT cursor{};
    plat::GetCursorPos(&cursor);
    const UINT command = menu.Track(Hwnd, cursor);
    // Tracking runs its own message loop, so the window may have closed meanwhile.
    if (!plat::IsWindow(Hwnd)) {
        return false;
    }
    if (command == ID_TRAY_OPEN) {
        ShowFromTray(SW_SHOWNORMAL);
        return true;
    }
    if (command == ID_TRAY_EXIT) {
        // No is the default button, so Enter keeps the game running.
        if (plat::ShowMessageBox(Hwnd, L"此操作将退出游戏，是否继续？", L"提示",
                                 MB_YESNO | MB_DEFBUTTON2) == IDNO) {
            return false;
        }
        RemoveTrayIcon();
        Close();
        return true;
    }
    return false;
}
