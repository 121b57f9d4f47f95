// Script dialogs (alert, confirm) carry the launcher window's title instead
// of the engine's own caption, and the engine's help never opens.
#include "platform/win32/WebBrowserSite.h"

namespace plat::win32 {

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption,
                                                       DWORD type, LPOLESTR, DWORD,
                                                       LRESULT* result) {
    if (Owner == nullptr) {
        return S_FALSE; // the engine shows its own
    }
    std::wstring title = Owner->DialogTitle();
    if (title.empty() && caption != nullptr) {
        title = caption;
    }
    // Help buttons lead to the engine's help, which the launcher does not offer.
    const UINT style = static_cast<UINT>(type) & ~static_cast<UINT>(MB_HELP);
    const int answer = ::MessageBoxW(window != nullptr ? window : Owner->HostWindow(),
                                     text != nullptr ? text : L"", title.c_str(), style);
    if (result != nullptr) {
        *result = answer;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT,
                                                    IDispatch*) {
    return S_OK; // shown by the host: nothing at all
}

} // namespace plat::win32
