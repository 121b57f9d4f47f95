// The login window. Its end is the launcher's end: whatever destroys it posts
// the quit message. In the service run modes it is only a hidden target for
// messages from other processes.
#pragma once

#include "ui/Form.h"
#include "ui/Image.h"

#include <string>

class CFormLogin : public CPXForm {
public:
    CFormLogin();
    ~CFormLogin() override;

    // Normal start: the window, owned by the backdrop so that both stay one
    // unit on screen.
    virtual bool InitWindow();
    // Service modes: the window only, never shown, without a taskbar button.
    void CreateHidden();

    std::wstring GetGameUrl() const { return GameUrl; }
    // Back from the game: from now on page results no longer move anything.
    void ReloadLoginPage();

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Only the colour key: the backdrop shows through everywhere else.
    CPXImage Background;
    bool Retried = false;
    // The address that carried the request to enter the game.
    std::wstring GameUrl;
    bool ReturnedFromGame = false;
    std::wstring LastUrl;
};
