// The embedded web engine behind a browser view: a child area of a launcher
// window that shows web pages, and the events it raises while it does. The
// launcher's browser policy that does not depend on the launcher itself is
// the engine's: it never opens a window or dialog of its own (no print
// dialog, no full screen without the host's consent), never shows its own
// error page, starts no downloads (they are offered to the host instead),
// lets pages play sound without a click, and gives the page every key
// while acting on none itself (no reload, print, find, new window or
// history move because of a key).
//
// UI thread only. Events are raised synchronously from inside the engine's
// callbacks and from the calls below; a handler may call back into the view.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>

namespace plat {

// Identity of a page object (the top-level document or a frame); compared,
// never dereferenced.
using WebFrameId = const void*;

// The player's click or key press in a view that led to something, numbered
// from 1 in the order they came; 0 when the player did not act.
using PlayerAction = unsigned;

class IWebViewEvents {
public:
    // Before a navigation of any frame, reloads and redirects included, with
    // the address as the engine will request it, and the player's action
    // behind it. Setting cancel stops it; nothing else is reported for it.
    virtual void BeforeNavigate(const std::wstring& url, WebFrameId frame, PlayerAction action,
                                bool& cancel) = 0;
    // A page asked for a new window (script, link target, middle click). The
    // engine never opens one; url may be empty when the page gave none.
    virtual void NewWindowRequested(const std::wstring& url, PlayerAction action) = 0;
    // A page asked to download url (a download link, an answer meant to be
    // saved, the context menu's download item, an answer the engine cannot
    // show). The engine downloads nothing.
    virtual void DownloadRequested(const std::wstring& url, PlayerAction action) = 0;
    // The top-level document at url has been committed.
    virtual void NavigationCommitted(const std::wstring& url, WebFrameId frame) = 0;
    // The top-level document and everything in it has finished loading.
    virtual void DocumentFinished(const std::wstring& url, WebFrameId frame) = 0;
    // A top-level navigation failed: no connection, an HTTP status of 400 or
    // more, or aborted (stopped, or replaced by another navigation). The
    // engine's own error page is never shown; the old page stays.
    virtual void NavigationFailed(const std::wstring& url, WebFrameId frame, bool aborted) = 0;
    virtual void TitleChanged(const std::wstring& title) = 0;
    // The page shows an element full screen (see SetFullScreenAllowed): the
    // element covers the whole view; the window is the host's business.
    virtual void FullScreenEntered() = 0;
    // That has ended (Escape, the page itself, a new document, the page's
    // process gone); the host restores what it changed.
    virtual void FullScreenLeft() = 0;
    // The page's process ended (a crash, out of memory), or stopped
    // answering the player for several seconds; a page that waits for the
    // player (a script dialog, a leave prompt) or is busy for a moment has
    // not failed. Raised once per such episode; Navigate and Reload recover
    // the view.
    virtual void PageFailed() = 0;

protected:
    ~IWebViewEvents() = default;
};

class IWebView {
public:
    virtual ~IWebView() = default;

    // A handle that identifies the view's area, distinct from every platform
    // window; messages whose hwnd is this one belong to the view.
    virtual HWND GetHandle() const = 0;
    // Places the view at rect in its parent's client coordinates.
    virtual void SetRect(const RECT& rect) = 0;
    virtual void Show(bool show) = 0;

    // A GET. BeforeNavigate is raised for it before this returns, so a
    // handler can cancel it. False when there is nothing to load.
    virtual bool Navigate(const std::wstring& url) = 0;
    // A POST with "Content-Type: application/x-www-form-urlencoded" and
    // exactly the given body bytes; BeforeNavigate as for Navigate. False,
    // and nothing sent, when the engine cannot send these bytes unchanged
    // (see CanPostFormBody).
    virtual bool NavigatePost(const std::wstring& url, const std::string& body) = 0;
    // The current address again; BeforeNavigate is raised as for Navigate.
    // Navigate and Reload both end a page process that stopped answering
    // (or does not take the load within a moment, unless it asks the
    // player first) and load anew in a fresh one, without PageFailed.
    virtual void Reload() = 0;
    // Lets the page go until the next Navigate or Reload: its process ends
    // and its memory with it, and nothing is reported for that (no
    // PageFailed). For a view out of sight whose page will be loaded anew
    // anyway. Reload loads the last shown address again.
    virtual void ReleasePage() = 0;

    // Keyboard focus into the document, unless something inside the view
    // (a script dialog's field) already has it. The engine does this itself
    // whenever the view receives the focus.
    virtual void FocusDocument() = 0;
    // A keyboard or mouse message before its normal delivery: true when it
    // was addressed to the view (its handle or a window of the engine's
    // inside it) and the engine consumed it. Messages for anything else are
    // never consumed.
    virtual bool TranslateAccelerator(const MSG& msg) = 0;

    // From now on dropping files, links or text on the view does nothing.
    virtual void RefuseDrops() = 0;
    // No scroll bars in any document or frame.
    virtual void SetHideScrollBars(bool hide) = 0;
    // Off: right clicks show no menu at all; on: the engine's own menu.
    virtual void SetContextMenuEnabled(bool enabled) = 0;
    // Whether pages loaded from now on may show an element full screen;
    // while off, which is how a view starts, their requests are refused.
    virtual void SetFullScreenAllowed(bool allowed) = 0;
};

// A view inside parent (a launcher window) at rect, showing initialUrl.
// Null when parent is not a live window.
std::unique_ptr<IWebView> CreateWebView(HWND parent, const RECT& rect,
                                        const std::wstring& initialUrl, IWebViewEvents& events);

// Form bodies are submitted the way a page's own form is; that carries every
// body a form encoder produces (names and values of any bytes, escaped
// canonically), and nothing else.
bool CanPostFormBody(const std::string& body);

// Where cookies, local storage and the cache live from now on (created when
// missing). Takes effect for the first view or cache operation of the
// process and is ignored afterwards. Empty: kept in memory only.
void SetWebsiteDataFolder(const std::wstring& folder);

} // namespace plat
