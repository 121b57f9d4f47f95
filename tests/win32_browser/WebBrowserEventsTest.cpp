// The event sink driven the way the control calls it: arguments last first,
// most of them by reference, cancel answers written where the control reads
// them.
#include "platform/win32/WebBrowserEvents.h"

#include <exdispid.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using plat::win32::CWebBrowserEvents;

// Each handler appends a readable line to Calls and keeps the last frame, status and flags; every
// cancel is answered with CancelWith, so tests can check the answer is written back.
struct Recorder : plat::win32::IWebBrowserEventTarget {
    std::vector<std::wstring> Calls;
    IUnknown* LastFrame = nullptr;
    LONG LastStatus = 0;
    DWORD LastFlags = 0;
    bool CancelWith = false;

    void OnBeforeNavigate2(IUnknown* frame, const std::wstring& url, bool& cancel) override {
        Calls.push_back(L"before " + url);
        LastFrame = frame;
        cancel = CancelWith;
    }
    void OnNewWindow2(bool& cancel) override {
        Calls.push_back(L"new2");
        cancel = CancelWith;
    }
    void OnNewWindow3(const std::wstring& url, DWORD flags, bool& cancel) override {
        Calls.push_back(L"new3 " + url);
        LastFlags = flags;
        cancel = CancelWith;
    }
    void OnNavigateComplete2(IUnknown* frame, const std::wstring& url) override {
        Calls.push_back(L"complete " + url);
        LastFrame = frame;
    }
    void OnDocumentComplete(IUnknown* frame, const std::wstring& url) override {
        Calls.push_back(L"document " + url);
        LastFrame = frame;
    }
    void OnNavigateError(IUnknown* frame, const std::wstring& url, LONG status,
                         bool& cancel) override {
        Calls.push_back(L"error " + url);
        LastFrame = frame;
        LastStatus = status;
        cancel = CancelWith;
    }
    void OnTitleChange(const std::wstring& text) override { Calls.push_back(L"title " + text); }
};

// A page object: the control passes its IDispatch, identity is its IUnknown.
struct FakePage : IDispatch {
    // IUnknown and IDispatch give the same pointer, so comparing a frame against &Page as IUnknown
    // checks that the sink passes the page's identity.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts: the page lives in the fixture, so references are not counted and nothing is
    // freed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};

// Owns what the arguments point to while the sink is called.
struct Arguments {
    std::vector<VARIANT> Slots;     // first named argument first
    std::vector<VARIANT> Referents; // values of by-reference variants
    VARIANT_BOOL Cancel = VARIANT_FALSE;
    IDispatch* NewPage = nullptr;

    Arguments() {
        // Reserving matters: by-reference slots point into Referents, and a reallocation would
        // move the elements they point at; the largest call here, BeforeNavigate2, uses seven
        // slots and five referents.
        Slots.reserve(8);
        Referents.reserve(8);
    }
    // Referents own their BSTRs; in Slots only direct strings are owned, since a page slot was
    // stored without AddRef and by-reference slots point at memory held elsewhere.
    ~Arguments() {
        for (VARIANT& value : Referents) {
            ::VariantClear(&value);
        }
        for (VARIANT& value : Slots) {
            if (value.vt == VT_BSTR) {
                ::VariantClear(&value);
            }
        }
    }
    void Page(IDispatch* page) {
        VARIANT value;
        ::VariantInit(&value);
        // Stored without AddRef, which is why the destructor leaves page slots alone.
        value.vt = VT_DISPATCH;
        value.pdispVal = page;
        Slots.push_back(value);
    }
    void TextByReference(const wchar_t* text) {
        VARIANT inner;
        ::VariantInit(&inner);
        inner.vt = VT_BSTR;
        inner.bstrVal = ::SysAllocString(text);
        Referents.push_back(inner);
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BYREF | VT_VARIANT;
        // Points at the vector's last element, which stays in place only because of the reserve in
        // the constructor.
        value.pvarVal = &Referents.back();
        Slots.push_back(value);
    }
    void Text(const wchar_t* text) {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = ::SysAllocString(text);
        Slots.push_back(value);
    }
    void NumberByReference(LONG number) {
        VARIANT inner;
        ::VariantInit(&inner);
        inner.vt = VT_I4;
        inner.lVal = number;
        Referents.push_back(inner);
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BYREF | VT_VARIANT;
        value.pvarVal = &Referents.back();
        Slots.push_back(value);
    }
    void Number(LONG number) {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = number;
        Slots.push_back(value);
    }
    // Fills a by-reference position the handler is not given, such as BeforeNavigate2's target
    // frame name, post data and headers.
    void Empty() { TextByReference(L""); }
    void CancelSlot() {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BYREF | VT_BOOL;
        // The sink writes its answer through this pointer into Cancel, where the test reads it
        // after Fire.
        value.pboolVal = &Cancel;
        Slots.push_back(value);
    }
    void NewPageSlot() {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BYREF | VT_DISPATCH;
        // Gives NewWindow2 and NewWindow3 their out slot for a new page; the tests here never read
        // it.
        value.ppdispVal = &NewPage;
        Slots.push_back(value);
    }
    // Delivered last first, as IDispatch::Invoke takes them.
    HRESULT Fire(IDispatch* sink, DISPID id) {
        // The copy is shallow, so the reversed variants still point at Referents, Cancel and
        // NewPage; DISPPARAMS holds the last argument at index 0 and no named arguments.
        std::vector<VARIANT> reversed(Slots.rbegin(), Slots.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr);
    }
};

class WebBrowserEvents : public ::testing::Test {
protected:
    // The sink gets the Recorder's address; TearDown releases it before the fixture's members are
    // destroyed, so it never calls a destroyed Target.
    void SetUp() override { Sink = new CWebBrowserEvents(&Target); }
    void TearDown() override { Sink->Release(); }

    // Seven arguments in BeforeNavigate2's order: page, address, flags, frame name, post data,
    // headers, cancel.
    void BeforeNavigateArguments(Arguments& args, const wchar_t* url) {
        args.Page(&Page);
        args.TextByReference(url);
        args.NumberByReference(0);
        args.Empty();
        args.Empty();
        args.Empty();
        args.CancelSlot();
    }

    Recorder Target;
    FakePage Page;
    CWebBrowserEvents* Sink = nullptr;
};

TEST_F(WebBrowserEvents, BeforeNavigateHandsOnTheAddressAndFrameAndWritesTheCancelBack) {
    // A fresh Arguments each round starts Cancel at VARIANT_FALSE, so each round's result comes
    // only from that round's call.
    for (const bool cancel : {false, true}) {
        Target.CancelWith = cancel;
        Arguments args;
        BeforeNavigateArguments(args, L"http://game.example/x.exe?a=1");
        EXPECT_EQ(args.Fire(Sink, DISPID_BEFORENAVIGATE2), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"before http://game.example/x.exe?a=1");
        EXPECT_EQ(Target.LastFrame, static_cast<IUnknown*>(&Page));
        EXPECT_EQ(args.Cancel, cancel ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

TEST_F(WebBrowserEvents, EachFollowedEventReachesItsHandlerWithItsValues) {
    // Every cancel is answered true, so each cancellable event must write VARIANT_TRUE back.
    Target.CancelWith = true;
    {
        Arguments args;
        args.NewPageSlot();
        args.CancelSlot();
        EXPECT_EQ(args.Fire(Sink, DISPID_NEWWINDOW2), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"new2");
        EXPECT_EQ(args.Cancel, VARIANT_TRUE);
    }
    {
        Arguments args;
        args.NewPageSlot();
        args.CancelSlot();
        // NewWindow3's order is page, cancel, flags, context address, address; the handler is
        // expected to get the last one, the popup's address, not the context.
        args.Number(0x6);
        args.Text(L"http://game.example/");
        args.Text(L"http://pay.example/popup");
        EXPECT_EQ(args.Fire(Sink, DISPID_NEWWINDOW3), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"new3 http://pay.example/popup");
        EXPECT_EQ(Target.LastFlags, 0x6u);
        EXPECT_EQ(args.Cancel, VARIANT_TRUE);
    }
    {
        Arguments args;
        args.Page(&Page);
        args.TextByReference(L"http://game.example/client");
        EXPECT_EQ(args.Fire(Sink, DISPID_NAVIGATECOMPLETE2), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"complete http://game.example/client");
    }
    {
        Arguments args;
        args.Page(&Page);
        args.TextByReference(L"http://game.example/client");
        EXPECT_EQ(args.Fire(Sink, DISPID_DOCUMENTCOMPLETE), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"document http://game.example/client");
    }
    {
        Arguments args;
        args.Page(&Page);
        args.TextByReference(L"http://game.example/client");
        args.Empty();
        args.NumberByReference(static_cast<LONG>(0x800C0005)); // resource not found
        args.CancelSlot();
        EXPECT_EQ(args.Fire(Sink, DISPID_NAVIGATEERROR), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"error http://game.example/client");
        EXPECT_EQ(Target.LastStatus, static_cast<LONG>(0x800C0005));
        EXPECT_EQ(args.Cancel, VARIANT_TRUE);
    }
    {
        Arguments args;
        args.Text(L"游戏");
        EXPECT_EQ(args.Fire(Sink, DISPID_TITLECHANGE), S_OK);
        EXPECT_EQ(Target.Calls.back(), L"title 游戏");
    }
    // Six recorded calls for six events show that each dispatch reached exactly one handler.
    EXPECT_EQ(Target.Calls.size(), 6u);
}

TEST_F(WebBrowserEvents, OtherEventsWrongCountsAndADetachedSinkReachNobody) {
    Arguments none;
    // Events the sink does not follow, and ids that are no event at all, are answered
    // DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(none.Fire(Sink, DISPID_STATUSTEXTCHANGE), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(none.Fire(Sink, -5512), DISP_E_MEMBERNOTFOUND); // an ambient property
    Arguments short_;
    short_.Page(&Page);
    // One argument is too few for either event, so both are refused before any handler runs.
    EXPECT_EQ(short_.Fire(Sink, DISPID_BEFORENAVIGATE2), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(short_.Fire(Sink, DISPID_NAVIGATEERROR), DISP_E_BADPARAMCOUNT);
    EXPECT_TRUE(Target.Calls.empty());

    // After Detach the sink still answers S_OK but calls nothing, and Cancel keeps VARIANT_FALSE
    // although CancelWith is true.
    Sink->Detach();
    Target.CancelWith = true;
    Arguments args;
    BeforeNavigateArguments(args, L"http://game.example/");
    EXPECT_EQ(args.Fire(Sink, DISPID_BEFORENAVIGATE2), S_OK);
    EXPECT_TRUE(Target.Calls.empty());
    EXPECT_EQ(args.Cancel, VARIANT_FALSE);
}

TEST_F(WebBrowserEvents, AnswersForItsOwnInterfacesOnly) {
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    IDispatch* events = nullptr;
    ASSERT_EQ(Sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_EQ(Sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    ASSERT_EQ(Sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&events)),
              S_OK);
    // COM identity: the IUnknown and IDispatch pointers must be equal.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(dispatch));
    // A non-null seed shows that a refused query writes null into the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(Sink->QueryInterface(IID_IOleClientSite, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Each successful query added a reference, released here.
    unknown->Release();
    dispatch->Release();
    events->Release();
}

} // namespace
