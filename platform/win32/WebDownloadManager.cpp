// The engine asks its host for a download manager before it saves anything:
// the host takes every download, so the engine never opens its save dialog,
// and the view hands the address on.
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

HRESULT STDMETHODCALLTYPE CWebBrowserSite::QueryService(REFGUID service, REFIID riid,
                                                        void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // The service's id is the interface's own.
    if (service == __uuidof(IDownloadManager)) {
        return QueryInterface(riid, object);
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::Download(IMoniker* moniker, IBindCtx* context, DWORD,
                                                    LONG, BINDINFO*, LPCOLESTR, LPCOLESTR redirect,
                                                    UINT) {
    std::wstring url;
    if (redirect != nullptr && *redirect != L'\0') {
        url = redirect;
    } else if (moniker != nullptr) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name != nullptr) {
            url = name;
            ::CoTaskMemFree(name);
        }
    }
    if (Owner != nullptr && !url.empty()) {
        Owner->DownloadRequested(url);
    }
    // Taken: the engine itself downloads nothing.
    return S_OK;
}

} // namespace plat::win32
