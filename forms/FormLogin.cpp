#include "forms/FormLogin.h"

#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "ui/SkinPicture.h"

namespace {

// Popup with a system menu and a minimise box: no frame of the system's own.
constexpr DWORD LOGIN_STYLE_KEEP = 0x7F30FF7F;
constexpr DWORD LOGIN_STYLE_ADD = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr COLORREF LOGIN_COLOR_KEY = RGB(255, 128, 255);
constexpr WORD IDB_LOGIN_BACKGROUND = 183;
constexpr RECT LOGIN_BACKGROUND_RECT{0, 0, 1164, 704};

} // namespace

CFormLogin::CFormLogin() = default;

CFormLogin::~CFormLogin() = default;

bool CFormLogin::InitWindow() {
    CGlobalModule& module = GlobalModule();
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance,
           module.FormBack.GetHwnd());
    plat::SetWindowStyle(Hwnd, (plat::GetWindowStyle(Hwnd) & LOGIN_STYLE_KEEP) | LOGIN_STYLE_ADD);
    DWORD exStyle = (plat::GetWindowExStyle(Hwnd) &
                     ~(WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE)) |
                    WS_EX_LAYERED;
    if (module.TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
    // Everything of the key colour lets the backdrop show and take clicks.
    plat::SetLayeredWindowAttributes(Hwnd, LOGIN_COLOR_KEY, 0, LWA_COLORKEY);

    LoadSkinPicture(module.Instance, Background.Picture, IDB_LOGIN_BACKGROUND);
    Background.SliceMargins = {5, 5, 5, 5};
    Background.TransparentMode = false;
    Background.StretchPicture = true;
    Background.SetRect(&LOGIN_BACKGROUND_RECT);
    AddControl(&Background);
    return true;
}

void CFormLogin::CreateHidden() {
    CGlobalModule& module = GlobalModule();
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance, nullptr);
    plat::SetWindowStyle(Hwnd, (plat::GetWindowStyle(Hwnd) & LOGIN_STYLE_KEEP) | LOGIN_STYLE_ADD);
    plat::SetWindowExStyle(Hwnd, (plat::GetWindowExStyle(Hwnd) &
                                  ~(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME)) |
                                     WS_EX_TOOLWINDOW);
}

void CFormLogin::ReloadLoginPage() {
    ReturnedFromGame = true;
}

LRESULT CFormLogin::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (CPXForm::WindowProc(hwnd, msg, wParam, lParam) == 0) {
        return 0;
    }
    switch (msg) {
    case WM_DESTROY:
        plat::PostQuitMessage(0);
        break;
    case UM_CLOSE_FORM:
        Close();
        break;
    case UM_CONFIRM_QUIT:
        if (plat::ShowMessageBox(Hwnd, L"此操作将退出游戏，是否继续？", L"提示",
                                 MB_YESNO | MB_DEFBUTTON2) != IDNO) {
            plat::PostQuitMessage(0);
            Close();
        }
        break;
    default:
        return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
    }
    return 0;
}

BOOL CFormLogin::PreTranslateMessage(MSG* msg) {
    // Any click, wherever it lands, first puts the backdrop back under the
    // login window, so the two never drift apart.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN) {
        POINT origin{0, 0};
        plat::ClientToScreen(Hwnd, &origin);
        plat::SetWindowPos(GlobalModule().FormBack.GetHwnd(), HWND_TOP, origin.x, origin.y, 0, 0,
                           SWP_NOSIZE);
    }
    // Keys are for the login page's browser view, which this window does not
    // hold yet.
    return false;
}
