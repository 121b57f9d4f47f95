#include "forms/FormLogin.h"

#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "forms/ShortcutPages.h"
#include "forms/WorkAreaCentring.h"
#include "platform/Cursor.h"
#include "platform/Desktop.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "state/IniSettings.h"
#include "state/SystemIntegration.h"
#include "ui/SkinPicture.h"
#include "update/Counters.h"
#include "update/VersionCheck.h"

namespace {

// Popup with a system menu and a minimise box: no frame of the system's own.
constexpr DWORD LOGIN_STYLE_KEEP = 0x7F30FF7F;
constexpr DWORD LOGIN_STYLE_ADD = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD LOGIN_EX_STYLE_DROP = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
constexpr COLORREF LOGIN_COLOR_KEY = RGB(255, 128, 255);

constexpr WORD IDB_LOGIN_BACKGROUND = 183;
constexpr WORD IDB_CLOSE = 188;
constexpr WORD IDB_CLOSE_HOVER = 189;
constexpr WORD IDB_FORUM = 190;
constexpr WORD IDB_FORUM_HOVER = 191;
constexpr WORD IDB_MINIMIZE = 192;
constexpr WORD IDB_MINIMIZE_HOVER = 193;
constexpr WORD IDB_HOME = 194;
constexpr WORD IDB_HOME_HOVER = 195;
constexpr WORD IDB_PAY = 198;
constexpr WORD IDB_PAY_HOVER = 199;
constexpr WORD IDB_SERVICE = 200;
constexpr WORD IDB_SERVICE_HOVER = 201;

constexpr RECT BACKGROUND_RECT{0, 0, 1164, 704};
constexpr RECT CLOSE_RECT{978, 116, 1011, 148};
constexpr RECT MINIMIZE_RECT{948, 122, 971, 145};
constexpr RECT HOME_RECT{360, 152, 466, 193};
constexpr RECT SERVICE_RECT{877, 152, 983, 193};
constexpr RECT PAY_RECT{481, 152, 587, 193};
constexpr RECT FORUM_RECT{759, 152, 865, 193};
constexpr RECT STATUS_RECT{503, 376, 823, 402};
// Where the page shows once it has arrived; before that, and while the
// retry label is up, the view waits out of sight.
constexpr RECT BROWSER_RECT{398, 196, 929, 583};
constexpr RECT BROWSER_HIDDEN_RECT{-100, -100, -50, -50};

constexpr COLORREF STATUS_TEXT_COLOR = RGB(255, 255, 0);
constexpr int STATUS_FONT_SIZE = 26;
constexpr const wchar_t* STATUS_ERROR_TEXT = L"检测到您的网络异常，点击这里重试！";
constexpr const wchar_t* STATUS_RETRY_TEXT = L"正在检测您的网络环境，请稍后...";
// What marks the error text, and so a label that takes a retry click.
constexpr const wchar_t* STATUS_ERROR_MARK = L"异常";

constexpr const wchar_t* QUIT_QUESTION = L"此操作将退出游戏，是否继续？";
constexpr const wchar_t* QUIT_CAPTION = L"提示";
// Case-sensitive on purpose: the operator's pages spell it this way.
constexpr const wchar_t* ENTER_GAME_MARK = L"entergame=1";
constexpr WPARAM SC_MOVE_DRAG = 0xF011;

HWND PlacementLayer() {
    return GlobalModule().TopMost == 1 ? HWND_TOPMOST : HWND_TOP;
}

// While the game window is up the login screen stays hidden, whatever its
// page still reports.
bool InGame() {
    return GlobalModule().FormGame != nullptr;
}

HCURSOR HandCursor() {
    return plat::LoadSystemCursor(plat::CursorId::Hand);
}

void SetUpButton(CPXButton& button, WORD normal, WORD hover, const RECT& rect) {
    button.LoadStateImages(GlobalModule().Instance, normal, hover, hover);
    button.SetRect(&rect);
    button.Cursor = HandCursor();
}

bool IsKeyboardMessage(UINT message) {
    return message >= WM_KEYDOWN && message <= 0x0109;
}

// The keys the page gets from the login window's own message flow: typing
// helpers and the editing shortcuts, never the browser's shortcuts.
bool IsForwardedKey(const MSG& msg) {
    if (msg.message == WM_KEYUP) {
        return true;
    }
    const WPARAM key = msg.wParam;
    if ((key == 'C' || key == 'V' || key == 'X' || key == 'Z') && plat::IsKeyDown(VK_CONTROL)) {
        return true;
    }
    return key == VK_TAB || key == VK_RETURN || key == VK_DELETE;
}

} // namespace

CFormLogin::CFormLogin() = default;

CFormLogin::~CFormLogin() = default;

bool CFormLogin::InitWindow() {
    CGlobalModule& module = GlobalModule();
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance,
           module.FormBack.GetHwnd());
    plat::SetWindowStyle(Hwnd, (plat::GetWindowStyle(Hwnd) & LOGIN_STYLE_KEEP) | LOGIN_STYLE_ADD);
    DWORD exStyle = (plat::GetWindowExStyle(Hwnd) & ~LOGIN_EX_STYLE_DROP) | WS_EX_LAYERED;
    if (module.TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
    // Everything of the key colour lets the backdrop show and take clicks.
    plat::SetLayeredWindowAttributes(Hwnd, LOGIN_COLOR_KEY, 0, LWA_COLORKEY);

    // The page first: the engine starts its processes while the skin is
    // decoded below.
    View.Create(Hwnd, BROWSER_HIDDEN_RECT, L"about:blank");
    View.Notify.AddHandler(this, &CFormLogin::OnWebNotify);
    View.BlockNewWindows = true;
    View.Navigate(module.GetLoginUrl());
    View.FocusDocument();

    LoadSkinPicture(module.Instance, Background.Picture, IDB_LOGIN_BACKGROUND);
    Background.SliceMargins = {5, 5, 5, 5};
    Background.TransparentMode = false;
    Background.StretchPicture = true;
    Background.SetRect(&BACKGROUND_RECT);
    SetUpButton(CloseButton, IDB_CLOSE, IDB_CLOSE_HOVER, CLOSE_RECT);
    SetUpButton(MinimizeButton, IDB_MINIMIZE, IDB_MINIMIZE_HOVER, MINIMIZE_RECT);
    SetUpButton(HomeButton, IDB_HOME, IDB_HOME_HOVER, HOME_RECT);
    SetUpButton(ServiceButton, IDB_SERVICE, IDB_SERVICE_HOVER, SERVICE_RECT);
    SetUpButton(PayButton, IDB_PAY, IDB_PAY_HOVER, PAY_RECT);
    SetUpButton(ForumButton, IDB_FORUM, IDB_FORUM_HOVER, FORUM_RECT);
    // Later attached wins the hit test, so the buttons beat the background.
    AddControl(&Background);
    AddControl(&MinimizeButton);
    AddControl(&CloseButton);
    AddControl(&HomeButton);
    AddControl(&PayButton);
    AddControl(&ServiceButton);
    AddControl(&ForumButton);

    StatusLabel.SetRect(&STATUS_RECT);
    StatusLabel.SetTextColor(STATUS_TEXT_COLOR, false);
    StatusLabel.SetUnderline(true, false);
    StatusLabel.SetFontSize(STATUS_FONT_SIZE, 0, false);
    StatusLabel.SetText(L"", false);
    StatusLabel.Cursor = HandCursor();
    StatusLabel.OwnerWindow = Hwnd;
    AddControl(&StatusLabel);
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
    View.Navigate(GlobalModule().GetLoginUrl());
}

void CFormLogin::ReleaseLoginPage() {
    View.ReleasePage();
}

void CFormLogin::OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender) {
    switch (code) {
    case WN_DOCUMENT_COMPLETE:
        if (!IsActivated()) {
            MarkActivated();
        }
        break;
    case WN_NAVIGATE_ERROR:
    // A page whose process died or stopped answering shows nothing: to the
    // player that is the same as a page that never came.
    case WN_PAGE_FAILED:
        if (InGame()) {
            break;
        }
        if (ReturnedFromGame) {
            // The page behind the game was let go, so a failed reload has
            // nothing to fall back on: the player gets the retry label, with
            // the windows left where they are.
            ShowPageInPlace(false);
            break;
        }
        WriteIniString(L"Error", L"ErrorUrl", View.GetUrl());
        ShowLoginScreen(true);
        break;
    case WN_BEFORE_NAVIGATE:
        OnBeforeNavigate();
        break;
    case WN_NAVIGATE_COMPLETE:
        if (InGame()) {
            break;
        }
        if (ReturnedFromGame) {
            if (PageOutOfPlace) {
                ShowPageInPlace(true);
            }
            break;
        }
        ShowLoginScreen(false);
        StartVersionCheck();
        break;
    case WN_OPEN_EXTERNAL:
        OpenInBrowser(View.GetUrl());
        break;
    default:
        break;
    }
}

void CFormLogin::OnBeforeNavigate() {
    LastUrl = View.GetUrl();
    if (LastUrl.find(ENTER_GAME_MARK) == std::wstring::npos) {
        return;
    }
    // The game address is for the game window, not for this view. Posted,
    // so the game window is made after the engine has dropped the request.
    View.CancelNavigation = true;
    GameUrl = LastUrl;
    plat::PostWindowMessage(Hwnd, UM_ENTER_GAME, 0, 0);
}

void CFormLogin::ShowLoginScreen(bool error) {
    // The backdrop goes on screen first: a window manager links an owned
    // window to its owner only when the owner is already there, and
    // without that link raising the backdrop would bury the login window.
    // Both end up where they would in the other order.
    CFormBack& backdrop = GlobalModule().FormBack;
    if (!Retried) {
        plat::ShowWindow(Hwnd, SW_HIDE);
    }
    backdrop.ShowCenteredOnWorkArea(Retried);
    SetNetworkErrorState(error);
    LoginScreenPlaced = true;
}

void CFormLogin::ShowPageInPlace(bool arrived) {
    PageOutOfPlace = !arrived;
    if (arrived) {
        View.SetRect(BROWSER_RECT);
        return;
    }
    View.SetRect(BROWSER_HIDDEN_RECT);
    StatusLabel.SetText(STATUS_ERROR_TEXT, true);
    StatusLabel.Cursor = HandCursor();
}

void CFormLogin::SetNetworkErrorState(bool error) {
    // The login window never has a taskbar button; the backdrop has it.
    DWORD exStyle = (plat::GetWindowExStyle(Hwnd) & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
    if (GlobalModule().TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
    if (error) {
        View.SetRect(BROWSER_HIDDEN_RECT);
        StatusLabel.SetText(STATUS_ERROR_TEXT, true);
        StatusLabel.Cursor = HandCursor();
    } else {
        // Covers the label, whatever it still says.
        View.SetRect(BROWSER_RECT);
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOSIZE;
    if (Retried) {
        flags |= SWP_NOMOVE;
    } else {
        plat::ShowWindow(Hwnd, SW_HIDE);
    }
    // Where the backdrop goes too, so the two land on each other.
    const POINT centred = CentredOnWorkArea(Hwnd);
    plat::SetWindowPos(Hwnd, PlacementLayer(), centred.x, centred.y, 0, 0, flags);
    plat::ShowWindow(Hwnd, SW_SHOWNORMAL);
}

bool CFormLogin::OnLButtonUp(UINT flags, POINT* pt) {
    CPXBaseControl* control = FindControlAt(pt);
    if (control == nullptr) {
        return false;
    }
    control->OnLButtonUp(flags, pt);
    if (OpenShortcutPage({&HomeButton, &PayButton, &ForumButton, &ServiceButton}, control)) {
        return true;
    }
    if (control == &MinimizeButton) {
        // The login window is owned by the backdrop and goes with it.
        plat::ShowWindow(GlobalModule().FormBack.GetHwnd(), SW_MINIMIZE);
    } else if (control == &CloseButton) {
        if (plat::ShowMessageBox(Hwnd, QUIT_QUESTION, QUIT_CAPTION, MB_YESNO | MB_DEFBUTTON2) !=
            IDYES) {
            return false;
        }
        Close();
    } else if (control == &StatusLabel) {
        if (OffersRetry()) {
            Retry();
        }
    } else {
        return false;
    }
    return true;
}

bool CFormLogin::OffersRetry() const {
    return StatusLabel.Text.find(STATUS_ERROR_MARK) != std::wstring::npos;
}

void CFormLogin::Retry() {
    Retried = true;
    View.Navigate(GlobalModule().GetLoginUrl());
    StatusLabel.SetText(STATUS_RETRY_TEXT, true);
    StatusLabel.Cursor = plat::LoadSystemCursor(plat::CursorId::Arrow);
}

bool CFormLogin::IsOverRetryLabel(const MSG& msg) const {
    if (msg.hwnd != GlobalModule().FormBack.GetHwnd() || !OffersRetry()) {
        return false;
    }
    POINT pt = msg.pt;
    plat::ScreenToClient(Hwnd, &pt);
    return pt.x >= STATUS_RECT.left && pt.x < STATUS_RECT.right && pt.y >= STATUS_RECT.top &&
           pt.y < STATUS_RECT.bottom;
}

bool CFormLogin::OnLButtonDown(UINT flags, POINT* pt) {
    CPXBaseControl* control = FindControlAt(pt);
    if (control == nullptr) {
        return false;
    }
    if (control == &Background) {
        plat::SendWindowMessage(Hwnd, WM_SYSCOMMAND, SC_MOVE_DRAG, 0);
        return true;
    }
    return control->OnLButtonDown(flags, pt);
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
        if (plat::ShowMessageBox(Hwnd, QUIT_QUESTION, QUIT_CAPTION, MB_YESNO | MB_DEFBUTTON2) !=
            IDNO) {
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
    if (IsKeyboardMessage(msg->message)) {
        return IsForwardedKey(*msg) ? View.PreTranslateMessage(msg) : FALSE;
    }
    // Any press, wherever it lands, first puts the backdrop back under the
    // login window, so the two never drift apart.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN) {
        POINT origin{0, 0};
        plat::ClientToScreen(Hwnd, &origin);
        plat::SetWindowPos(GlobalModule().FormBack.GetHwnd(), HWND_TOP, origin.x, origin.y, 0, 0,
                           SWP_NOSIZE);
    }
    // Between the label's strokes this window is see-through and the click
    // lands on the backdrop, which would start a drag. While the label
    // offers a retry its whole rectangle takes the click, on release like
    // every control.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK) {
        RetryPressed = IsOverRetryLabel(*msg);
        return RetryPressed ? TRUE : FALSE;
    }
    if (msg->message == WM_LBUTTONUP && RetryPressed) {
        RetryPressed = false;
        if (IsOverRetryLabel(*msg)) {
            Retry();
            return TRUE;
        }
    }
    return FALSE;
}
