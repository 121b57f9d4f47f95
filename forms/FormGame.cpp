#include "forms/FormGame.h"

#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "forms/ShortcutPages.h"
#include "platform/Cursor.h"
#include "platform/Desktop.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "state/SystemIntegration.h"
#include "ui/SkinPicture.h"

#include <algorithm>

namespace {

// Still a popup with a taskbar button, but without any frame of its own:
// no caption, sizing frame or maximise box; a system menu and minimise box.
constexpr DWORD GAME_STYLE_KEEP = 0xFF3AFFFF;
constexpr DWORD GAME_STYLE_ADD = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr COLORREF TITLE_TEXT_COLOR = 0x0000FFFF; // yellow
constexpr const wchar_t* GAME_TITLE_TEXT = L"kelvoVarnhold";
// Where the view waits before the first layout moves it under the title bar.
constexpr RECT GAME_VIEW_START_RECT{308, 170, 910, 547};
constexpr WPARAM SC_DRAG_MOVE = 0xF011;
constexpr WPARAM PAGE_RELOAD_TIMER = 1;

constexpr int REFRESH_GAP = 20; // between the window buttons and the refresh button
constexpr int SHORTCUT_GAP = 5; // between the shortcut buttons
constexpr int SHORTCUT_TOP = 5;
constexpr int LOGO_LEFT = 5;
constexpr int LOGO_TOP = 3;
constexpr int TITLE_GAP = 10;
constexpr int TITLE_WIDTH = 300;
constexpr int TITLE_TOP = 3;
constexpr int TITLE_BOTTOM = 23;

struct ButtonPictures {
    CPXButton CFormGame::*Button;
    WORD Normal;
    WORD Hover;
};

constexpr ButtonPictures BUTTON_PICTURES[] = {
    {&CFormGame::CloseButton, 186, 187},      {&CFormGame::MinimizeButton, 207, 208},
    {&CFormGame::FullScreenButton, 205, 206}, {&CFormGame::TrayButton, 184, 185},
    {&CFormGame::RefreshButton, 217, 218},    {&CFormGame::ForumButton, 202, 203},
    {&CFormGame::HomeButton, 211, 212},       {&CFormGame::PayButton, 213, 214},
    {&CFormGame::ServiceButton, 215, 216},
};
constexpr WORD IDB_FULLSCREEN_CHECKED = 209;
constexpr WORD IDB_FULLSCREEN_CHECKED_HOVER = 210;
constexpr WORD IDB_TITLE_BAR = 219;
constexpr WORD IDB_LOGO = 204;
constexpr WORD IDB_SIDE_BORDER = 223;
constexpr WORD IDB_BOTTOM_BORDER = 224;

RECT MakeRect(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

bool IsTitleArea(const CFormGame& form, const CPXBaseControl* control) {
    return control == &form.TitleBar || control == &form.TitleLabel;
}

} // namespace

CFormGame::CFormGame() = default;

CFormGame::~CFormGame() = default;

bool CFormGame::InitWindow(const std::wstring& gameUrl) {
    CGlobalModule& module = GlobalModule();
    GameUrl = gameUrl;
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance, nullptr);
    plat::SetWindowStyle(Hwnd, (plat::GetWindowStyle(Hwnd) & GAME_STYLE_KEEP) | GAME_STYLE_ADD);

    const HCURSOR hand = plat::LoadSystemCursor(plat::CursorId::Hand);
    for (const ButtonPictures& pictures : BUTTON_PICTURES) {
        CPXButton& button = this->*pictures.Button;
        // The hover face also serves while the button is held down.
        button.LoadStateImages(module.Instance, pictures.Normal, pictures.Hover, pictures.Hover);
        button.Cursor = hand;
    }
    LoadSkinPicture(module.Instance, FullScreenButton.CheckedNormalPicture, IDB_FULLSCREEN_CHECKED);
    LoadSkinPicture(module.Instance, FullScreenButton.CheckedHoverPicture,
                    IDB_FULLSCREEN_CHECKED_HOVER);
    LoadSkinPicture(module.Instance, FullScreenButton.CheckedPressedPicture,
                    IDB_FULLSCREEN_CHECKED_HOVER);
    LoadSkinPicture(module.Instance, TitleBar.Picture, IDB_TITLE_BAR);
    LoadSkinPicture(module.Instance, Logo.Picture, IDB_LOGO);
    LoadSkinPicture(module.Instance, LeftBorder.Picture, IDB_SIDE_BORDER);
    LoadSkinPicture(module.Instance, RightBorder.Picture, IDB_SIDE_BORDER);
    LoadSkinPicture(module.Instance, BottomBorder.Picture, IDB_BOTTOM_BORDER);

    // Hit testing finds the last attached first.
    for (CPXBaseControl* control : std::initializer_list<CPXBaseControl*>{
             &TitleBar, &LeftBorder, &RightBorder, &BottomBorder, &MinimizeButton, &CloseButton,
             &FullScreenButton, &TrayButton, &RefreshButton, &ForumButton, &HomeButton, &PayButton,
             &ServiceButton, &Logo, &TitleLabel}) {
        AddControl(control);
    }
    TitleLabel.OwnerWindow = Hwnd;
    // The label keeps the place Layout gives it and cuts a longer title
    // there; growing with the text it would cover the buttons and, attached
    // last, take their clicks.
    TitleLabel.SetAutoWidth(false, 0);
    TitleLabel.SetText(GAME_TITLE_TEXT, true);
    TitleLabel.SetTextColor(TITLE_TEXT_COLOR, true);

    View.Create(Hwnd, GAME_VIEW_START_RECT, L"about:blank");
    View.Notify.AddHandler(this, &CFormGame::OnWebNotify);
    View.BlockNewWindows = true;
    View.SetFullScreenAllowed(true);
    View.Navigate(gameUrl);
    return true;
}

void CFormGame::Layout() {
    // While the page shows full screen the title bar and frame are out of
    // sight and the view owns the whole window.
    if (PageFullScreen) {
        return;
    }
    RECT client{};
    plat::GetClientRect(Hwnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    const int titleHeight = TitleBar.GetImageHeight();

    const RECT titleBar{0, 0, w, titleHeight};
    TitleBar.SetRect(&titleBar);
    const RECT bottom{0, h - 1, w, h};
    BottomBorder.SetRect(&bottom);
    const RECT right{w - 1, titleHeight, w, h};
    RightBorder.SetRect(&right);
    const RECT left{0, titleHeight, 1, h};
    LeftBorder.SetRect(&left);

    // The window buttons sit flush against the right edge and each other.
    int x = w;
    for (CPXButton* button : {&CloseButton, &FullScreenButton, &MinimizeButton, &TrayButton}) {
        x -= button->GetImageWidth();
        const RECT rect = MakeRect(x, 0, button->GetImageWidth(), button->GetImageHeight());
        button->SetRect(&rect);
    }
    x -= REFRESH_GAP + RefreshButton.GetImageWidth();
    const RECT refresh =
        MakeRect(x, SHORTCUT_TOP, RefreshButton.GetImageWidth(), RefreshButton.GetImageHeight());
    RefreshButton.SetRect(&refresh);
    for (CPXButton* button : {&ServiceButton, &ForumButton, &HomeButton, &PayButton}) {
        x -= SHORTCUT_GAP + button->GetImageWidth();
        const RECT rect =
            MakeRect(x, SHORTCUT_TOP, button->GetImageWidth(), button->GetImageHeight());
        button->SetRect(&rect);
    }

    const RECT logo{LOGO_LEFT, LOGO_TOP, LOGO_LEFT + Logo.GetImageWidth(),
                    LOGO_TOP + Logo.GetImageHeight() - 2};
    Logo.SetRect(&logo);
    // In a narrow window the title gives way to the buttons.
    const int titleLeft = logo.right + TITLE_GAP;
    const int titleRight = std::max(
        titleLeft, std::min<int>(titleLeft + TITLE_WIDTH, PayButton.Rect.left - SHORTCUT_GAP));
    const RECT title{titleLeft, TITLE_TOP, titleRight, TITLE_BOTTOM};
    TitleLabel.SetRect(&title);

    // The browser fills the client area inside the frame, below the title bar.
    View.SetRect(RECT{1, titleHeight, w - 1, h - 1});
    View.Show(true);
    plat::UpdateWindow(Hwnd);
}

bool CFormGame::EnterFullScreen() {
    if (!plat::IsWindow(Hwnd)) {
        return false;
    }
    RECT work{};
    plat::GetWorkArea(&work);
    plat::SetWindowPos(Hwnd, HWND_TOP, 0, 0, work.right, work.bottom, SWP_SHOWWINDOW);
    Layout();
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
    Layout();
    plat::ShowWindow(Hwnd, SW_SHOWNORMAL);
    plat::UpdateWindow(Hwnd);
    FullScreen = false;
    return true;
}

bool CFormGame::OnLButtonDown(UINT flags, POINT* pt) {
    if (SizingHitTest(pt, true)) {
        return true;
    }
    CPXBaseControl* control = FindControlAt(pt);
    if (control == nullptr) {
        return false;
    }
    if (IsTitleArea(*this, control)) {
        // A window that fills the work area stays where it is.
        if (!FullScreen) {
            plat::SendWindowMessage(Hwnd, WM_SYSCOMMAND, SC_DRAG_MOVE, 0);
        }
        return true;
    }
    return control->OnLButtonDown(flags, pt);
}

bool CFormGame::OnLButtonUp(UINT flags, POINT* pt) {
    CPXBaseControl* control = FindControlAt(pt);
    if (control == nullptr) {
        return false;
    }
    control->OnLButtonUp(flags, pt);
    if (OpenShortcutPage({&HomeButton, &PayButton, &ForumButton, &ServiceButton}, control)) {
        return true;
    }
    if (control == &MinimizeButton) {
        plat::ShowWindow(Hwnd, SW_MINIMIZE);
    } else if (control == &FullScreenButton) {
        // The button shows the mode the click leaves.
        if (FullScreenButton.Checked != FullScreen) {
            FullScreenButton.Checked = FullScreen;
            FullScreenButton.SetState(CPXButton::STATE_REFRESH, true);
        }
        if (FullScreen) {
            ExitFullScreen();
        } else {
            EnterFullScreen();
        }
    } else if (control == &CloseButton) {
        if (plat::ShowMessageBox(Hwnd, L"正在游戏中，确认退出？", L"提示",
                                 MB_YESNO | MB_DEFBUTTON2) == IDYES) {
            Close();
        }
    } else if (control == &RefreshButton) {
        ShowRefreshMenu();
    } else if (control == &TrayButton) {
        HideToTray();
    }
    return true;
}

bool CFormGame::OnLButtonDblClk(UINT, POINT* pt) {
    if (!IsTitleArea(*this, FindControlAt(pt))) {
        return false;
    }
    // FullScreenButton catches up at its next click.
    if (FullScreen) {
        ExitFullScreen();
    } else {
        EnterFullScreen();
    }
    return true;
}

bool CFormGame::OnMouseMove(UINT flags, POINT* pt) {
    const bool handled = CPXForm::OnMouseMove(flags, pt);
    SizingHitTest(pt, false);
    // A size change made with the borders is laid out here.
    Layout();
    return handled;
}

void CFormGame::OnActivate() {
    Layout();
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
    switch (msg) {
    case WM_DESTROY:
        RemoveTrayIcon();
        break;
    case UM_TRAY_NOTIFY:
        OnTrayNotify(static_cast<UINT>(lParam));
        break;
    case WM_TIMER:
        if (wParam == PAGE_RELOAD_TIMER && ReloadDue) {
            CancelDueReload();
            ReloadFailedPage();
        }
        break;
    default:
        return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
    }
    return 0;
}

void CFormGame::OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender sender) {
    switch (code) {
    case WN_BEFORE_NAVIGATE:
        // The page lets the player go back to the login screen; the
        // navigation itself goes on.
        if (View.GetUrl().find(L"wd_returnlogin=1") != std::wstring::npos) {
            Close();
            break;
        }
        // The page is being replaced (the player's refresh, say): a reload
        // still due for a failed one would throw the new one away.
        CancelDueReload();
        break;
    case WN_TITLE_CHANGE: {
        const auto* title = reinterpret_cast<const wchar_t*>(sender);
        const std::wstring copy = title != nullptr ? title : L"";
        TitleLabel.SetText(copy.c_str(), true);
        break;
    }
    case WN_OPEN_EXTERNAL:
        OpenInBrowser(View.GetUrl());
        break;
    case WN_ENTER_FULLSCREEN:
        EnterPageFullScreen();
        break;
    case WN_LEAVE_FULLSCREEN:
        LeavePageFullScreen();
        break;
    case WN_PAGE_FAILED:
        ReloadFailedPage();
        break;
    default:
        break;
    }
}

void CFormGame::EnterPageFullScreen() {
    RECT monitor{};
    if (PageFullScreen || !plat::GetMonitorArea(&monitor) ||
        !plat::GetWindowRect(Hwnd, &WindowRectBeforePage)) {
        return;
    }
    PageFullScreen = true;
    const int width = monitor.right - monitor.left;
    const int height = monitor.bottom - monitor.top;
    plat::SetWindowPos(Hwnd, HWND_TOP, monitor.left, monitor.top, width, height, SWP_SHOWWINDOW);
    View.SetRect(RECT{0, 0, width, height});
    View.Show(true);
}

void CFormGame::LeavePageFullScreen() {
    if (!PageFullScreen) {
        return;
    }
    PageFullScreen = false;
    const RECT& before = WindowRectBeforePage;
    plat::SetWindowPos(Hwnd, HWND_TOP, before.left, before.top, before.right - before.left,
                       before.bottom - before.top, SWP_SHOWWINDOW);
    Layout();
}

void CFormGame::ReloadFailedPage() {
    constexpr auto RELOAD_INTERVAL = std::chrono::minutes(1);
    const auto now = PageReloadClock();
    if (PageReloaded && now - LastPageReload < RELOAD_INTERVAL) {
        // Not in a loop, but not left blank either: the reload comes once
        // the minute is over.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(RELOAD_INTERVAL - (now - LastPageReload));
        ReloadDue = plat::SetTimer(Hwnd, PAGE_RELOAD_TIMER, static_cast<UINT>(wait.count()));
        return;
    }
    CancelDueReload();
    PageReloaded = true;
    LastPageReload = now;
    View.Refresh();
}

void CFormGame::CancelDueReload() {
    if (ReloadDue) {
        ReloadDue = false;
        plat::KillTimer(Hwnd, PAGE_RELOAD_TIMER);
    }
}

BOOL CFormGame::PreTranslateMessage(MSG* msg) {
    if (msg->message < WM_KEYDOWN || msg->message > 0x0109) {
        return false;
    }
    bool forward = msg->message == WM_KEYUP;
    if (!forward) {
        const WPARAM key = msg->wParam;
        const bool clipboardKey =
            (key == 'C' || key == 'V' || key == 'X') && plat::IsKeyDown(VK_CONTROL);
        forward = clipboardKey || key == VK_TAB || key == VK_RETURN || key == VK_DELETE;
    }
    return forward ? View.PreTranslateMessage(msg) : false;
}
