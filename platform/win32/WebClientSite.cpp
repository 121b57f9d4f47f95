// The control's client site: the container has no document to save and no
// moniker; the control is always shown in place.
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

HRESULT STDMETHODCALLTYPE CWebBrowserSite::SaveObject() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ShowObject() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::OnShowWindow(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

} // namespace plat::win32
