#include "browser/BrowserView.h"

#include "browser/BrowserCache.h"

#include <cwctype>

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// Script links and blank pages are the browser's own business: the form
// never hears of them and the view never stops them.
bool IsPassThrough(const std::wstring& url) {
    return StartsWith(url, L"javascript") || StartsWith(url, L"about:blank");
}

std::wstring SchemeOf(const std::wstring& url) {
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring::npos) {
        return {};
    }
    std::wstring scheme = url.substr(0, colon);
    for (wchar_t& c : scheme) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return scheme;
}

} // namespace

CBrowserView::~CBrowserView() {
    // The engine goes first, so that nothing it raises while it is torn down
    // reaches a half-destroyed view.
    Engine.reset();
}

HWND CBrowserView::Create(HWND parent, const RECT& rect, const std::wstring& initialUrl) {
    if (Engine) {
        return Engine->GetHandle();
    }
    UseLauncherWebsiteData();
    Engine = plat::CreateWebView(parent, rect, initialUrl, *this);
    if (!Engine) {
        return nullptr;
    }
    Engine->RefuseDrops();
    Engine->SetHideScrollBars(HideScrollBars);
    Engine->SetContextMenuEnabled(false);
    return Engine->GetHandle();
}

HWND CBrowserView::GetHwnd() const {
    return Engine ? Engine->GetHandle() : nullptr;
}

void CBrowserView::SetRect(const RECT& rect) {
    if (Engine) {
        Engine->SetRect(rect);
    }
}

void CBrowserView::Show(bool show) {
    if (Engine) {
        Engine->Show(show);
    }
}

bool CBrowserView::Navigate(const std::wstring& url, const std::string& postData) {
    Url = url;
    if (!Engine) {
        return false;
    }
    // A page the launcher chooses (not one a page asked to hand out).
    const bool launcher = !NewWindowPending;
    if (launcher) {
        Gate.Renew();
    }
    const bool outer = LauncherNavigation;
    LauncherNavigation = launcher;
    const bool started =
        postData.empty() ? Engine->Navigate(url) : Engine->NavigatePost(url, postData);
    LauncherNavigation = outer;
    if (!started) {
        return false;
    }
    FirstNavigatePending = true;
    TopFrame = nullptr;
    return true;
}

void CBrowserView::Refresh() {
    if (Engine) {
        Engine->Reload();
    }
}

void CBrowserView::ReleasePage() {
    if (Engine) {
        Engine->ReleasePage();
    }
}

std::wstring CBrowserView::GetUrl() const {
    return Url;
}

void CBrowserView::FocusDocument() {
    if (Engine) {
        Engine->FocusDocument();
    }
}

void CBrowserView::SetFullScreenAllowed(bool allowed) {
    if (Engine) {
        Engine->SetFullScreenAllowed(allowed);
    }
}

BOOL CBrowserView::PreTranslateMessage(MSG* msg) {
    if (!msg || !Engine) {
        return 0;
    }
    const bool keyboard = msg->message >= 0x0100 && msg->message <= 0x0109;
    const bool mouse = msg->message >= 0x0200 && msg->message <= 0x020E;
    if (!keyboard && !mouse) {
        return 0;
    }
    // Whether the message is the view's is the engine's to say: its window
    // may hold windows of the engine's own.
    return Engine->TranslateAccelerator(*msg) ? 1 : 0;
}

bool CBrowserView::IsShownInside(const std::wstring& url) {
    const std::wstring scheme = SchemeOf(url);
    return scheme == L"http" || scheme == L"https" || scheme == L"about" || scheme == L"data" ||
           scheme == L"blob" || scheme == L"file";
}

bool CBrowserView::MayHandOut(const std::wstring& url, plat::PlayerAction action) {
    return Gate.Allow(url, action);
}

void CBrowserView::OnBeforeNavigate2(const std::wstring& url, bool& cancel) {
    CancelNavigation = false;
    if (!IsPassThrough(url)) {
        const bool handOut = NewWindowPending || url.find(L".exe") != std::wstring::npos;
        const plat::PlayerAction action = NewWindowPending ? NewWindowAction : NavigationAction;
        if (handOut) {
            CancelNavigation = true;
            NewWindowPending = false;
            // Dropped without a word: no other scheme may reach the desktop,
            // nor a page that keeps handing out on its own.
            const bool mayGo =
                LauncherNavigation ? CExternalOpenGate::IsWebAddress(url) : MayHandOut(url, action);
            if (mayGo) {
                Url = url;
                Notify.Fire(WN_OPEN_EXTERNAL, 0, reinterpret_cast<WebNotifySender>(this));
            }
        } else if (!IsShownInside(url)) {
            // mailto: and other programs' schemes: nothing to load here and
            // nothing to hand out, and no failure either.
            CancelNavigation = true;
        } else {
            Url = url;
            Notify.Fire(WN_BEFORE_NAVIGATE, 0, reinterpret_cast<WebNotifySender>(this));
        }
    }
    if (CancelNavigation) {
        cancel = true;
    }
}

void CBrowserView::OnNavigateComplete2(plat::WebFrameId frame, const std::wstring& url) {
    if (FirstNavigatePending && url != L"about:blank") {
        FirstNavigatePending = false;
        TopFrame = frame;
        Notify.Fire(WN_NAVIGATE_COMPLETE, 0, reinterpret_cast<WebNotifySender>(this));
    }
    // From the first document on, right clicks get the engine's own menu.
    if (Engine) {
        Engine->SetContextMenuEnabled(true);
    }
}

void CBrowserView::OnDocumentComplete(plat::WebFrameId frame, const std::wstring&) {
    // Sub-frames lose their scroll bars through the engine's style for every
    // frame, so only the top-level document matters here.
    if (frame != nullptr && frame == TopFrame) {
        Notify.Fire(WN_DOCUMENT_COMPLETE, 0, reinterpret_cast<WebNotifySender>(this));
    }
}

void CBrowserView::OnNavigateError(bool aborted) {
    // A navigation that was stopped or replaced is no failure worth telling.
    if (!aborted) {
        Notify.Fire(WN_NAVIGATE_ERROR, 0, reinterpret_cast<WebNotifySender>(this));
    }
}

void CBrowserView::OnNewWindow2(bool& cancel) {
    cancel = BlockNewWindows;
}

void CBrowserView::OnNewWindow3(bool& cancel, const std::wstring& url) {
    cancel = BlockNewWindows;
    // A popup without an address of its own (an empty or blank window a
    // script fills) has nothing to hand out. Sending it through Navigate
    // would blank the current page, because blank addresses are never
    // blocked, and leave the pending flag to swallow the page's next real
    // navigation.
    if (url.empty() || IsPassThrough(url)) {
        return;
    }
    NewWindowPending = true;
    Navigate(url);
}

void CBrowserView::OnTitleChange(const std::wstring& text) {
    Notify.Fire(WN_TITLE_CHANGE, 0, reinterpret_cast<WebNotifySender>(text.c_str()));
}

void CBrowserView::BeforeNavigate(const std::wstring& url, plat::WebFrameId,
                                  plat::PlayerAction action, bool& cancel) {
    NavigationAction = action;
    OnBeforeNavigate2(url, cancel);
}

void CBrowserView::NewWindowRequested(const std::wstring& url, plat::PlayerAction action) {
    NewWindowAction = action;
    bool cancel = false;
    OnNewWindow2(cancel);
    OnNewWindow3(cancel, url);
}

void CBrowserView::DownloadRequested(const std::wstring& url, plat::PlayerAction action) {
    // The player gets the file from the desktop's browser, where downloads
    // go; it leaves the view the way a new window's address does.
    NewWindowRequested(url, action);
}

void CBrowserView::FullScreenEntered() {
    Notify.Fire(WN_ENTER_FULLSCREEN, 0, reinterpret_cast<WebNotifySender>(this));
}

void CBrowserView::FullScreenLeft() {
    Notify.Fire(WN_LEAVE_FULLSCREEN, 0, reinterpret_cast<WebNotifySender>(this));
}

void CBrowserView::PageFailed() {
    Notify.Fire(WN_PAGE_FAILED, 0, reinterpret_cast<WebNotifySender>(this));
}

void CBrowserView::NavigationCommitted(const std::wstring& url, plat::WebFrameId frame) {
    OnNavigateComplete2(frame, url);
}

void CBrowserView::DocumentFinished(const std::wstring& url, plat::WebFrameId frame) {
    OnDocumentComplete(frame, url);
}

void CBrowserView::NavigationFailed(const std::wstring&, plat::WebFrameId, bool aborted) {
    OnNavigateError(aborted);
}

void CBrowserView::TitleChanged(const std::wstring& title) {
    OnTitleChange(title);
}
