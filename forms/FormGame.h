// The game window. A new object serves each visit to the game; its window's
// destruction is what returns the player to the login window.
#pragma once

#include "browser/BrowserView.h"
#include "platform/TrayIcon.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <chrono>
#include <functional>
#include <string>

class CFormGame : public CPXForm {
public:
    CFormGame();
    ~CFormGame() override;

    bool OnLButtonDown(UINT flags, POINT* pt) override;
    bool OnLButtonUp(UINT flags, POINT* pt) override;
    bool OnMouseMove(UINT flags, POINT* pt) override;
    bool OnLButtonDblClk(UINT flags, POINT* pt) override;
    void OnActivate() override;
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Creates the window with its title bar and browser view and starts the
    // game page; it stays hidden until EnterFullScreen or ExitFullScreen
    // shows it. Always true.
    virtual bool InitWindow(const std::wstring& gameUrl);

    // Fills the work area (the taskbar stays visible). False before the
    // window exists.
    bool EnterFullScreen();
    // The form's own size, centred on the work area.
    bool ExitFullScreen();
    // Places every control and the browser view for the current client size.
    void Layout();
    void OnWebNotify(unsigned code, WebNotifyParam param, WebNotifySender sender);

    // The refresh menu under the refresh button: reload, clear the cache,
    // start at login. False when nothing was chosen.
    bool ShowRefreshMenu();
    // Leaves only the tray icon; with no tray to show it in, minimises
    // instead, so the window can always be brought back.
    void HideToTray();
    void AddTrayIcon(plat::HICON icon);
    // False when no icon was added; else whether the tray let it go.
    bool RemoveTrayIcon();
    // Clicks on the tray icon, as mouse messages.
    void OnTrayNotify(UINT mouseMessage);
    // The tray icon's menu at the pointer: open, exit.
    bool ShowTrayMenu();

    CPXImage TitleBar;
    CPXButton CloseButton;
    CPXButton MinimizeButton;
    CPXButton FullScreenButton;
    CPXButton TrayButton;
    CPXButton RefreshButton;
    CPXButton ForumButton;
    CPXButton HomeButton;
    CPXButton PayButton;
    CPXButton ServiceButton;
    CPXImage Logo;
    CPXLabel TitleLabel;
    CPXImage LeftBorder;
    CPXImage RightBorder;
    CPXImage BottomBorder;
    CBrowserView View;
    plat::NotifyIconData TrayIcon;
    bool TrayIconAdded = false;
    bool FullScreen = false;
    // What the game page was opened with.
    std::wstring GameUrl;
    // Where the rule of one reload a minute reads the time.
    std::function<std::chrono::steady_clock::time_point()> PageReloadClock =
        std::chrono::steady_clock::now;

private:
    void ShowFromTray(int showCommand);
    // A page's own full-screen element: the window covers the whole monitor
    // with the view filling it, and goes back exactly to where it was.
    void EnterPageFullScreen();
    void LeavePageFullScreen();
    // A page whose process died or hung is loaded again, but not in a loop:
    // at most once a minute, and once the minute is over when it failed
    // again within it.
    void ReloadFailedPage();
    void CancelDueReload();

    bool PageFullScreen = false;
    RECT WindowRectBeforePage{};
    bool PageReloaded = false;
    std::chrono::steady_clock::time_point LastPageReload;
    bool ReloadDue = false; // a failed page waits for the minute to pass
};
