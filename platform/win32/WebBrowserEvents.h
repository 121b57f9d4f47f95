// The sink for the WebBrowser control's events: a small dispatch object that
// the control calls by number, which unpacks the arguments (passed in
// reverse order, most of them by reference) and hands them on as plain
// values, and writes the target's cancel answers back where the control
// reads them.
#pragma once

#include <exdisp.h>
#include <oaidl.h>
#include <string>
#include <windows.h>

namespace plat::win32 {

class IWebBrowserEventTarget {
public:
    // frame is the identity (IUnknown) of the page object the event is for.
    virtual void OnBeforeNavigate2(IUnknown* frame, const std::wstring& url, bool& cancel) = 0;
    virtual void OnNewWindow2(bool& cancel) = 0;
    virtual void OnNewWindow3(const std::wstring& url, DWORD flags, bool& cancel) = 0;
    virtual void OnNavigateComplete2(IUnknown* frame, const std::wstring& url) = 0;
    virtual void OnDocumentComplete(IUnknown* frame, const std::wstring& url) = 0;
    // status is an HRESULT or, for an answer of the server, its HTTP status.
    virtual void OnNavigateError(IUnknown* frame, const std::wstring& url, LONG status,
                                 bool& cancel) = 0;
    virtual void OnTitleChange(const std::wstring& text) = 0;

protected:
    ~IWebBrowserEventTarget() = default;
};

class CWebBrowserEvents final : public DWebBrowserEvents2 {
public:
    // Starts with one reference, the creator's.
    explicit CWebBrowserEvents(IWebBrowserEventTarget* target) : Target(target) {}
    CWebBrowserEvents(const CWebBrowserEvents&) = delete;
    CWebBrowserEvents& operator=(const CWebBrowserEvents&) = delete;

    // Events that still arrive afterwards are answered and dropped.
    void Detach() { Target = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Called by number only: no type information, no names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* badArgument) override;

private:
    ~CWebBrowserEvents() = default;

    IWebBrowserEventTarget* Target;
    LONG References = 1;
};

} // namespace plat::win32
