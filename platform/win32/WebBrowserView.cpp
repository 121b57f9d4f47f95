// The browser view's engine on Windows: the WebBrowser control, hosted in a
// child window of the launcher window without any framework, its events
// turned into the neutral view events.
//
// How the control's events map:
// - BeforeNavigate2, for every frame. Loads the view starts itself are
//   announced before the control is asked (which some versions of the
//   control do only later, from the message loop), so a handler can stop
//   them before anything is requested; the control's own event for such a
//   load then passes without asking again.
// - NewWindow2 and NewWindow3: always cancelled, so no window is ever made;
//   NewWindow3 carries the address and is reported.
// - NavigateComplete2 / DocumentComplete of the top-level page object, which
//   is the control itself; every document also loses its scroll bars.
// - NavigateError: always cancelled, so the engine's error page never shows;
//   reported once per navigation, for the top-level page only.
// - TitleChange.
// Downloads reach the host through the site's download manager. Refresh of
// the control raises no BeforeNavigate2 and cannot recover a failed load, so
// Reload navigates to the current address again instead. The control runs
// pages inside this process: there is no page process to lose or to end, so
// PageFailed is never raised and ReleasePage only leaves a blank page.
#include "platform/WebView.h"
#include "platform/win32/BrowserEmulation.h"
#include "platform/win32/WebBrowserEvents.h"
#include "platform/win32/WebBrowserSite.h"
#include "platform/win32/WebDocument.h"
#include "platform/win32/WebPlayerInput.h"
#include "platform/win32/WebShortcutKeys.h"

#include <cstring>
#include <exdisp.h>
#include <memory>
#include <mshtmhst.h>
#include <mshtml.h>
#include <mutex>
#include <ocidl.h>
#include <ole2.h>
#include <windows.h>

namespace plat::win32 {
namespace {

constexpr wchar_t HOST_CLASS[] = L"KelvoWebViewHost";
constexpr wchar_t POST_HEADERS[] = L"Content-Type: application/x-www-form-urlencoded\r\n";
// NewWindow3's flag for a window the player's own input asked for.
constexpr DWORD NEW_WINDOW_USER_INITIATED = 0x2;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// Addresses that never become the page to reload.
bool IsScriptOrBlank(const std::wstring& url) {
    return url.empty() || StartsWith(url, L"javascript:") || StartsWith(url, L"about:");
}

// COM and OLE for the control's thread, once: the launcher's entry point
// starts them too, and a second start on the same thread only counts.
void EnsureOle() {
    thread_local bool started = false;
    if (!started) {
        started = true;
        ::OleInitialize(nullptr);
    }
}

template <typename T>
void ReleaseAndClear(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

class CWin32WebView final : public IWebView, private IWebSiteOwner, private IWebBrowserEventTarget {
public:
    CWin32WebView(HWND parent, IWebViewEvents& events) : Parent(parent), Events(events) {}

    ~CWin32WebView() override {
        *Alive = false;
        if (Host != nullptr && ::IsWindow(Host)) {
            ::DestroyWindow(Host); // tears the control down on its way
        }
        TearDown();
    }

    CWin32WebView(const CWin32WebView&) = delete;
    CWin32WebView& operator=(const CWin32WebView&) = delete;

    bool Init(const RECT& rect, const std::wstring& initialUrl) {
        if (Parent == nullptr || !::IsWindow(Parent) || !RegisterHostClass()) {
            return false;
        }
        Host = ::CreateWindowExW(
            0, HOST_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, Parent, nullptr,
            ::GetModuleHandleW(nullptr), this);
        if (Host == nullptr) {
            return false;
        }
        Input = std::make_unique<CWebPlayerInput>(Host);
        // Without the control the view stays an empty area, and every load
        // fails at once (see FailWithoutControl).
        if (!CreateControl()) {
            TearDown();
            ControlMissing = true;
        }
        if (!initialUrl.empty()) {
            Navigate(initialUrl);
        }
        return true;
    }

    HWND GetHandle() const override { return Host; }

    void SetRect(const RECT& rect) override {
        if (Host != nullptr) {
            ::MoveWindow(Host, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         TRUE);
        }
    }

    void Show(bool show) override {
        if (Host != nullptr) {
            ::ShowWindow(Host, show ? SW_SHOWNA : SW_HIDE);
        }
    }

    bool Navigate(const std::wstring& url) override {
        if (Browser == nullptr || url.empty()) {
            FailWithoutControl(url);
            return false;
        }
        Released = false;
        if (!Announce(url)) {
            return true; // stopped by a handler: nothing is requested
        }
        return NavigateTo(url, nullptr, nullptr);
    }

    bool NavigatePost(const std::wstring& url, const std::string& body) override {
        if (Browser == nullptr || url.empty()) {
            FailWithoutControl(url);
            return false;
        }
        SAFEARRAY* bytes = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(body.size()));
        if (bytes == nullptr) {
            return false;
        }
        void* data = nullptr;
        if (FAILED(::SafeArrayAccessData(bytes, &data))) {
            ::SafeArrayDestroy(bytes);
            return false;
        }
        if (!body.empty()) {
            std::memcpy(data, body.data(), body.size());
        }
        ::SafeArrayUnaccessData(bytes);
        VARIANT post;
        ::VariantInit(&post);
        post.vt = VT_ARRAY | VT_UI1;
        post.parray = bytes;
        VARIANT headers;
        ::VariantInit(&headers);
        headers.vt = VT_BSTR;
        headers.bstrVal = ::SysAllocString(POST_HEADERS);
        bool started = false;
        if (headers.bstrVal != nullptr) {
            Released = false;
            started = !Announce(url) || NavigateTo(url, &post, &headers);
        }
        ::VariantClear(&post);
        ::VariantClear(&headers);
        return started;
    }

    void Reload() override {
        if (Browser == nullptr) {
            FailWithoutControl(Current);
            return;
        }
        std::wstring url = Current;
        if (url.empty()) {
            BSTR location = nullptr;
            if (SUCCEEDED(Browser->get_LocationURL(&location)) && location != nullptr) {
                url.assign(location, ::SysStringLen(location));
            }
            ::SysFreeString(location);
        }
        if (url.empty()) {
            return;
        }
        Released = false;
        if (Announce(url)) {
            NavigateTo(url, nullptr, nullptr);
        }
    }

    void ReleasePage() override {
        if (Browser == nullptr || Released) {
            return;
        }
        // Quiet from here on: the blank page is nobody's business.
        Released = true;
        Announced.clear();
        NavigateTo(L"about:blank", nullptr, nullptr);
    }

    void FocusDocument() override {
        if (Browser == nullptr || Host == nullptr) {
            return;
        }
        // A script dialog's field or the document already has the keyboard.
        const HWND focus = ::GetFocus();
        if (focus != nullptr && focus != Host && ::IsChild(Host, focus)) {
            return;
        }
        FocusDocumentOf(Browser);
    }

    bool TranslateAccelerator(const MSG& msg) override {
        if (Object == nullptr || Host == nullptr || msg.hwnd == nullptr) {
            return false;
        }
        if (msg.hwnd != Host && !::IsChild(Host, msg.hwnd)) {
            return false;
        }
        if (IsBrowserShortcutKey(msg)) {
            return true; // swallowed: the engine never acts on it
        }
        IOleInPlaceActiveObject* active = nullptr;
        if (FAILED(Object->QueryInterface(IID_IOleInPlaceActiveObject,
                                          reinterpret_cast<void**>(&active)))) {
            return false;
        }
        MSG copy = msg;
        const bool consumed = active->TranslateAccelerator(&copy) == S_OK;
        active->Release();
        return consumed;
    }

    void RefuseDrops() override {
        if (Browser != nullptr) {
            Browser->put_RegisterAsDropTarget(VARIANT_FALSE);
        }
    }

    void SetHideScrollBars(bool hide) override {
        if (hide == HideScrollBars) {
            return;
        }
        // Documents ask for the host's flags as they load; the one shown
        // now is told directly.
        HideScrollBars = hide;
        if (hide) {
            HideScrollBarsOf(Browser);
        }
    }

    void SetContextMenuEnabled(bool enabled) override { ContextMenu = enabled; }

    // The control gives pages no full screen of their own: there is nothing
    // to grant or to refuse.
    void SetFullScreenAllowed(bool allowed) override { FullScreenAllowed = allowed; }

private:
    static bool RegisterHostClass() {
        static std::once_flag once;
        static bool registered = false;
        std::call_once(once, [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = &CWin32WebView::HostProc;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = HOST_CLASS;
            registered = ::RegisterClassExW(&windowClass) != 0 ||
                         ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        });
        return registered;
    }

    static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* view = reinterpret_cast<CWin32WebView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (view != nullptr) {
            switch (msg) {
            case WM_SIZE:
                view->FitControl();
                return 0;
            case WM_SETFOCUS:
                view->FocusDocument();
                return 0;
            case WM_DESTROY:
                view->TearDown();
                break;
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                view->Host = nullptr;
                view->Input.reset();
                break;
            default:
                break;
            }
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    bool CreateControl() {
        EnsureOle();
        // The document mode is read when the control first loads its engine.
        EnsureBrowserEmulation();
        Site = new (std::nothrow) CWebBrowserSite(this);
        if (Site == nullptr) {
            return false;
        }
        if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IOleObject, reinterpret_cast<void**>(&Object)))) {
            Object = nullptr;
            return false;
        }
        if (FAILED(Object->SetClientSite(Site))) {
            return false;
        }
        ::OleSetContainedObject(Object, TRUE);
        RECT area{};
        ::GetClientRect(Host, &area);
        if (FAILED(Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, Site, 0, Host, &area))) {
            return false;
        }
        if (FAILED(Object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&Browser)))) {
            Browser = nullptr;
            return false;
        }
        if (FAILED(Browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&Identity)))) {
            Identity = nullptr;
            return false;
        }
        if (!Advise()) {
            return false;
        }
        // Script errors never open a dialog.
        Browser->put_Silent(VARIANT_TRUE);
        return true;
    }

    bool Advise() {
        Sink = new (std::nothrow) CWebBrowserEvents(this);
        if (Sink == nullptr) {
            return false;
        }
        IConnectionPointContainer* container = nullptr;
        if (FAILED(Browser->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(&container)))) {
            return false;
        }
        const HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &Point);
        container->Release();
        if (FAILED(found) || Point == nullptr) {
            Point = nullptr;
            return false;
        }
        if (FAILED(Point->Advise(static_cast<IDispatch*>(Sink), &Cookie))) {
            ReleaseAndClear(Point);
            return false;
        }
        return true;
    }

    // Idempotent: the host window's end and the view's end both come here.
    void TearDown() {
        if (Sink != nullptr) {
            Sink->Detach(); // nothing the control says from now on reaches us
        }
        if (Point != nullptr) {
            Point->Unadvise(Cookie);
            ReleaseAndClear(Point);
        }
        ReleaseAndClear(Sink);
        ReleaseAndClear(Identity);
        if (Browser != nullptr) {
            Browser->Stop();
            ReleaseAndClear(Browser);
        }
        if (Object != nullptr) {
            IOleInPlaceObject* inPlace = nullptr;
            if (SUCCEEDED(Object->QueryInterface(IID_IOleInPlaceObject,
                                                 reinterpret_cast<void**>(&inPlace)))) {
                inPlace->InPlaceDeactivate();
                inPlace->Release();
            }
            Object->Close(OLECLOSE_NOSAVE);
            Object->SetClientSite(nullptr);
            ReleaseAndClear(Object);
        }
        if (Site != nullptr) {
            Site->Detach();
            ReleaseAndClear(Site);
        }
    }

    void FitControl() {
        if (Object == nullptr || Host == nullptr) {
            return;
        }
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(Object->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&inPlace)))) {
            RECT area{};
            ::GetClientRect(Host, &area);
            inPlace->SetObjectRects(&area, &area);
            inPlace->Release();
        }
    }

    // A system without the control (or one that refused to start it) would
    // otherwise leave the launcher waiting for a page that never comes, with
    // nothing on screen: each load the launcher asks for fails at once
    // instead, as a load without a network does.
    void FailWithoutControl(const std::wstring& url) {
        if (!ControlMissing || Host == nullptr || url.empty()) {
            return;
        }
        Current = url;
        Events.NavigationFailed(url, nullptr, StartsWith(url, L"about:"));
    }

    // Raises BeforeNavigate for a load the view starts itself. False when a
    // handler stopped it or the view went meanwhile.
    bool Announce(const std::wstring& url) {
        bool cancel = false;
        const auto alive = Alive;
        Events.BeforeNavigate(url, Identity, 0, cancel);
        if (!*alive || cancel || Browser == nullptr) {
            return false;
        }
        LetThrough(url);
        Announced = url;
        return true;
    }

    // A top-level navigation on its way: its failure may be reported again.
    void LetThrough(const std::wstring& url) {
        ErrorReported = false;
        if (!IsScriptOrBlank(url)) {
            Current = url;
        }
    }

    // The control's own event for the load last announced: the same address,
    // or with the slash the control adds to a bare host.
    bool TakeAnnounced(const std::wstring& url) {
        if (Announced.empty() || (url != Announced && url != Announced + L"/")) {
            return false;
        }
        Announced.clear();
        return true;
    }

    // A handler of an event the control raises from inside Navigate2 may end
    // the view: nothing of the view is touched after it unless it is still
    // alive.
    bool NavigateTo(const std::wstring& url, VARIANT* post, VARIANT* headers) {
        VARIANT address;
        ::VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = ::SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
        if (address.bstrVal == nullptr) {
            return false;
        }
        VARIANT empty;
        ::VariantInit(&empty);
        IWebBrowser2* browser = Browser;
        browser->AddRef();
        const auto alive = Alive;
        const HRESULT hr = browser->Navigate2(&address, &empty, &empty, post ? post : &empty,
                                              headers ? headers : &empty);
        if (*alive && Browser != nullptr) {
            Browser->put_Silent(VARIANT_TRUE);
        }
        browser->Release();
        ::VariantClear(&address);
        return SUCCEEDED(hr);
    }

    bool IsTopLevel(IUnknown* frame) const { return frame != nullptr && frame == Identity; }

    // The document's own UI handler: the same answers as the site's, for
    // documents that would otherwise ask a default one.
    void InstallDocumentHandler() {
        if (Site != nullptr) {
            SetDocumentUIHandler(Browser, static_cast<IDocHostUIHandler*>(Site));
        }
    }

    // IWebSiteOwner
    HWND HostWindow() const override { return Host; }
    bool ContextMenuEnabled() const override { return ContextMenu; }
    bool ScrollBarsHidden() const override { return HideScrollBars; }
    bool IsBrowserShortcut(const MSG& msg) const override { return IsBrowserShortcutKey(msg); }

    std::wstring DialogTitle() const override {
        const HWND top = Host != nullptr ? ::GetAncestor(Host, GA_ROOT) : nullptr;
        if (top == nullptr) {
            return {};
        }
        wchar_t title[256] = {};
        ::GetWindowTextW(top, title, static_cast<int>(sizeof(title) / sizeof(title[0])));
        return title;
    }

    void DownloadRequested(const std::wstring& url) override {
        if (!Released) {
            Events.DownloadRequested(url, Input ? Input->Recent() : 0);
        }
    }

    // IWebBrowserEventTarget
    void OnBeforeNavigate2(IUnknown* frame, const std::wstring& url, bool& cancel) override {
        if (Released) {
            return; // the blank page of a released view
        }
        if (IsTopLevel(frame) && TakeAnnounced(url)) {
            return; // asked already
        }
        const auto alive = Alive;
        Events.BeforeNavigate(url, frame, Input ? Input->Recent() : 0, cancel);
        if (*alive && !cancel && IsTopLevel(frame)) {
            LetThrough(url);
        }
    }

    void OnNewWindow2(bool& cancel) override { cancel = true; }

    void OnNewWindow3(const std::wstring& url, DWORD flags, bool& cancel) override {
        cancel = true;
        if (Released || !Input) {
            return;
        }
        const PlayerAction action =
            (flags & NEW_WINDOW_USER_INITIATED) == 0
                ? 0
                : (Input->Recent() != 0 ? Input->Recent() : Input->Latest());
        Events.NewWindowRequested(url, action);
    }

    void OnNavigateComplete2(IUnknown* frame, const std::wstring& url) override {
        if (Released || !IsTopLevel(frame)) {
            return;
        }
        // Whatever was announced has been asked for by now.
        Announced.clear();
        if (!IsScriptOrBlank(url)) {
            Current = url;
        }
        const auto alive = Alive;
        Events.NavigationCommitted(url, frame);
        if (*alive) {
            InstallDocumentHandler();
        }
    }

    void OnDocumentComplete(IUnknown* frame, const std::wstring& url) override {
        if (Released) {
            return;
        }
        if (HideScrollBars) {
            HideScrollBarsOf(frame);
        }
        if (IsTopLevel(frame)) {
            Events.DocumentFinished(url, frame);
        }
    }

    void OnNavigateError(IUnknown* frame, const std::wstring& url, LONG status,
                         bool& cancel) override {
        // Never the engine's error page; a stopped load shows none anyway.
        cancel = status != E_ABORT;
        if (Released || !IsTopLevel(frame)) {
            return;
        }
        Announced.clear();
        if (ErrorReported) {
            return;
        }
        // A blank page that did not come is no failure of the network.
        const bool aborted = status == E_ABORT || StartsWith(url, L"about:");
        ErrorReported = !aborted;
        Events.NavigationFailed(url, frame, aborted);
    }

    void OnTitleChange(const std::wstring& text) override {
        if (!Released) {
            Events.TitleChanged(text);
        }
    }

    HWND Parent;
    HWND Host = nullptr;
    IWebViewEvents& Events;
    CWebBrowserSite* Site = nullptr;
    IOleObject* Object = nullptr;
    IWebBrowser2* Browser = nullptr;
    IUnknown* Identity = nullptr; // the control's, which is the top-level page's
    CWebBrowserEvents* Sink = nullptr;
    IConnectionPoint* Point = nullptr;
    DWORD Cookie = 0;
    std::unique_ptr<CWebPlayerInput> Input;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::wstring Current;   // the top-level address a reload asks for
    std::wstring Announced; // a load of ours already reported
    bool ContextMenu = false;
    bool HideScrollBars = false;
    bool FullScreenAllowed = false;
    bool Released = false;       // ReleasePage left a blank page; no load since
    bool ControlMissing = false; // the control could not be made for this view
    bool ErrorReported = false;  // the current navigation's failure was told
};

} // namespace
} // namespace plat::win32

namespace plat {

std::unique_ptr<IWebView> CreateWebView(HWND parent, const RECT& rect,
                                        const std::wstring& initialUrl, IWebViewEvents& events) {
    auto view = std::make_unique<win32::CWin32WebView>(parent, events);
    if (!view->Init(rect, initialUrl)) {
        return nullptr;
    }
    return view;
}

// The control posts exactly the bytes it is given.
bool CanPostFormBody(const std::string&) {
    return true;
}

// The control keeps cookies, storage and its cache in the user's own
// Internet settings, where they survive restarts; there is no folder of the
// program's own to choose.
void SetWebsiteDataFolder(const std::wstring&) {}

} // namespace plat
