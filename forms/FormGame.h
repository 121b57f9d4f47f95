// The game window. A new object serves each visit to the game; its window's
// destruction is what returns the player to the login window.
#pragma once

#include "ui/Form.h"

#include <string>

class CFormGame : public CPXForm {
public:
    CFormGame();
    ~CFormGame() override;

    // Creates the window for the game address; it stays hidden until
    // EnterFullScreen or ExitFullScreen shows it.
    virtual bool InitWindow(const std::wstring& gameUrl);
    // Fills the work area. False before the window exists.
    bool EnterFullScreen();
    // The window's own size, centred on the work area.
    bool ExitFullScreen();

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // What the game page was opened with.
    std::wstring GameUrl;
    bool FullScreen = false;
};
