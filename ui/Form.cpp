/*
 * Drives a borderless popup window and the windowless controls attached to it. WindowProc turns
 * window messages into the form's handlers, painting every control in attach order and passing
 * mouse input to the topmost control under the pointer; moves also reach each control the pointer
 * is not over. Hover and leave tracking is renewed through TrackMouse, and SizingHitTest lets the
 * client borders start the system size drag. Create must run before AddControl, since each control
 * copies Hwnd when attached.
 */
#include "ui/Form.h"

#include "platform/Cursor.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"

#include <algorithm>
#include <string>

namespace {

// Every launcher window carries the product's name whatever it was created with.
constexpr const wchar_t* FORM_WINDOW_TITLE = L"kelvoVarnhold";
constexpr DWORD FORM_HOVER_TIME_MS = 300;
constexpr LRESULT FORM_NOT_HANDLED = 1;

// Corner zones reach 10 pixels in from each corner, edge zones 5 pixels from each side.
constexpr int SIZING_CORNER = 10;
constexpr int SIZING_EDGE = 5;

POINT PointFromLParam(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

} // namespace

CPXForm::CPXForm() = default;

CPXForm::~CPXForm() {
    // The window must already be gone; it is not ours to destroy here.
    Controls.clear();
    Hwnd = nullptr;
}

bool CPXForm::AddControl(CPXBaseControl* control) {
    if (control == nullptr) {
        return false;
    }
    // The control copies Hwnd now; a control added before Create keeps a null window for
    // Invalidate and layout.
    control->OwnerWindow = Hwnd;
    control->SetOwner(this);
    Controls.push_back(control);
    return true;
}

bool CPXForm::RemoveControl(CPXBaseControl* control) {
    const auto found = std::find(Controls.begin(), Controls.end(), control);
    if (found == Controls.end()) {
        return false;
    }
    Controls.erase(found);
    return true;
}

CPXBaseControl* CPXForm::FindControlAt(POINT* pt) {
    // Counts down from the last control; an empty list ends at once.
    for (std::size_t i = Controls.size(); i-- > 0;) {
        if (Controls[i]->HitTest(pt)) {
            return Controls[i];
        }
    }
    return nullptr;
}

HWND CPXForm::GetHwnd() {
    return Hwnd;
}

bool CPXForm::Create(const wchar_t* className, const wchar_t* windowName, HINSTANCE, HWND parent) {
    // A second call keeps the existing window and reports success.
    if (Hwnd != nullptr) {
        return true;
    }
    Hwnd = plat::CreateWindowHandle(0, className != nullptr ? className : L"",
                                    windowName != nullptr ? windowName : L"", WS_POPUP, Rect.left,
                                    Rect.top, Rect.right, Rect.bottom, parent);
    if (Hwnd != nullptr) {
        plat::SetWindowTitle(Hwnd, FORM_WINDOW_TITLE);
    }
    return Hwnd != nullptr;
}

bool CPXForm::ShowCentered(int showCommand) {
    if (Hwnd == nullptr) {
        return false;
    }
    RECT work{};
    RECT client{};
    plat::GetWorkArea(&work);
    plat::GetClientRect(Hwnd, &client);
    // The work area's own left and top are deliberately not added.
    const int x = (work.right + client.left - client.right) / 2;
    const int y = (work.bottom + client.top - client.bottom) / 2;
    plat::SetWindowPos(Hwnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    plat::ShowWindow(Hwnd, showCommand);
    plat::UpdateWindow(Hwnd);
    return true;
}

void CPXForm::Hide() {
    plat::ShowWindow(Hwnd, SW_HIDE);
}

void CPXForm::Minimize() {
    plat::ShowWindow(Hwnd, SW_MINIMIZE);
}

void CPXForm::BringToFront() {
    // A minimised window is restored first so the show and raise below act on a visible window.
    if (plat::IsIconic(Hwnd)) {
        plat::ShowWindow(Hwnd, SW_RESTORE);
    }
    plat::ShowWindow(Hwnd, SW_SHOW);
    plat::SetWindowPos(Hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    plat::SetForegroundWindow(Hwnd);
}

bool CPXForm::Close() {
    // Hwnd keeps the dead handle: a form object serves one window only.
    if (Hwnd != nullptr) {
        // WM_CLOSE also lands here, so closing always destroys the window and reports true.
        plat::DestroyWindow(Hwnd);
    }
    return true;
}

void CPXForm::RedrawControls(bool onlyMarked) {
    for (std::size_t i = Controls.size(); i-- > 0;) {
        // With onlyMarked, only controls whose RedrawMark is set repaint.
        if (!onlyMarked || Controls[i]->RedrawMark) {
            Controls[i]->Invalidate();
        }
    }
}

void CPXForm::Reserved34() {}

BOOL CPXForm::PreTranslateMessage(MSG*) {
    // Always reports 1 and leaves the message untouched.
    return 1;
}

void CPXForm::Draw(HSURFACE hdc) {
    // Later controls paint over earlier ones; each checks its own visibility.
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        Controls[i]->Draw(hdc);
    }
}

void CPXForm::UpdateLayout(const POINT* offset) {
    for (std::size_t i = Controls.size(); i-- > 0;) {
        Controls[i]->UpdateLayout(offset);
    }
}

void CPXForm::OnSize() {
    UpdateLayout(nullptr);
    UpdateRegion();
}

void CPXForm::OnMove() {}

void CPXForm::OnActivate() {}

void CPXForm::UpdateRegion() {
    RECT client{};
    if (!plat::GetClientRect(Hwnd, &client)) {
        return;
    }
    // The region covers the client area plus one pixel on the right and bottom.
    const RECT region{0, 0, client.right + 1, client.bottom + 1};
    plat::SetWindowRegion(Hwnd, &region, 1);
}

void CPXForm::TrackMouse() {
    // A new request is made only when none is active or after a hover was reported, since the
    // system ends hover tracking once it reports a hover.
    if (Tracking && !HoverSeen) {
        return;
    }
    plat::TrackMouseEvent(Hwnd, TME_HOVER | TME_LEAVE, FORM_HOVER_TIME_MS);
    Tracking = true;
    HoverSeen = false;
}

bool CPXForm::OnMouseHover(UINT, POINT*) {
    HoverSeen = true;
    return true;
}

bool CPXForm::OnMouseLeave(UINT flags, POINT* pt) {
    // Forced on so the move below does not ask for tracking again while the
    // pointer is outside.
    Tracking = true;
    OnMouseMove(flags, pt);
    // Cleared so the next move inside the window asks for tracking again.
    Tracking = false;
    return true;
}

bool CPXForm::OnMouseMove(UINT flags, POINT* pt) {
    TrackMouse();
    // Controls away from the pointer hear the move too, so they drop their
    // hover or pressed look at once.
    for (std::size_t i = Controls.size(); i-- > 0;) {
        // The size check keeps the index valid if a control's handler removed controls during the
        // loop.
        if (i < Controls.size() && !Controls[i]->HitTest(pt)) {
            Controls[i]->OnMouseMove(flags, pt);
        }
    }
    CPXBaseControl* control = FindControlAt(pt);
    // The control under the pointer then gets the move, and its answer becomes the form's.
    return control != nullptr && control->OnMouseMove(flags, pt);
}

bool CPXForm::OnLButtonDown(UINT, POINT*) {
    // Takes keyboard focus for the window; clicks are not passed to controls here.
    plat::SetFocus(Hwnd);
    return true;
}

bool CPXForm::OnMouseWheel(UINT flags, POINT* pt) {
    CPXBaseControl* control = FindControlAt(pt);
    return control != nullptr && control->OnMouseWheel(flags, pt);
}

void CPXForm::SendSysCommand(UINT code, HWND target) {
    if (target == nullptr) {
        target = Hwnd;
    }
    // Dragging always shows the full window here; there is no outline mode
    // to switch off around the drag.
    plat::SendWindowMessage(target, WM_SYSCOMMAND, SC_SIZE + code, 0);
}

bool CPXForm::SizingHitTest(POINT* pt, bool startSizing) {
    // (0, 0) is rejected outright, the point WM_MOUSELEAVE delivers.
    if (pt == nullptr || (pt->x == 0 && pt->y == 0)) {
        return false;
    }
    if (CPXBaseControl* control = FindControlAt(pt)) {
        std::wstring type;
        control->GetTypeName(&type);
        // Buttons keep their clicks, so no sizing is offered over them, matched by type name.
        if (type == L"CPXButton" || type == L"CPXIconButton") {
            return false;
        }
    }
    RECT client{};
    plat::GetClientRect(Hwnd, &client);
    const int x = pt->x;
    const int y = pt->y;
    const int r = client.right;
    const int b = client.bottom;

    struct Zone {
        bool Hit;
        plat::CursorId Cursor;
        UINT Code;
    };
    // Corners come before edges and the first match wins: in a client 200 by 100, the point (195,
    // 3) fails the first two tests and lands on the top-right corner before the right and top
    // edges are tried.
    const Zone zones[] = {
        {x <= SIZING_CORNER && y <= SIZING_CORNER, plat::CursorId::SizeNWSE, WMSZ_TOPLEFT},
        {x >= r - SIZING_CORNER && y >= b - SIZING_CORNER, plat::CursorId::SizeNWSE,
         WMSZ_BOTTOMRIGHT},
        {x >= r - SIZING_CORNER && y <= SIZING_CORNER, plat::CursorId::SizeNESW, WMSZ_TOPRIGHT},
        {x <= SIZING_CORNER && y >= b - SIZING_CORNER, plat::CursorId::SizeNESW, WMSZ_BOTTOMLEFT},
        {x <= SIZING_EDGE, plat::CursorId::SizeWE, WMSZ_LEFT},
        {x >= r - SIZING_EDGE, plat::CursorId::SizeWE, WMSZ_RIGHT},
        {y <= SIZING_EDGE, plat::CursorId::SizeNS, WMSZ_TOP},
        {y >= b - SIZING_EDGE, plat::CursorId::SizeNS, WMSZ_BOTTOM},
    };
    for (const Zone& zone : zones) {
        if (!zone.Hit) {
            continue;
        }
        plat::SetCursor(plat::LoadSystemCursor(zone.Cursor));
        if (startSizing) {
            SendSysCommand(zone.Code, nullptr);
        }
        return true;
    }
    return false;
}

LRESULT CPXForm::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const UINT flags = static_cast<UINT>(wParam);
    POINT pt{};
    switch (msg) {
    case WM_MOVE:
        OnMove();
        return 0;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_ACTIVATE:
        // Only activation, not deactivation, calls OnActivate.
        if (LOWORD(wParam) != WA_INACTIVE) {
            OnActivate();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // The surface comes from BeginPaint, not from the record: on Windows
        // the record holds the window system's own device context.
        Draw(plat::BeginPaint(hwnd, &paint));
        plat::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_MOUSEMOVE:
        pt = PointFromLParam(lParam);
        OnMouseMove(flags, &pt);
        return 0;
    case WM_LBUTTONDOWN:
        pt = PointFromLParam(lParam);
        OnLButtonDown(flags, &pt);
        return 0;
    case WM_LBUTTONUP:
        pt = PointFromLParam(lParam);
        OnLButtonUp(flags, &pt);
        return 0;
    case WM_LBUTTONDBLCLK:
        pt = PointFromLParam(lParam);
        OnLButtonDblClk(flags, &pt);
        return 0;
    case WM_MOUSEWHEEL:
        // Wheel positions arrive in screen coordinates.
        pt = PointFromLParam(lParam);
        plat::ScreenToClient(Hwnd, &pt);
        OnMouseWheel(flags, &pt);
        return 0;
    case WM_MOUSEHOVER:
        pt = PointFromLParam(lParam);
        OnMouseHover(flags, &pt);
        return 0;
    case WM_MOUSELEAVE:
        pt = PointFromLParam(lParam); // always (0, 0)
        OnMouseLeave(flags, &pt);
        return 0;
    default:
        return FORM_NOT_HANDLED;
    }
}
