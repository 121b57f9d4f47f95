// The browser view over the real WebBrowser control, under Wine: the
// control creates, raises BeforeNavigate2, sends the request and then
// reports NavigateError, since Wine has no HTML engine here. That is enough
// to see hosting, the stopping of loads before anything is asked, the
// requests themselves and the once-only failure report.
#include "platform/WebView.h"

#include "LoopbackServer.h"
#include "platform/win32/BrowserEmulation.h"
#include "platform/win32/WebPlayerInput.h"

#include <chrono>
#include <exdisp.h>
#include <functional>
#include <gtest/gtest.h>
#include <ole2.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using namespace std::chrono_literals;

// Under Wine a navigation of the control waits some ten seconds, at times
// more than once, for a COM service Wine fails to start (RpcSs: "Service
// request timeout"); the limit only bounds how long a real failure takes.
constexpr auto NAVIGATION_LIMIT = 60s;

struct Recorder : plat::IWebViewEvents {
    struct Navigation {
        std::wstring Url;
        plat::PlayerAction Action;
    };
    std::vector<Navigation> Before;
    std::vector<std::wstring> Failed;
    std::vector<std::wstring> Committed;
    std::vector<std::wstring> Aborted;
    // Addresses containing this are stopped.
    std::wstring Refuse = L".exe";
    // Runs inside the handler, as a form's own handling would.
    std::function<void()> Inside;

    void BeforeNavigate(const std::wstring& url, plat::WebFrameId, plat::PlayerAction action,
                        bool& cancel) override {
        Before.push_back({url, action});
        cancel = !Refuse.empty() && url.find(Refuse) != std::wstring::npos;
        if (Inside) {
            Inside();
        }
    }
    void NewWindowRequested(const std::wstring&, plat::PlayerAction) override {}
    void DownloadRequested(const std::wstring&, plat::PlayerAction) override {}
    void NavigationCommitted(const std::wstring& url, plat::WebFrameId) override {
        Committed.push_back(url);
    }
    void DocumentFinished(const std::wstring&, plat::WebFrameId) override {}
    void NavigationFailed(const std::wstring& url, plat::WebFrameId, bool aborted) override {
        (aborted ? Aborted : Failed).push_back(url);
    }
    void TitleChanged(const std::wstring&) override {}
    void FullScreenEntered() override {}
    void FullScreenLeft() override {}
    void PageFailed() override {}
};

// Runs the thread's messages until done() or the limit; the control's
// events arrive from inside this loop.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void Pump(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

class WebView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WebViewTestParent";
        ::RegisterClassW(&windowClass);
    }

    void SetUp() override {
        Parent = ::CreateWindowExW(0, L"WebViewTestParent", L"kelvoVarnhold",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 640, 480, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Parent, nullptr);
    }
    void TearDown() override {
        View.reset();
        if (::IsWindow(Parent)) {
            ::DestroyWindow(Parent);
        }
        Pump(50ms);
    }

    void Create() {
        View = plat::CreateWebView(Parent, RECT{10, 20, 410, 320}, L"about:blank", Events);
        ASSERT_NE(View, nullptr);
        // The blank page the view starts with has come and gone.
        Pump(300ms);
        Events = Recorder{};
    }

    HWND Parent = nullptr;
    Recorder Events;
    std::unique_ptr<plat::IWebView> View;
};

std::wstring RunningFileName() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full = path;
    return full.substr(full.find_last_of(L"\\/") + 1);
}

TEST_F(WebView, IsAChildOfItsWindowHoldingTheControlWhereItIsPut) {
    Create();
    const HWND handle = View->GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(::GetParent(handle), Parent);
    EXPECT_NE(::GetWindowLongW(handle, GWL_STYLE) & WS_CHILD, 0);
    // The control's own window sits inside.
    EXPECT_NE(::FindWindowExW(handle, nullptr, nullptr, nullptr), nullptr);

    auto placed = [&] {
        RECT rect{};
        ::GetWindowRect(handle, &rect);
        ::MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    RECT rect = placed();
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 300);
    View->SetRect(RECT{0, 0, 200, 100});
    rect = placed();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    View->Show(false);
    EXPECT_FALSE(::IsWindowVisible(handle));
    View->Show(true);
    EXPECT_TRUE(::IsWindowVisible(handle));

    // The document mode was set for this program before the control came.
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER,
                             L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                             L"FEATURE_BROWSER_EMULATION",
                             RunningFileName().c_str(), RRF_RT_REG_DWORD, nullptr, &mode, &size),
              ERROR_SUCCESS);
    const unsigned engine = plat::win32::InstalledEngineMajorVersion();
    EXPECT_EQ(mode, plat::win32::EmulationModeFor(engine != 0 ? engine : 11));
}

TEST_F(WebView, NoViewWithoutALiveParent) {
    EXPECT_EQ(plat::CreateWebView(nullptr, RECT{0, 0, 10, 10}, L"about:blank", Events), nullptr);
    const HWND gone = Parent;
    ::DestroyWindow(Parent);
    EXPECT_EQ(plat::CreateWebView(gone, RECT{0, 0, 10, 10}, L"about:blank", Events), nullptr);
}

TEST_F(WebView, AStoppedLoadIsNeverRequestedAndAFailedOneIsToldOnce) {
    CLoopbackServer server;
    Create();
    ASSERT_TRUE(View->Navigate(server.Url("/files/setup.exe")));
    // Asked before Navigate returned, so the handler could stop it in time.
    ASSERT_EQ(Events.Before.size(), 1u);
    EXPECT_EQ(Events.Before[0].Url, server.Url("/files/setup.exe"));
    EXPECT_EQ(Events.Before[0].Action, 0u);

    ASSERT_TRUE(View->Navigate(server.Url("/client?uid=1")));
    ASSERT_EQ(Events.Before.size(), 2u);
    EXPECT_TRUE(PumpUntil([&] { return server.Requests().size() >= 1; }, NAVIGATION_LIMIT));
    EXPECT_TRUE(PumpUntil([&] { return !Events.Failed.empty(); }, NAVIGATION_LIMIT));
    Pump(1s);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Head.substr(0, requests[0].Head.find("\r\n")),
              "GET /client?uid=1 HTTP/1.1");
    EXPECT_EQ(Events.Failed, std::vector<std::wstring>{server.Url("/client?uid=1")});
    // The control's own event for our load was not reported a second time.
    EXPECT_EQ(Events.Before.size(), 2u);
}

TEST_F(WebView, ReloadAsksFirstAndRequestsTheSameAddressAgain) {
    CLoopbackServer server;
    Create();
    ASSERT_TRUE(View->Navigate(server.Url("/client")));
    ASSERT_TRUE(PumpUntil([&] { return Events.Failed.size() == 1; }, NAVIGATION_LIMIT));

    View->Reload();
    ASSERT_EQ(Events.Before.size(), 2u);
    EXPECT_EQ(Events.Before[1].Url, server.Url("/client"));
    EXPECT_TRUE(PumpUntil([&] { return server.Requests().size() >= 2; }, NAVIGATION_LIMIT));
    EXPECT_TRUE(PumpUntil([&] { return Events.Failed.size() == 2; }, NAVIGATION_LIMIT));

    // A reload the handler stops asks nothing of the server.
    Events.Refuse = L"/client";
    View->Reload();
    Pump(1s);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(WebView, APostCarriesExactlyItsBytesWithTheFormHeader) {
    CLoopbackServer server;
    Create();
    ASSERT_TRUE(plat::CanPostFormBody("a=1&b=2"));
    ASSERT_TRUE(View->NavigatePost(server.Url("/login"), "a=1&b=2"));
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 1; }, NAVIGATION_LIMIT));
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.Head.substr(0, request.Head.find("\r\n")), "POST /login HTTP/1.1");
    EXPECT_NE(request.Head.find("Content-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos)
        << request.Head;
    EXPECT_EQ(request.Body, "a=1&b=2");
}

TEST_F(WebView, AReleasedPageIsQuietAndAReloadBringsTheLastAddressBack) {
    CLoopbackServer server;
    Create();
    ASSERT_TRUE(View->Navigate(server.Url("/game")));
    ASSERT_TRUE(PumpUntil([&] { return Events.Failed.size() == 1; }, NAVIGATION_LIMIT));
    Events = Recorder{};

    View->ReleasePage();
    Pump(1s);
    EXPECT_TRUE(Events.Before.empty());
    EXPECT_TRUE(Events.Failed.empty());
    EXPECT_TRUE(Events.Committed.empty());

    View->Reload();
    ASSERT_EQ(Events.Before.size(), 1u);
    EXPECT_EQ(Events.Before[0].Url, server.Url("/game"));
    EXPECT_TRUE(PumpUntil([&] { return server.Requests().size() >= 2; }, NAVIGATION_LIMIT));
}

TEST_F(WebView, OnlyMessagesForItsOwnWindowsAreItsToTranslate) {
    Create();
    MSG reload{View->GetHandle(), WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_TRUE(View->TranslateAccelerator(reload)); // swallowed, never a reload
    MSG elsewhere{Parent, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_FALSE(View->TranslateAccelerator(elsewhere));
    MSG nobody{nullptr, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_FALSE(View->TranslateAccelerator(nobody));
}

TEST_F(WebView, OutlivesItsWindowQuietly) {
    CLoopbackServer server;
    Create();
    ::DestroyWindow(Parent);
    EXPECT_FALSE(View->Navigate(server.Url("/client")));
    View->Reload();
    View->FocusDocument();
    Pump(300ms);
    EXPECT_TRUE(Events.Before.empty());
    EXPECT_TRUE(server.Requests().empty());
}

// The game window closes itself from inside its handler when its page asks
// to go back to the login screen: the window and the view go in the middle
// of the control's event.
TEST_F(WebView, AHandlerMayEndTheWindowAndTheViewInTheMiddleOfAnEvent) {
    CLoopbackServer server;
    Create();
    Events.Inside = [&] {
        ::DestroyWindow(Parent);
    };
    EXPECT_TRUE(View->Navigate(server.Url("/game?wd_returnlogin=1")));
    EXPECT_FALSE(::IsWindow(Parent));
    Pump(300ms);
    EXPECT_TRUE(server.Requests().empty());

    // A new window and view, and this time the handler ends the view too.
    View.reset();
    Events.Inside = nullptr;
    SetUp();
    Create();
    Events.Inside = [&] {
        View.reset();
        ::DestroyWindow(Parent);
    };
    View->Navigate(server.Url("/game?wd_returnlogin=1"));
    EXPECT_EQ(View, nullptr);
    Pump(300ms);
    EXPECT_TRUE(server.Requests().empty());
}

// Run again with the control's library switched off (see CMakeLists.txt).
TEST_F(WebView, WithoutTheControlEveryLoadFailsAtOnce) {
    IUnknown* control = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&control)))) {
        control->Release();
        GTEST_SKIP() << "the control can be made here";
    }
    Create();
    const std::wstring login = L"http://127.0.0.1:9/client";
    EXPECT_FALSE(View->Navigate(login));
    EXPECT_EQ(Events.Failed, std::vector<std::wstring>{login});
    View->Reload();
    EXPECT_EQ(Events.Failed, (std::vector<std::wstring>{login, login}));
    EXPECT_FALSE(View->NavigatePost(login, "a=1"));
    EXPECT_EQ(Events.Failed.size(), 3u);
    EXPECT_TRUE(Events.Before.empty());
}

TEST(WebPlayerInput, CountsClicksAndKeysIntoTheViewOnly) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PlayerInputTest";
    ::RegisterClassW(&windowClass);
    const HWND host = ::CreateWindowExW(0, L"PlayerInputTest", L"", WS_OVERLAPPED, 0, 0, 100, 100,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    const HWND inside = ::CreateWindowExW(0, L"PlayerInputTest", L"", WS_CHILD, 0, 0, 50, 50, host,
                                          nullptr, windowClass.hInstance, nullptr);
    const HWND other = ::CreateWindowExW(0, L"PlayerInputTest", L"", WS_OVERLAPPED, 0, 0, 100, 100,
                                         nullptr, nullptr, windowClass.hInstance, nullptr);
    {
        plat::win32::CWebPlayerInput input(host);
        EXPECT_EQ(input.Latest(), 0u);
        ::PostMessageW(inside, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        ::PostMessageW(other, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        ::PostMessageW(inside, WM_MOUSEMOVE, 0, 0);
        Pump(100ms);
        EXPECT_EQ(input.Latest(), 1u);
        EXPECT_EQ(input.Recent(), 1u);
        ::PostMessageW(host, WM_KEYDOWN, 'A', 0);
        Pump(100ms);
        EXPECT_EQ(input.Latest(), 2u);
    }
    ::DestroyWindow(other);
    ::DestroyWindow(host);
}

} // namespace
