// The container's answers, asked the way the control and its documents ask
// them.
#include "platform/win32/WebBrowserSite.h"

#include <gtest/gtest.h>
#include <string>
#include <urlmon.h>
#include <vector>

namespace {

using plat::win32::CWebBrowserSite;

struct FakeOwner : plat::win32::IWebSiteOwner {
    // The handle is only compared by value; no window is made.
    HWND Window = reinterpret_cast<HWND>(0x1234);
    bool Menu = false;
    bool Hidden = true;
    std::vector<std::wstring> Downloads;

    HWND HostWindow() const override { return Window; }
    bool ContextMenuEnabled() const override { return Menu; }
    bool ScrollBarsHidden() const override { return Hidden; }
    // Only a pressed F5 counts as a shortcut, which TranslateAccelerator below reports as taken.
    bool IsBrowserShortcut(const MSG& msg) const override {
        return msg.message == WM_KEYDOWN && msg.wParam == VK_F5;
    }
    std::wstring DialogTitle() const override { return L"kelvoVarnhold"; }
    void DownloadRequested(const std::wstring& url) override { Downloads.push_back(url); }
};

// Returns the interface only on S_OK, else null; a returned pointer carries a reference the caller
// releases.
template <typename T>
T* Ask(IUnknown* object, REFIID riid) {
    T* face = nullptr;
    return object->QueryInterface(riid, reinterpret_cast<void**>(&face)) == S_OK ? face : nullptr;
}

class WebBrowserSite : public ::testing::Test {
protected:
    void SetUp() override { Site = new CWebBrowserSite(&Owner); }
    // Released through its IOleClientSite base, the same base Unknown() uses as the object's
    // IUnknown.
    void TearDown() override { static_cast<IOleClientSite*>(Site)->Release(); }
    IUnknown* Unknown() { return static_cast<IOleClientSite*>(Site); }

    FakeOwner Owner;
    CWebBrowserSite* Site = nullptr;
};

TEST_F(WebBrowserSite, EveryFaceHasTheSameIdentityAndLeadsToTheOthers) {
    // Every interface the control and its documents query on the site.
    const IID faces[] = {IID_IOleClientSite,       IID_IOleWindow,
                         IID_IOleInPlaceSite,      IID_IOleInPlaceFrame,
                         IID_IOleInPlaceUIWindow,  __uuidof(IDocHostUIHandler),
                         __uuidof(IDocHostShowUI), IID_IServiceProvider};
    IUnknown* identity = Ask<IUnknown>(Unknown(), IID_IUnknown);
    ASSERT_NE(identity, nullptr);
    for (const IID& face : faces) {
        IUnknown* asked = Ask<IUnknown>(Unknown(), face);
        ASSERT_NE(asked, nullptr);
        IUnknown* back = Ask<IUnknown>(asked, IID_IUnknown);
        // Each interface must lead back to the same IUnknown, as COM identity requires; both
        // references taken per round are released.
        EXPECT_EQ(back, identity);
        back->Release();
        asked->Release();
    }
    identity->Release();
    void* none = reinterpret_cast<void*>(1);
    // An interface the site does not implement is refused and the non-null seed is overwritten
    // with null.
    EXPECT_EQ(Unknown()->QueryInterface(IID_IOleControlSite, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(WebBrowserSite, DocumentsGetNoBordersNoHelpAndNoScrollBarsWhileHidden) {
    auto* handler = Ask<IDocHostUIHandler>(Unknown(), __uuidof(IDocHostUIHandler));
    ASSERT_NE(handler, nullptr);
    // Set whatever the owner says; only DOCHOSTUIFLAG_SCROLL_NO follows ScrollBarsHidden.
    const DWORD always =
        DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    for (const bool hidden : {true, false}) {
        Owner.Hidden = hidden;
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
        EXPECT_EQ(info.dwFlags & always, always);
        EXPECT_EQ((info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0, hidden);
        // No host style sheet is supplied.
        EXPECT_EQ(info.pchHostCss, nullptr);
    }
    DOCHOSTUIINFO tooSmall{};
    tooSmall.cbSize = 4;
    // A cbSize of 4 is smaller than the structure, so the call is refused.
    EXPECT_EQ(handler->GetHostInfo(&tooSmall), E_INVALIDARG);

    // S_OK: the host showed the menu (none); S_FALSE: the engine shows its own.
    POINT at{10, 10};
    EXPECT_EQ(handler->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
    Owner.Menu = true;
    EXPECT_EQ(handler->ShowContextMenu(0, &at, nullptr, nullptr), S_FALSE);

    MSG reload{nullptr, WM_KEYDOWN, VK_F5, 0, 0, {}};
    MSG letter{nullptr, WM_KEYDOWN, 'A', 0, 0, {}};
    // S_OK tells the engine the key was taken as a host shortcut; S_FALSE leaves the letter to the
    // engine.
    EXPECT_EQ(handler->TranslateAccelerator(&reload, nullptr, 0), S_OK);
    EXPECT_EQ(handler->TranslateAccelerator(&letter, nullptr, 0), S_FALSE);

    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    // No external object is offered: S_FALSE with the out pointer cleared.
    EXPECT_EQ(handler->GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);
    IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
    // No drop target either, and the out pointer is still cleared.
    EXPECT_EQ(handler->GetDropTarget(nullptr, &drop), E_NOTIMPL);
    EXPECT_EQ(drop, nullptr);
    handler->Release();
}

TEST_F(WebBrowserSite, InPlaceActivationHappensInTheHostWindow) {
    auto* inPlace = Ask<IOleInPlaceSite>(Unknown(), IID_IOleInPlaceSite);
    ASSERT_NE(inPlace, nullptr);
    HWND window = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
    EXPECT_EQ(window, Owner.Window);
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_OK);
    inPlace->Release();

    // Cut off from its view, the site declines instead of reaching into it.
    Site->Detach();
    // The query still succeeds after Detach; only the answers change, to no window and no
    // activation.
    inPlace = Ask<IOleInPlaceSite>(Unknown(), IID_IOleInPlaceSite);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_FALSE);
    inPlace->Release();
}

TEST_F(WebBrowserSite, DownloadsGoToTheViewAndNeverToTheEngine) {
    auto* services = Ask<IServiceProvider>(Unknown(), IID_IServiceProvider);
    ASSERT_NE(services, nullptr);
    IDownloadManager* manager = nullptr;
    // The site itself serves the download manager through IServiceProvider, while other services
    // are refused with the out pointer cleared.
    ASSERT_EQ(services->QueryService(__uuidof(IDownloadManager), __uuidof(IDownloadManager),
                                     reinterpret_cast<void**>(&manager)),
              S_OK);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(services->QueryService(IID_IOleClientSite, IID_IOleClientSite, &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    IMoniker* moniker = nullptr;
    ASSERT_EQ(::CreateURLMoniker(nullptr, L"http://game.example/files/patch.zip", &moniker), S_OK);
    // Without a redirect address the moniker's address goes to the owner; with one, as in the
    // second call, that address goes instead, so Downloads ends with both.
    EXPECT_EQ(manager->Download(moniker, nullptr, 0, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
    EXPECT_EQ(manager->Download(moniker, nullptr, 0, 0, nullptr, nullptr,
                                L"http://cdn.example/patch.zip", CP_UTF8),
              S_OK);
    EXPECT_EQ(Owner.Downloads, (std::vector<std::wstring>{L"http://game.example/files/patch.zip",
                                                          L"http://cdn.example/patch.zip"}));
    moniker->Release();
    manager->Release();
    services->Release();
}

} // namespace
