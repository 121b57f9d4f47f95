// In-place activation: the control draws into the view's host window and
// fills its client area. The frame has no menus, tool space or status bar
// to share, so those requests are declined.
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

// The view's host window is the window the control draws into. With no owner, or an owner without
// a window yet, the handle is null and the call fails with E_FAIL.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = Owner != nullptr ? Owner->HostWindow() : nullptr;
    return *window != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

// S_FALSE tells the control not to activate in place while no view owns the site.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::CanInPlaceActivate() {
    return Owner != nullptr ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnInPlaceActivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnUIActivate() {
    return S_OK;
}

// The site answers as its own frame, and the frame pointer carries a reference that the caller
// releases. There is no separate document window. Position and clip are both the host's whole
// client area, or an empty rectangle when there is no host.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetWindowContext(IOleInPlaceFrame** frame,
                                                            IOleInPlaceUIWindow** doc,
                                                            LPRECT position, LPRECT clip,
                                                            LPOLEINPLACEFRAMEINFO info) {
    if (frame == nullptr || doc == nullptr || position == nullptr || clip == nullptr ||
        info == nullptr) {
        return E_POINTER;
    }
    const HWND host = Owner != nullptr ? Owner->HostWindow() : nullptr;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *doc = nullptr;
    RECT area{};
    if (host != nullptr) {
        ::GetClientRect(host, &area);
    }
    *position = area;
    *clip = area;
    // No accelerators are offered, which matches TranslateAccelerator declining every key.
    info->fMDIApp = FALSE;
    info->hwndFrame = host;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnUIDeactivate(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnInPlaceDeactivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::DiscardUndoState() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::DeactivateAndUndo() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnPosRectChange(LPCRECT) {
    // The view sizes the control with its host window; the control has no
    // say in its own size.
    return S_OK;
}

// INPLACE_E_NOTOOLSPACE tells the control there is no border space for tool bars.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

// The site never grants border space, so setting it fails as well.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return OLE_E_INVALIDRECT;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return E_NOTIMPL;
}

// InsertMenus gives no menu to merge, so there is nothing to show here and the call just succeeds.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::RemoveMenus(HMENU) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::EnableModeless(BOOL) {
    return S_OK;
}

// S_FALSE leaves the message to the control, which handles the key itself.
HRESULT STDMETHODCALLTYPE CWebBrowserSite::TranslateAccelerator(LPMSG, WORD) {
    // The launcher windows have no accelerator table of their own.
    return S_FALSE;
}

} // namespace plat::win32
