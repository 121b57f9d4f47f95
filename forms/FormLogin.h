// The login window: the operator's login page in a browser view, framed by
// the shortcut buttons, on top of the backdrop that gives it its look. Its
// own background is the colour key, so everywhere else the backdrop shows
// and takes the clicks. It watches the page's navigations for the hand-over
// to the game and for network failure. Its end is the launcher's end:
// whatever destroys it posts the quit message. In the service run modes it
// is only a hidden target for messages from other processes.
#pragma once

#include "browser/BrowserView.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <string>

class CFormLogin : public CPXForm {
public:
    CFormLogin();
    ~CFormLogin() override;

    bool OnLButtonDown(UINT flags, POINT* pt) override;
    bool OnLButtonUp(UINT flags, POINT* pt) override;
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Normal start: the window, owned by the backdrop so that both stay one
    // unit on screen, its controls and the browser, which starts loading the
    // login page out of sight.
    virtual bool InitWindow();

    // Service modes: the window only, never shown, without a taskbar button.
    void CreateHidden();
    std::wstring GetGameUrl() const { return GameUrl; }
    // Back from the game: loads the login page again; from now on page
    // results no longer move anything.
    void ReloadLoginPage();
    // Into the game: the hidden login page's process is only cost while the
    // player plays, and ReloadLoginPage loads the page anew on the way back.
    void ReleaseLoginPage();
    void OnWebNotify(unsigned code, WebNotifyParam param, WebNotifySender sender);
    // The first page result: the browser in place (or the retry label when
    // error), then the window centred on the work area, or shown in place
    // once the player has retried.
    void SetNetworkErrorState(bool error);
    // A page result has put the login screen on the work area.
    bool HasPlacedLoginScreen() const { return LoginScreenPlaced; }

    // Only the colour key: the backdrop shows through everywhere else.
    CPXImage Background;
    CPXButton CloseButton;
    CPXButton MinimizeButton;
    CPXButton HomeButton;
    CPXButton ServiceButton;
    CPXButton PayButton;
    CPXButton ForumButton;
    CBrowserView View;
    CPXLabel StatusLabel;
    // The player asked for a retry: windows are shown where they are.
    bool Retried = false;
    // The address that carried the request to enter the game.
    std::wstring GameUrl;
    bool ReturnedFromGame = false;
    // The address of the last navigation the page started.
    std::wstring LastUrl;

private:
    void OnBeforeNavigate();
    // The retry label shows the error text: a click on it loads the page.
    bool OffersRetry() const;
    void Retry();
    // A press or release that fell through the label onto the backdrop.
    bool IsOverRetryLabel(const MSG& msg) const;
    // Back from the game: a failed load puts the retry label in the page's
    // place, the next arrived page puts the page back; no window moves.
    void ShowPageInPlace(bool arrived);
    // The first page result (or any while the player has retried): the
    // backdrop and this window centred on the work area, or in place.
    void ShowLoginScreen(bool error);

    // The page was moved away for the retry label after the return.
    bool PageOutOfPlace = false;
    bool LoginScreenPlaced = false;
    // A press on the backdrop inside the retry label, waiting for release.
    bool RetryPressed = false;
};
