// The document's questions to its host: no 3-D borders, no help menu, no
// scroll bars while they are hidden, no context menu until the view allows
// one, and the browser's own shortcut keys kept from acting.
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    // S_OK: the host showed its menu (none at all); S_FALSE: the engine's own.
    return Owner != nullptr && Owner->ContextMenuEnabled() ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (info == nullptr || info->cbSize < sizeof(DOCHOSTUIINFO)) {
        return E_INVALIDARG;
    }
    DWORD flags =
        DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    if (Owner == nullptr || Owner->ScrollBarsHidden()) {
        flags |= DOCHOSTUIFLAG_SCROLL_NO;
    }
    info->dwFlags |= flags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ShowUI(DWORD, IOleInPlaceActiveObject*,
                                                  IOleCommandTarget*, IOleInPlaceFrame*,
                                                  IOleInPlaceUIWindow*) {
    // S_FALSE: the host adds no menus or tool bars of its own.
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::HideUI() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::UpdateUI() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnDocWindowActivate(BOOL) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnFrameWindowActivate(BOOL) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::TranslateAccelerator(LPMSG msg, const GUID*, DWORD) {
    // S_OK: handled by the host, so the engine does nothing with the key.
    if (msg != nullptr && Owner != nullptr && Owner->IsBrowserShortcut(*msg)) {
        return S_OK;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key != nullptr) {
        *key = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target != nullptr) {
        *target = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetExternal(IDispatch** external) {
    // Pages get no object of the launcher's to script.
    if (external != nullptr) {
        *external = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return S_FALSE;
}

} // namespace plat::win32
