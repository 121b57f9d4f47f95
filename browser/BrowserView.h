// The child area of a form in which the launcher shows web pages. It turns
// the engine's events into web notifications for its form and carries the
// launcher's browser policy: no window of its own (new-window requests,
// downloads and ".exe" addresses are handed to the form, web addresses only
// and never in a loop), no error page, no scroll bars, no drop target. It
// knows nothing about the forms.
#pragma once

#include "browser/ExternalOpenGate.h"
#include "browser/WebNotify.h"
#include "platform/Types.h"
#include "platform/WebView.h"

#include <memory>
#include <string>

class CBrowserView : private plat::IWebViewEvents {
public:
    CBrowserView() = default;
    CBrowserView(const CBrowserView&) = delete;
    CBrowserView& operator=(const CBrowserView&) = delete;
    virtual ~CBrowserView();

    // The view inside parent at rect, loading initialUrl; its handle, or null
    // when parent is no live window. The drop target is off afterwards.
    HWND Create(HWND parent, const RECT& rect, const std::wstring& initialUrl);
    HWND GetHwnd() const;
    // Where the view sits in its parent (client coordinates), and whether it
    // shows; the forms move it as they would a child window.
    void SetRect(const RECT& rect);
    void Show(bool show);

    // A GET when postData is empty, else a form-urlencoded POST of exactly
    // those bytes. False when there is no view, nothing to load, or a body
    // the engine cannot send unchanged.
    bool Navigate(const std::wstring& url, const std::string& postData = {});
    // Reloads the page, reported as a navigation (WN_BEFORE_NAVIGATE, which
    // may cancel it). Like Navigate, recovers a page whose process stopped.
    void Refresh();
    // Ends the page's process until the next Navigate or Refresh, for a view
    // out of sight whose page is loaded anew before it shows again. Nothing
    // is notified for it.
    void ReleasePage();
    std::wstring GetUrl() const;
    void FocusDocument();
    // Whether pages loaded from now on may show an element full screen
    // (WN_ENTER_FULLSCREEN); until allowed their requests fail. The game
    // window allows it before its first Navigate, the login window never.
    void SetFullScreenAllowed(bool allowed);
    // Nonzero when the message was consumed; keyboard and mouse messages for
    // the view go to the engine first.
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWebNotify Notify;
    // Set by Navigate; cleared by the first committed document that is not
    // about:blank, which then becomes TopFrame.
    bool FirstNavigatePending = false;
    plat::WebFrameId TopFrame = nullptr;
    // The last address given to Navigate, or let through or blocked before a
    // navigation.
    std::wstring Url;
    // No caller changes it.
    bool HideScrollBars = true;
    // Reset before every navigation is reported; a WN_BEFORE_NAVIGATE handler
    // sets it to stop that navigation.
    bool CancelNavigation = false;
    // The engine opens no windows whatever this says; the forms set it.
    bool BlockNewWindows = false;
    // Set by a new-window request: the navigation the view then starts itself
    // is blocked and handed to the form.
    bool NewWindowPending = false;

protected:
    // The browser events, named after what the forms' authors know them by.
    void OnBeforeNavigate2(const std::wstring& url, bool& cancel);
    void OnNavigateComplete2(plat::WebFrameId frame, const std::wstring& url);
    void OnDocumentComplete(plat::WebFrameId frame, const std::wstring& url);
    void OnNavigateError(bool aborted);
    void OnNewWindow2(bool& cancel);
    void OnNewWindow3(bool& cancel, const std::wstring& url);
    void OnTitleChange(const std::wstring& text);

private:
    // A hand-out that the gate lets pass goes on to the form.
    bool MayHandOut(const std::wstring& url, plat::PlayerAction action);
    // Addresses that are neither loaded inside nor handed out.
    static bool IsShownInside(const std::wstring& url);

    void BeforeNavigate(const std::wstring& url, plat::WebFrameId frame, plat::PlayerAction action,
                        bool& cancel) override;
    void NewWindowRequested(const std::wstring& url, plat::PlayerAction action) override;
    void DownloadRequested(const std::wstring& url, plat::PlayerAction action) override;
    void FullScreenEntered() override;
    void FullScreenLeft() override;
    void PageFailed() override;
    void NavigationCommitted(const std::wstring& url, plat::WebFrameId frame) override;
    void DocumentFinished(const std::wstring& url, plat::WebFrameId frame) override;
    void NavigationFailed(const std::wstring& url, plat::WebFrameId frame, bool aborted) override;
    void TitleChanged(const std::wstring& title) override;

    std::unique_ptr<plat::IWebView> Engine;
    CExternalOpenGate Gate;
    // The player's action behind the navigation being decided, and behind
    // the pending new-window request.
    plat::PlayerAction NavigationAction = 0;
    plat::PlayerAction NewWindowAction = 0;
    // Inside Navigate for a page of the launcher's choosing: what it hands
    // out is the launcher's own doing, not the page's.
    bool LauncherNavigation = false;
};
