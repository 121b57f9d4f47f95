/*
 * Gives the site its single COM identity. QueryInterface hands out each requested interface by
 * casting this one object, and a shared reference count deletes it when the last holder releases.
 */
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

HRESULT STDMETHODCALLTYPE CWebBrowserSite::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IUnknown maps to the client-site base every time, so identity comparisons of any two of its
    // interfaces agree.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (riid == __uuidof(IDocHostUIHandler)) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else if (riid == __uuidof(IDocHostShowUI)) {
        *object = static_cast<IDocHostShowUI*>(this);
    } else if (riid == IID_IServiceProvider) {
        *object = static_cast<IServiceProvider*>(this);
    } else if (riid == __uuidof(IDownloadManager)) {
        *object = static_cast<IDownloadManager*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CWebBrowserSite::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&References));
}

// The count starts at one for the creator, so that reference must also be released before the
// object can go.
ULONG STDMETHODCALLTYPE CWebBrowserSite::Release() {
    const LONG left = InterlockedDecrement(&References);
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

} // namespace plat::win32
