#include "browser/BrowserView.h"

#include "browser/BrowserCache.h"

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// Script links and blank pages are the browser's own business: the form
// never hears of them and the view never stops them.
bool IsPassThrough(const std::wstring& url) {
    return StartsWith(url, L"javascript") || StartsWith(url, L"about:blank");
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
    const bool started =
        postData.empty() ? Engine->Navigate(url) : Engine->NavigatePost(url, postData);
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

std::wstring CBrowserView::GetUrl() const {
    return Url;
}

void CBrowserView::FocusDocument() {
    if (Engine) {
        Engine->FocusDocument();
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
    if (msg->hwnd != Engine->GetHandle()) {
        return 0;
    }
    return Engine->TranslateAccelerator(*msg) ? 1 : 0;
}

void CBrowserView::OnBeforeNavigate2(const std::wstring& url, bool& cancel) {
    CancelNavigation = false;
    if (!IsPassThrough(url)) {
        Url = url;
        unsigned code = WN_BEFORE_NAVIGATE;
        if (NewWindowPending || url.find(L".exe") != std::wstring::npos) {
            CancelNavigation = true;
            NewWindowPending = false;
            code = WN_OPEN_EXTERNAL;
        }
        Notify.Fire(code, 0, reinterpret_cast<WebNotifySender>(this));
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

void CBrowserView::BeforeNavigate(const std::wstring& url, plat::WebFrameId, bool& cancel) {
    OnBeforeNavigate2(url, cancel);
}

void CBrowserView::NewWindowRequested(const std::wstring& url) {
    bool cancel = false;
    OnNewWindow2(cancel);
    OnNewWindow3(cancel, url);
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
