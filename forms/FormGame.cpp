#include "forms/FormGame.h"

#include "app/GlobalModule.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

CFormGame::CFormGame() = default;

CFormGame::~CFormGame() = default;

bool CFormGame::InitWindow(const std::wstring& gameUrl) {
    CGlobalModule& module = GlobalModule();
    GameUrl = gameUrl;
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance, nullptr);
    // Still a popup with a taskbar button, but without any frame of its own.
    plat::SetWindowStyle(Hwnd,
                         (plat::GetWindowStyle(Hwnd) & 0xFF3AFFFF) | WS_SYSMENU | WS_MINIMIZEBOX);
    return true;
}

bool CFormGame::EnterFullScreen() {
    if (!plat::IsWindow(Hwnd)) {
        return false;
    }
    RECT work{};
    plat::GetWorkArea(&work);
    plat::SetWindowPos(Hwnd, HWND_TOP, 0, 0, work.right, work.bottom, SWP_SHOWWINDOW);
    plat::ShowWindow(Hwnd, SW_SHOWNORMAL);
    plat::UpdateWindow(Hwnd);
    FullScreen = true;
    return true;
}

bool CFormGame::ExitFullScreen() {
    if (!plat::IsWindow(Hwnd)) {
        return false;
    }
    RECT work{};
    plat::GetWorkArea(&work);
    const int width = Rect.right - Rect.left;
    const int height = Rect.bottom - Rect.top;
    plat::SetWindowPos(Hwnd, HWND_TOP, (work.right + Rect.left - Rect.right) / 2,
                       (work.bottom + Rect.top - Rect.bottom) / 2, width, height, SWP_SHOWWINDOW);
    plat::ShowWindow(Hwnd, SW_SHOWNORMAL);
    plat::UpdateWindow(Hwnd);
    FullScreen = false;
    return true;
}

LRESULT CFormGame::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Leaving the game is asked, not done at once.
    if (msg == WM_CLOSE) {
        if (plat::ShowMessageBox(Hwnd, L"此操作将退出游戏，是否继续？", L"提示",
                                 MB_YESNO | MB_DEFBUTTON2) != IDNO) {
            Close();
        }
        return 0;
    }
    if (CPXForm::WindowProc(hwnd, msg, wParam, lParam) == 0) {
        return 0;
    }
    return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
}

BOOL CFormGame::PreTranslateMessage(MSG* msg) {
    (void)msg;
    // Keys are for the game page's browser view, which this window does not
    // hold yet.
    return false;
}
