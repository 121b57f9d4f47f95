// The browser view on the real engine, against a local web server: which
// notifications a form receives, and the launcher's browser policy.
#include "BrowserTestSupport.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

using namespace browsertest;

namespace {

const char PAGE[] = "<!DOCTYPE html><html><head><title>Page</title></head>"
                    "<body style='background:#33aa77'>page</body></html>";

struct PostSeen {
    std::mutex Lock;
    std::string Method;
    std::string Body;
    std::string ContentType;
    int Count = 0;
} Posted;

void Html(httplib::Response& response, const std::string& body) {
    response.set_content(body, "text/html; charset=utf-8");
}

void AddRoutes(CTestServer& server) {
    httplib::Server& http = server.Http();
    for (const char* path :
         {"/page", "/second", "/a.exe.html", "/x.exe", "/SETUP.EXE", "/popup-target"}) {
        http.Get(path, [](const httplib::Request&, httplib::Response& r) { Html(r, PAGE); });
    }
    http.Get("/frames", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body><div style='height:3000px;width:3000px'>top</div>"
                "<iframe id='f' src='/tall' style='width:300px;height:200px'></iframe>"
                "</body></html>");
    });
    http.Get("/tall", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body><div "
                "style='height:3000px;width:3000px'>inner</div></body></html>");
    });
    http.Get("/popup-script", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Opener</title></head><body>"
                "<script>window.open('/popup-target');</script></body></html>");
    });
    http.Get("/blank-link", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Opener</title></head><body>"
                "<a id='l' href='/popup-target' target='_blank'>new</a>"
                "<script>onload = function () { document.getElementById('l').click(); };"
                "</script></body></html>");
    });
    http.Get("/fail500", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        Html(r, "<!DOCTYPE html><html><body>SERVER ERROR BODY</body></html>");
    });
    http.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Html(r, PAGE);
    });
    http.Get("/title", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>游戏 one</title></head><body>"
                "<script>setTimeout(function () { document.title = 'two'; }, 300);</script>"
                "</body></html>");
    });
    http.Get("/go", [](const httplib::Request&, httplib::Response& r) {
        r.set_redirect("/second?entergame=1");
    });
    http.Get("/middle", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body style='margin:0'><a href='/popup-target' "
                "style='display:block;width:100vw;height:100vh'>link</a></body></html>");
    });
    http.Get("/keys", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body><input id='i'><script>"
                "var seen = [], prevent = false;"
                "addEventListener('keydown', function (e) {"
                "  if (['Control', 'Alt', 'Shift'].indexOf(e.key) < 0)"
                "    seen.push((e.ctrlKey ? 'C-' : '') + (e.altKey ? 'A-' : '') + e.key);"
                "  if (prevent && ['a', 'b', 'c'].indexOf(e.key) < 0) e.preventDefault(); }, true);"
                "</script></body></html>");
    });
    // Served once; asked again (a reload), it sends the player into the game.
    http.Get("/bounce", [&server](const httplib::Request&, httplib::Response& r) {
        if (server.Hits("/bounce") > 1) {
            r.set_redirect("/second?entergame=1");
        } else {
            Html(r, PAGE);
        }
    });
    http.Get("/schemes", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body><a id='a' href='#'>other program</a></body></html>");
    });
    // A click anywhere tries to open fifty browsers.
    http.Get("/opener-loop", [](const httplib::Request&, httplib::Response& r) {
        Html(
            r,
            "<!DOCTYPE html><html><body style='margin:0'><script>"
            "function flood() { for (var i = 0; i < 50; ++i) window.open('/popup-target?n=' + i); }"
            "</script><div onclick='flood()' style='width:100vw;height:100vh'></div>"
            "</body></html>");
    });
    http.Post("/post", [](const httplib::Request& request, httplib::Response& r) {
        {
            std::lock_guard<std::mutex> guard(Posted.Lock);
            Posted.Method = request.method;
            Posted.Body = request.body;
            Posted.ContentType = request.get_header_value("Content-Type");
            ++Posted.Count;
        }
        Html(r, PAGE);
    });
}

class BrowserViewTest : public CHostedViewTest {
protected:
    static void SetUpTestSuite() { StartSuite(AddRoutes); }
    static void TearDownTestSuite() { EndSuite(); }

    std::string ShownUri() const {
        const char* uri = webkit_web_view_get_uri(Web);
        return uri ? uri : "";
    }

    // Clicks the middle of the view with the given button, making sure the
    // window is in front first.
    void ClickView(int button) {
        POINT centre{320, 240};
        ASSERT_TRUE(plat::ClientToScreen(Window, &centre));
        plat::SetForegroundWindow(Window);
        PumpUntil([&] { return plat::GetForegroundWindow() == Window; }, 3000);
        const std::string click = "xdotool mousemove " + std::to_string(centre.x) + " " +
                                  std::to_string(centre.y) + " click " + std::to_string(button);
        ASSERT_EQ(std::system(click.c_str()), 0);
    }
};

using Codes = std::vector<unsigned>;

TEST_F(BrowserViewTest, PlainNavigationReportsBeforeThenCompleteThenDocument) {
    // The blank view the form starts with is no navigation of the form's.
    PumpFor(300);
    EXPECT_TRUE(Form->Codes().empty());

    const int hits = Server->Hits("/page");
    Load("/page");
    PumpFor(300);
    EXPECT_EQ(Form->Codes(),
              (Codes{WN_BEFORE_NAVIGATE, WN_NAVIGATE_COMPLETE, WN_DOCUMENT_COMPLETE}));
    EXPECT_EQ(Form->Entries[0].Url, Server->WideUrl("/page"));
    EXPECT_EQ(View->GetUrl(), Server->WideUrl("/page"));
    EXPECT_FALSE(View->FirstNavigatePending);
    EXPECT_NE(View->TopFrame, nullptr);
    EXPECT_EQ(Server->Hits("/page"), hits + 1);

    // A second navigation of the page itself is reported the same way, with
    // no second WN_NAVIGATE_COMPLETE: that one belongs to Navigate.
    Form->Entries.clear();
    Script("location.href = '/second'; 1");
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_DOCUMENT_COMPLETE}));
    EXPECT_EQ(View->GetUrl(), Server->WideUrl("/second"));
}

// The first page has nothing behind it: the blank view it was loaded into
// is no page a script can go back to, and the window never turns empty.
TEST_F(BrowserViewTest, GoingBackFromTheFirstPageStaysOnIt) {
    Load("/page");
    EXPECT_FALSE(webkit_web_view_can_go_back(Web));
    Form->Entries.clear();
    Script("history.back(); 1");
    PumpFor(800);
    EXPECT_EQ(ShownUri(), Server->Url("/page"));
    EXPECT_TRUE(Form->Codes().empty());
}

TEST_F(BrowserViewTest, BlankAndScriptAddressesPassUnreported) {
    Load("/page");
    for (const char* target : {"javascript:void(0)", "about:blank#top"}) {
        SCOPED_TRACE(target);
        Form->Entries.clear();
        Script(std::string("location.href = '") + target + "'; 1");
        PumpFor(600);
        EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 0);
        EXPECT_EQ(Form->Count(WN_OPEN_EXTERNAL), 0);
        EXPECT_EQ(View->GetUrl(), Server->WideUrl("/page"));
    }
    // The blank page was let through, not cancelled.
    EXPECT_EQ(ShownUri(), "about:blank#top");
}

TEST_F(BrowserViewTest, SubFrameRaisesNoDocumentCompleteAndShowsNoScrollBars) {
    Load("/frames");
    ASSERT_TRUE(PumpUntil([&] { return Server->Hits("/tall") == 1; }));
    PumpFor(800);
    EXPECT_EQ(Form->Count(WN_DOCUMENT_COMPLETE), 1);
    EXPECT_EQ(Form->Count(WN_NAVIGATE_COMPLETE), 1);

    // Both documents are far larger than their frames, yet neither has a
    // scroll bar taking room or a way to scroll by the user.
    const std::string check =
        "(function (w) {"
        "  var d = w.document.documentElement;"
        "  return [w.innerWidth - d.clientWidth, w.innerHeight - d.clientHeight,"
        "          d.scrollHeight > w.innerHeight,"
        "          w.getComputedStyle(d).overflow, w.getComputedStyle(w.document.body).overflow]"
        "         .join(' ');"
        "})(%s)";
    const std::string expected = "0 0 true hidden hidden";
    EXPECT_EQ(Script(std::string(check).replace(check.find("%s"), 2, "window")), expected);
    ASSERT_TRUE(PumpUntil([&] {
        return Script("document.getElementById('f').contentDocument.readyState") == "complete";
    }));
    EXPECT_EQ(Script(std::string(check).replace(check.find("%s"), 2,
                                                "document.getElementById('f').contentWindow")),
              expected);
    // Nor a sunken frame border around the frame.
    EXPECT_EQ(Script("getComputedStyle(document.getElementById('f')).borderTopStyle"), "none");
}

TEST_F(BrowserViewTest, ReloadsAreNavigationsTheFormCanStop) {
    Load("/page");
    const int hits = Server->Hits("/page");
    Form->Entries.clear();
    Form->OnBeforeNavigate = [](CBrowserView& view) {
        view.CancelNavigation = true;
    };
    View->Refresh();
    Script("location.reload(); 1"); // the page's own
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_BEFORE_NAVIGATE) == 2; }));
    PumpFor(600);
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_BEFORE_NAVIGATE}));
    EXPECT_EQ(Form->Urls(WN_BEFORE_NAVIGATE),
              (std::vector<std::wstring>(2, Server->WideUrl("/page"))));
    EXPECT_EQ(Server->Hits("/page"), hits);

    // Let through, a reload is the same page again: no new WN_NAVIGATE_COMPLETE.
    Form->OnBeforeNavigate = nullptr;
    Form->Entries.clear();
    View->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_DOCUMENT_COMPLETE}));
    EXPECT_EQ(Server->Hits("/page"), hits + 1);
}

TEST_F(BrowserViewTest, ReloadRedirectedIntoTheGameCanBeStopped) {
    Load("/bounce");
    Form->Entries.clear();
    Form->OnBeforeNavigate = [](CBrowserView& view) {
        if (view.GetUrl().find(L"entergame=1") != std::wstring::npos) {
            view.CancelNavigation = true;
        }
    };
    const int hits = Server->Hits("/second");
    View->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_BEFORE_NAVIGATE) == 2; }));
    PumpFor(600);
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_BEFORE_NAVIGATE}));
    EXPECT_EQ(Form->Urls(WN_BEFORE_NAVIGATE),
              (std::vector<std::wstring>{Server->WideUrl("/bounce"),
                                         Server->WideUrl("/second?entergame=1")}));
    EXPECT_EQ(Server->Hits("/second"), hits);
    EXPECT_EQ(ShownUri(), Server->Url("/bounce"));
}

TEST_F(BrowserViewTest, OtherProgramsAddressesAreNoNetworkError) {
    Load("/schemes");
    for (const char* target : {"mailto:someone@example.com", "kelvo-custom://open/thing"}) {
        SCOPED_TRACE(target);
        Form->Entries.clear();
        Script(std::string("var a = document.getElementById('a'); a.href = '") + target +
               "'; a.click(); 1");
        PumpFor(800);
        EXPECT_TRUE(Form->Codes().empty());
        EXPECT_EQ(ShownUri(), Server->Url("/schemes"));
    }
}

TEST_F(BrowserViewTest, OnlyWebAddressesReachTheDesktopAndNeverInAFlood) {
    Form->OpenExternally = true;
    Load("/opener-loop");
    Form->Entries.clear();
    // Nothing but http and https goes out, whatever asks for it.
    for (const char* target : {"file:///etc/passwd", "data:text/html,hi", "kelvo-custom://x",
                               "mailto:a@b.example", "ftp://files.example/setup.exe"}) {
        SCOPED_TRACE(target);
        Script(std::string("window.open('") + target + "'); 1");
    }
    Script("location.href = 'ftp://files.example/setup.exe'; 1");
    PumpFor(800);
    EXPECT_TRUE(Form->Codes().empty());
    EXPECT_EQ(ShownUri(), Server->Url("/opener-loop"));

    // Fifty opens without the player: one browser start.
    Script("flood(); 1");
    ASSERT_TRUE(PumpUntil([] { return !RecordedAddresses().empty(); }));
    PumpFor(1500);
    EXPECT_EQ(Form->Count(WN_OPEN_EXTERNAL), 1);
    EXPECT_EQ(RecordedAddresses(), (std::vector<std::string>{Server->Url("/popup-target?n=0")}));

    // Fifty from one click of the player's: one more. Another window may lie
    // over ours and take the click; then try again.
    for (int attempt = 0; attempt < 3 && Form->Count(WN_OPEN_EXTERNAL) < 2; ++attempt) {
        ClickView(1);
        PumpUntil([&] { return Form->Count(WN_OPEN_EXTERNAL) == 2; }, 3000);
    }
    ASSERT_TRUE(PumpUntil([] { return RecordedAddresses().size() == 2; }));
    PumpFor(1500);
    EXPECT_EQ(Form->Count(WN_OPEN_EXTERNAL), 2);
    EXPECT_EQ(RecordedAddresses().size(), 2u);
    EXPECT_EQ(Server->Hits("/popup-target"), 0);
}

TEST_F(BrowserViewTest, ContextMenuOnlyOnceADocumentArrived) {
    // A handler behind the view's: reached only when the view lets the
    // engine's own menu come; it then stops the menu itself.
    int reached = 0;
    g_signal_connect(Web, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer data) -> gboolean {
                         ++*static_cast<int*>(data);
                         return TRUE;
                     }),
                     &reached);
    auto rightClick = [&] {
        WebKitContextMenu* menu = webkit_context_menu_new();
        GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
        auto* hit =
            static_cast<WebKitHitTestResult*>(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, nullptr));
        gboolean handled = FALSE;
        g_signal_emit_by_name(Web, "context-menu", menu, event, hit, &handled);
        g_object_unref(hit);
        gdk_event_free(event);
        g_object_unref(menu);
    };
    rightClick(); // nothing has been committed yet, not even the blank page
    EXPECT_EQ(reached, 0);
    Load("/page");
    rightClick();
    EXPECT_EQ(reached, 1);
}

TEST_F(BrowserViewTest, MiddleClickOnALinkIsANewWindowRequest) {
    Load("/middle");
    Form->Entries.clear();
    // Another test's window may lie over ours; then try again.
    for (int attempt = 0; attempt < 3 && Form->Count(WN_OPEN_EXTERNAL) == 0; ++attempt) {
        ClickView(2);
        PumpUntil([&] { return Form->Count(WN_OPEN_EXTERNAL) > 0; }, 3000);
    }
    PumpFor(500);
    EXPECT_EQ(Form->Codes(), (Codes{WN_OPEN_EXTERNAL}));
    EXPECT_EQ(View->GetUrl(), Server->WideUrl("/popup-target"));
    EXPECT_EQ(ShownUri(), Server->Url("/middle"));
    EXPECT_EQ(Server->Hits("/popup-target"), 0);
    EXPECT_EQ(CountWindowsWithWebViews(), 1);
}

TEST_F(BrowserViewTest, ExeAddressesAreHandedOutUnlessUpperCase) {
    Load("/page");
    struct Case {
        const char* Path;
        bool Blocked;
    };
    for (const Case& c :
         {Case{"/a.exe.html", true}, Case{"/x.exe?x=1", true}, Case{"/SETUP.EXE", false}}) {
        SCOPED_TRACE(c.Path);
        Form->Entries.clear();
        const std::string path = std::string(c.Path).substr(0, std::string(c.Path).find('?'));
        EXPECT_TRUE(View->Navigate(Server->WideUrl(c.Path)));
        if (c.Blocked) {
            PumpFor(500);
            EXPECT_EQ(Form->Codes(), (Codes{WN_OPEN_EXTERNAL}));
            EXPECT_EQ(View->GetUrl(), Server->WideUrl(c.Path));
            EXPECT_EQ(Server->Hits(path), 0);
            EXPECT_EQ(ShownUri(), Server->Url("/page"));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
            EXPECT_EQ(Form->Entries[0].Code, WN_BEFORE_NAVIGATE);
            EXPECT_EQ(Server->Hits(path), 1);
        }
    }
    // The page's own navigation to such an address is stopped the same way.
    Load("/page");
    Form->Entries.clear();
    Script("location.href = '/a.exe.html'; 1");
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_OPEN_EXTERNAL) == 1; }));
    PumpFor(500);
    EXPECT_EQ(Form->Codes(), (Codes{WN_OPEN_EXTERNAL}));
    EXPECT_EQ(Server->Hits("/a.exe.html"), 0);
}

TEST_F(BrowserViewTest, PopupsAreHandedOutAndNoWindowOpens) {
    for (const char* opener : {"/popup-script", "/blank-link"}) {
        SCOPED_TRACE(opener);
        Form->Entries.clear();
        ASSERT_TRUE(View->Navigate(Server->WideUrl(opener)));
        ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_OPEN_EXTERNAL) == 1; }));
        PumpFor(800);
        EXPECT_EQ(Form->Count(WN_OPEN_EXTERNAL), 1);
        EXPECT_EQ(View->GetUrl(), Server->WideUrl("/popup-target"));
        EXPECT_EQ(Server->Hits("/popup-target"), 0);
        // The opener stays on show.
        EXPECT_EQ(ShownUri(), Server->Url(opener));
        EXPECT_EQ(Script("document.title"), "Opener");
        EXPECT_FALSE(View->NewWindowPending);
    }
    EXPECT_EQ(CountWindowsWithWebViews(), 1);

    // A popup without an address of its own leaves the page alone, and the
    // page's next navigation is an ordinary one.
    Load("/page");
    Form->Entries.clear();
    Script("window.open(''); window.open('about:blank'); 1");
    PumpFor(600);
    EXPECT_TRUE(Form->Codes().empty());
    EXPECT_EQ(ShownUri(), Server->Url("/page"));
    Script("location.href = '/second'; 1");
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_DOCUMENT_COMPLETE}));
}

TEST_F(BrowserViewTest, FailedNavigationIsReportedOnceWithoutErrorPage) {
    const std::wstring refused =
        plat::Utf8ToWide("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/none");
    for (const std::wstring& target : {refused, Server->WideUrl("/fail500")}) {
        SCOPED_TRACE(plat::WideToUtf8(target));
        Load("/page");
        Form->Entries.clear();
        ASSERT_TRUE(View->Navigate(target));
        ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_NAVIGATE_ERROR) > 0; }));
        PumpFor(800);
        EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_NAVIGATE_ERROR}));
        EXPECT_EQ(View->GetUrl(), target);
        // No error page of the engine's and not the server's error body: the
        // old page is still shown.
        EXPECT_EQ(ShownUri(), Server->Url("/page"));
        EXPECT_EQ(Script("document.body.textContent"), "page");
    }
}

TEST_F(BrowserViewTest, NavigationReplacedByAnotherIsNotReported) {
    Load("/page");
    Form->Entries.clear();
    ASSERT_TRUE(View->Navigate(Server->WideUrl("/slow")));
    ASSERT_TRUE(PumpUntil([&] { return Server->Hits("/slow") == 1; }));
    ASSERT_TRUE(View->Navigate(Server->WideUrl("/second")));
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
    PumpFor(3500); // past the slow answer
    EXPECT_EQ(Form->Count(WN_NAVIGATE_ERROR), 0);
    EXPECT_EQ(ShownUri(), Server->Url("/second"));
}

TEST_F(BrowserViewTest, FormHandlerCanCancelNavigation) {
    Load("/page");
    Form->Entries.clear();
    Form->OnBeforeNavigate = [](CBrowserView& view) {
        if (view.GetUrl().find(L"entergame=1") != std::wstring::npos) {
            view.CancelNavigation = true;
        }
    };
    const int hits = Server->Hits("/second");
    Script("location.href = '/second?entergame=1'; 1");
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_BEFORE_NAVIGATE) == 1; }));
    PumpFor(600);
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE}));
    EXPECT_EQ(Server->Hits("/second"), hits);
    EXPECT_EQ(ShownUri(), Server->Url("/page"));
    // Cancelled from inside Navigate itself, nothing is requested either.
    EXPECT_TRUE(View->Navigate(Server->WideUrl("/second?entergame=1")));
    PumpFor(500);
    EXPECT_EQ(Server->Hits("/second"), hits);
}

TEST_F(BrowserViewTest, ServerRedirectIsAnotherNavigationToStop) {
    Load("/page");
    Form->Entries.clear();
    Form->OnBeforeNavigate = [](CBrowserView& view) {
        if (view.GetUrl().find(L"entergame=1") != std::wstring::npos) {
            view.CancelNavigation = true;
        }
    };
    const int hits = Server->Hits("/second");
    ASSERT_TRUE(View->Navigate(Server->WideUrl("/go")));
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_BEFORE_NAVIGATE) == 2; }));
    PumpFor(600);
    EXPECT_EQ(Form->Codes(), (Codes{WN_BEFORE_NAVIGATE, WN_BEFORE_NAVIGATE}));
    EXPECT_EQ(View->GetUrl(), Server->WideUrl("/second?entergame=1"));
    EXPECT_EQ(Server->Hits("/second"), hits);
    EXPECT_EQ(ShownUri(), Server->Url("/page"));
}

TEST_F(BrowserViewTest, TitleChangesPassTheirText) {
    Load("/title");
    ASSERT_TRUE(PumpUntil([&] {
        return !Form->Entries.empty() && Form->Entries.back().Code == WN_TITLE_CHANGE &&
               Form->Entries.back().Title == L"two";
    }));
    std::vector<std::wstring> titles;
    for (const auto& entry : Form->Entries) {
        if (entry.Code == WN_TITLE_CHANGE && !entry.Title.empty()) {
            titles.push_back(entry.Title);
        }
    }
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"游戏 one", L"two"}));
}

TEST_F(BrowserViewTest, PostSendsExactlyTheBodyWithTheFormHeader) {
    const std::string bodies[] = {
        "a=1&b=2",
        "name=%E4%B8%AD+%E6%96%87&empty=&x.y-z_*=%25%26%3D%2B",
        "bytes=%00%01%7F%80%81%8D%9F%A0%FF&lines=one%0D%0Atwo",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        Form->Entries.clear();
        ASSERT_TRUE(View->Navigate(Server->WideUrl("/post"), body));
        ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
        std::lock_guard<std::mutex> guard(Posted.Lock);
        EXPECT_EQ(Posted.Method, "POST");
        EXPECT_EQ(Posted.Body, body);
        EXPECT_EQ(Posted.ContentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(Form->Codes(),
                  (Codes{WN_BEFORE_NAVIGATE, WN_NAVIGATE_COMPLETE, WN_DOCUMENT_COMPLETE}));
        EXPECT_EQ(ShownUri(), Server->Url("/post"));
    }
    EXPECT_EQ(Posted.Count, 3);

    // A body a form cannot reproduce is not sent in altered form.
    Form->Entries.clear();
    EXPECT_FALSE(View->Navigate(Server->WideUrl("/post"), "a=1 2"));
    PumpFor(500);
    EXPECT_EQ(Posted.Count, 3);
    EXPECT_TRUE(Form->Codes().empty());
}

// Games use function keys and Ctrl combinations as hotkeys: the page gets
// every key, while the browser itself never reloads, prints, searches,
// opens a window or moves in history because of one, whether or not the
// page lets the key's default action happen.
TEST_F(BrowserViewTest, PageReceivesEveryKeyAndTheBrowserActsOnNone) {
    struct Key {
        const char* Typed; // as xdotool names it
        const char* Seen;  // as the page sees it (the engine has no name for some)
    };
    const Key keys[] = {
        {"F1", "F1"},
        {"F3", "F3"},
        {"F5", "F5"},
        {"ctrl+f", "C-f"},
        {"ctrl+g", "C-g"},
        {"ctrl+r", "C-r"},
        {"ctrl+p", "C-p"},
        {"ctrl+n", "C-n"},
        {"ctrl+t", "C-t"},
        {"alt+Left", "A-ArrowLeft"},
        {"alt+Right", "A-ArrowRight"},
        {"alt+Home", "A-Home"},
        {"XF86Back", "BrowserBack"},
        {"XF86Forward", "BrowserForward"},
        {"XF86Refresh", "Unidentified"},
        {"XF86Search", "BrowserSearch"},
        {"XF86HomePage", "BrowserHome"},
    };
    std::string typed = "", expected = "a b";
    for (const Key& key : keys) {
        typed += std::string(" ") + key.Typed;
        expected += std::string(" ") + key.Seen;
    }
    expected += " c";
    // A page behind, for the history keys to go back to.
    Load("/page");
    Load("/keys");
    const int hits = Server->Hits("/keys");
    const int windows = [] {
        GList* toplevels = gtk_window_list_toplevels();
        const int count = static_cast<int>(g_list_length(toplevels));
        g_list_free(toplevels);
        return count;
    }();
    const std::size_t started = RecordedAddresses().size();
    Form->Entries.clear();
    for (const bool prevent : {false, true}) {
        SCOPED_TRACE(prevent ? "the page prevents the default" : "the page lets it happen");
        // Windows of other tests on the same display may take the focus
        // away; then the keys went elsewhere and we try again.
        bool arrived = false;
        for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
            Script(std::string("seen = []; prevent = ") + (prevent ? "true" : "false") +
                   "; document.getElementById('i').value = ''; 1");
            plat::SetForegroundWindow(Window);
            PumpUntil([&] { return plat::GetForegroundWindow() == Window; }, 3000);
            View->FocusDocument();
            Script("document.getElementById('i').focus(); 1");
            ASSERT_EQ(std::system(("xdotool type --delay 20 ab && xdotool key --delay 60" + typed +
                                   " && xdotool type --delay 20 c")
                                      .c_str()),
                      0);
            arrived = PumpUntil(
                [&] {
                    return Script("document.getElementById('i').value").find('c') !=
                           std::string::npos;
                },
                5000);
        }
        ASSERT_TRUE(arrived);
        PumpFor(1500);
        EXPECT_EQ(Script("seen.join(' ')"), expected);
        EXPECT_EQ(Script("location.pathname"), "/keys");
        EXPECT_EQ(Server->Hits("/keys"), hits) << "reloaded";
        EXPECT_TRUE(Form->Codes().empty()) << "a navigation, a new window or a failure";
        EXPECT_EQ(RecordedAddresses().size(), started) << "a browser was started";
        GList* toplevels = gtk_window_list_toplevels();
        EXPECT_EQ(static_cast<int>(g_list_length(toplevels)), windows) << "a window opened";
        g_list_free(toplevels);
    }
}

TEST_F(BrowserViewTest, ViewShowsThePageAtItsPlaceInTheWindow) {
    // Drop targets are gone: nothing dropped on the view can navigate it.
    EXPECT_EQ(gtk_drag_dest_get_target_list(GTK_WIDGET(Web)), nullptr);

    View->SetRect(RECT{40, 30, 600, 450});
    Load("/page");
    // Kept above the windows of tests running beside this one, so that the
    // screen shows what the window shows.
    plat::SetWindowPos(Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    auto grab = [&](int x, int y, int width, int height) {
        POINT origin{0, 0};
        plat::ClientToScreen(Window, &origin);
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x + x, origin.y + y,
                                          width, height);
    };
    auto pixelAt = [&](int x, int y) {
        GdkPixbuf* shot = grab(x, y, 1, 1);
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const COLORREF colour = RGB(p[0], p[1], p[2]);
        g_object_unref(shot);
        return colour;
    };
    const COLORREF page = RGB(0x33, 0xAA, 0x77);
    // The screen catches up with the view a few frames late (the engine, the
    // window and the compositor each paint in turn), so every check waits
    // until all of its pixels hold, then names the ones that do not.
    struct Expect {
        int X, Y;
        bool IsPage;
    };
    auto screenShows = [&](std::initializer_list<Expect> expected) {
        auto holds = [&](const Expect& e) {
            return (pixelAt(e.X, e.Y) == page) == e.IsPage;
        };
        PumpUntil([&] { return std::all_of(expected.begin(), expected.end(), holds); }, 10000);
        for (const Expect& e : expected) {
            EXPECT_TRUE(holds(e)) << "(" << e.X << ", " << e.Y << ") should "
                                  << (e.IsPage ? "" : "not ") << "show the page";
        }
    };
    screenShows({{320, 240, true}, {41, 31, true}, {20, 20, false}, {620, 460, false}});

    if (const char* path = std::getenv("KELVO_BROWSER_SCREENSHOT")) {
        GdkPixbuf* shot = grab(0, 0, 640, 480);
        gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
        g_object_unref(shot);
    }

    // Moved, it leaves its old place to the window.
    View->SetRect(RECT{400, 300, 600, 450});
    screenShows({{100, 100, false}, {500, 375, true}, {390, 290, false}});
}

TEST_F(BrowserViewTest, ViewOutlivingItsWindowStaysQuiet) {
    // A form's window goes before the form object and its view do.
    Load("/page");
    ASSERT_TRUE(View->Navigate(Server->WideUrl("/slow")));
    ASSERT_TRUE(PumpUntil([&] { return Server->Hits("/slow") > 0; }));
    Form->Entries.clear();
    DestroyHostWindow(Window);
    PumpFor(300);
    EXPECT_FALSE(View->Navigate(Server->WideUrl("/second")));
    View->Refresh();
    View->FocusDocument();
    View->SetRect(RECT{0, 0, 10, 10});
    PumpFor(300);
    EXPECT_TRUE(Form->Entries.empty());
    View.reset();
}

} // namespace
