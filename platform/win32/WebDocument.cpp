/*
 * Reaches the HTML document behind a hosted browser object and acts on it: turning off its body's
 * scroll bars, installing a UI handler, or focusing its window. DocumentOf goes from IWebBrowser2
 * through its Document to IHTMLDocument2; each other function starts there, returns quietly when
 * any step yields nothing, and releases every interface it obtained.
 */
#include "platform/win32/WebDocument.h"

#include <exdisp.h>

namespace plat::win32 {

// The caller owns the returned reference and must Release it; null means a null page, an object
// that is not a browser, or no document loaded yet.
IHTMLDocument2* DocumentOf(IUnknown* page) {
    if (page == nullptr) {
        return nullptr;
    }
    IWebBrowser2* browser = nullptr;
    if (FAILED(page->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) {
        return nullptr;
    }
    IDispatch* document = nullptr;
    HRESULT hr = browser->get_Document(&document);
    // The browser is released before hr is checked, since only the document is needed from here
    // on.
    browser->Release();
    if (FAILED(hr) || document == nullptr) {
        return nullptr;
    }
    IHTMLDocument2* html = nullptr;
    hr = document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
    document->Release();
    return SUCCEEDED(hr) ? html : nullptr;
}

void HideScrollBarsOf(IUnknown* page) {
    IHTMLDocument2* document = DocumentOf(page);
    if (document == nullptr) {
        return;
    }
    IHTMLElement* body = nullptr;
    if (SUCCEEDED(document->get_body(&body)) && body != nullptr) {
        IHTMLBodyElement* bodyElement = nullptr;
        if (SUCCEEDED(body->QueryInterface(IID_IHTMLBodyElement,
                                           reinterpret_cast<void**>(&bodyElement)))) {
            // put_scroll takes a BSTR, so the literal is allocated; if allocation fails the scroll
            // bars stay as they are.
            BSTR no = ::SysAllocString(L"no");
            if (no != nullptr) {
                bodyElement->put_scroll(no);
                ::SysFreeString(no);
            }
            bodyElement->Release();
        }
        body->Release();
    }
    document->Release();
}

void SetDocumentUIHandler(IUnknown* page, IDocHostUIHandler* handler) {
    IHTMLDocument2* document = DocumentOf(page);
    if (document == nullptr) {
        return;
    }
    ICustomDoc* custom = nullptr;
    if (SUCCEEDED(
            document->QueryInterface(__uuidof(ICustomDoc), reinterpret_cast<void**>(&custom)))) {
        // Whether the document accepted the handler is not reported to the caller.
        custom->SetUIHandler(handler);
        custom->Release();
    }
    document->Release();
}

void FocusDocumentOf(IUnknown* page) {
    IHTMLDocument2* document = DocumentOf(page);
    if (document == nullptr) {
        return;
    }
    IHTMLWindow2* window = nullptr;
    if (SUCCEEDED(document->get_parentWindow(&window)) && window != nullptr) {
        window->focus();
        window->Release();
    }
    document->Release();
}

} // namespace plat::win32
