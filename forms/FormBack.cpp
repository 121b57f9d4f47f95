#include "forms/FormBack.h"

#include "app/GlobalModule.h"
#include "platform/Window.h"

CFormBack::CFormBack() = default;

CFormBack::~CFormBack() = default;

bool CFormBack::InitWindow() {
    CGlobalModule& module = GlobalModule();
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance, nullptr);
    plat::SetWindowStyle(Hwnd,
                         (plat::GetWindowStyle(Hwnd) & 0x7F30FF7F) | WS_SYSMENU | WS_MINIMIZEBOX);
    DWORD exStyle =
        plat::GetWindowExStyle(Hwnd) & ~(WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE);
    if (module.TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
    return true;
}

LRESULT CFormBack::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (CPXForm::WindowProc(hwnd, msg, wParam, lParam) == 0) {
        return 0;
    }
    return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
}
