// The browser view as a game's host, on the real engine: pages that print,
// go full screen, play sound, hang or lose their process, download files,
// open script dialogs, and take the keyboard.
#include "BrowserTestSupport.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "support/WebProcesses.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace browsertest;

namespace {

void Html(httplib::Response& response, const std::string& body) {
    response.set_content(body, "text/html; charset=utf-8");
}

// Half a second of a quiet tone, 8 kHz mono 16-bit.
std::string ToneWav() {
    const int rate = 8000;
    const int samples = rate / 2;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(2000 * std::sin(i * 2 * M_PI * 440 / rate));
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

void AddRoutes(CTestServer& server) {
    httplib::Server& http = server.Http();
    http.Get("/page", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Page</title></head><body>"
                "<input id='i'><script>var seen = [];"
                "addEventListener('keydown', function (e) { seen.push(e.key); }, true);"
                "</script></body></html>");
    });
    http.Get("/other", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body>other</body></html>");
    });
    // The whole view is a canvas that asks for full screen when clicked.
    http.Get("/canvas", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body style='margin:0'>"
                "<canvas id='c' style='display:block;width:100vw;height:100vh'></canvas><script>"
                "var result = '';"
                "document.getElementById('c').onclick = function () {"
                "  if (!this.requestFullscreen) { result = 'no'; return; }"
                "  this.requestFullscreen().then(function () { result = 'yes'; },"
                "                                function (e) { result = 'no' + e; }); };"
                "</script></body></html>");
    });
    http.Get("/tone.wav", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(ToneWav(), "audio/wav");
    });
    http.Get("/music", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body><audio id='a' src='/tone.wav' autoplay loop></audio>"
                "<script>var context = new AudioContext();</script></body></html>");
    });
    http.Get("/file.bin", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(1000, 'x'), "application/octet-stream");
    });
    http.Get("/attached", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("Content-Disposition", "attachment; filename=\"notes.txt\"");
        r.set_content("some notes", "text/plain");
    });
    http.Get("/downloads", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><body>"
                "<a id='d' href='/file.bin?via=attribute' download>file</a>"
                "<a id='h' href='/attached'>notes</a></body></html>");
    });
}

// Every label and text field inside widget, internal children included.
void CollectWidgets(GtkWidget* widget, std::vector<GtkWidget*>& out) {
    if (GTK_IS_LABEL(widget) || GTK_IS_ENTRY(widget)) {
        out.push_back(widget);
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectWidgets(child, *static_cast<std::vector<GtkWidget*>*>(data));
            },
            &out);
    }
}

class BrowserPageTest : public CHostedViewTest {
protected:
    static void SetUpTestSuite() { StartSuite(AddRoutes); }
    static void TearDownTestSuite() { EndSuite(); }

    void SetUp() override {
        CHostedViewTest::SetUp();
        // As the launcher's forms do.
        Form->OpenExternally = true;
    }

    // Brings the window to the front, then runs an xdotool command; false
    // when the window could not be brought there.
    bool Input(const std::string& command) {
        plat::SetForegroundWindow(Window);
        if (!PumpUntil([&] { return plat::GetForegroundWindow() == Window; }, 3000)) {
            return false;
        }
        return std::system(("xdotool " + command).c_str()) == 0;
    }

    std::string ClickAt(int x, int y) {
        POINT point{x, y};
        plat::ClientToScreen(Window, &point);
        return "mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1";
    }

    std::vector<GtkWidget*> DialogWidgets() {
        std::vector<GtkWidget*> widgets;
        CollectWidgets(GTK_WIDGET(Web), widgets);
        return widgets;
    }
};

int CountToplevels() {
    GList* toplevels = gtk_window_list_toplevels();
    const int count = static_cast<int>(g_list_length(toplevels));
    g_list_free(toplevels);
    return count;
}

TEST_F(BrowserPageTest, PrintingOpensNoWindow) {
    Load("/page");
    const int windows = CountToplevels();
    // The page goes on at once after each call: nothing modal holds it.
    EXPECT_EQ(Script("for (var i = 0; i < 3; ++i) window.print(); 'on'"), "on");
    PumpFor(800);
    EXPECT_EQ(CountToplevels(), windows);
    EXPECT_EQ(Script("'still on'"), "still on");
}

TEST_F(BrowserPageTest, FullScreenOnlyWhereAllowed) {
    Load("/canvas");
    // The launcher's own script calls count as the player's action, as a
    // click on the canvas would.
    auto request = [&] {
        Script("result = ''; document.getElementById('c').click(); 1");
        PumpUntil([&] { return Script("result") != ""; }, 3000);
        return Script("result");
    };
    auto windowFullScreen = [&] {
        GdkWindow* gdk = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(Web)));
        return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    };

    // Refused: the page is told, the window and the view stay as they are.
    EXPECT_EQ(request().rfind("no", 0), 0u);
    PumpFor(500);
    EXPECT_EQ(Script("String(document.fullscreenElement)"), "null");
    EXPECT_EQ(Form->Count(WN_ENTER_FULLSCREEN), 0);
    EXPECT_FALSE(windowFullScreen());

    // Allowed: the form hears of it and the element fills the view, while
    // the window is left to the form. The page may end it itself, and the
    // form hears that.
    View->SetFullScreenAllowed(true);
    Load("/canvas");
    EXPECT_EQ(request(), "yes");
    EXPECT_EQ(Form->Count(WN_ENTER_FULLSCREEN), 1);
    EXPECT_EQ(Script("document.fullscreenElement.id"), "c");
    EXPECT_TRUE(PumpUntil([&] {
        return Script("document.getElementById('c').getBoundingClientRect().width + 'x' + "
                      "document.getElementById('c').getBoundingClientRect().height") == "640x480";
    }));
    PumpFor(300);
    EXPECT_FALSE(windowFullScreen());
    Script("document.exitFullscreen(); 1");
    EXPECT_TRUE(PumpUntil([&] { return Form->Count(WN_LEAVE_FULLSCREEN) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return Script("String(document.fullscreenElement)") == "null"; }));

    // So does Escape.
    EXPECT_EQ(request(), "yes");
    EXPECT_EQ(Form->Count(WN_ENTER_FULLSCREEN), 2);
    View->FocusDocument();
    ASSERT_TRUE(Input("key Escape"));
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_LEAVE_FULLSCREEN) == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return Script("String(document.fullscreenElement)") == "null"; }));
}

TEST_F(BrowserPageTest, SoundPlaysWithoutAClick) {
    Load("/music");
    EXPECT_TRUE(PumpUntil([&] {
        return Script("!document.getElementById('a').paused && "
                      "document.getElementById('a').currentTime > 0") == "true";
    }));
    EXPECT_TRUE(PumpUntil([&] { return Script("context.state") == "running"; }));
}

// A page nobody can see has nobody waiting for it; once shown again, a
// stuck one is reported when the player gets no answer from it.
TEST_F(BrowserPageTest, StuckPageOutOfSightIsReportedOnlyOnceShown) {
    Load("/page");
    Form->Entries.clear();
    plat::ShowWindow(Window, SW_HIDE);
    PumpFor(300);
    Script("setTimeout(function () { for (;;) {} }, 100); 1");
    PumpFor(5000);
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
    plat::ShowWindow(Window, SW_SHOW);
    for (int i = 0; i < 30 && Form->Count(WN_PAGE_FAILED) == 0; ++i) {
        Input(ClickAt(320, 240));
        PumpFor(1000);
    }
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 1);
}

TEST_F(BrowserPageTest, EndedPageProcessIsReportedAndRefreshBringsThePageBack) {
    Load("/page");
    Form->Entries.clear();
    const std::vector<pid_t> processes = WebProcessesOf(getpid());
    ASSERT_FALSE(processes.empty());
    for (const pid_t pid : processes) {
        kill(pid, SIGKILL);
    }
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_PAGE_FAILED) == 1; }));
    PumpFor(4000); // no second report while nobody acts
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 1);
    const int hits = Server->Hits("/page");
    View->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
    EXPECT_EQ(Server->Hits("/page"), hits + 1);
    EXPECT_EQ(Script("document.title"), "Page");
}

// A page let go ends its process without a word to the form, even while the
// view is on screen and its page would otherwise be asked after; the next
// load of either kind brings the page back in a fresh process.
TEST_F(BrowserPageTest, ReleasedPageEndsItsProcessSilentlyAndComesBackOnTheNextLoad) {
    for (const bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "Refresh" : "Navigate");
        Load("/page");
        Form->Entries.clear();
        const std::size_t before = WebProcessesOf(getpid()).size();
        ASSERT_GT(before, 0u);
        View->ReleasePage();
        EXPECT_TRUE(PumpUntil([&] { return WebProcessesOf(getpid()).size() == before - 1; }));
        PumpFor(5000); // longer than a question to the page may go unanswered
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
        EXPECT_EQ(Form->Count(WN_NAVIGATE_ERROR), 0);
        View->ReleasePage(); // nothing left to end: no effect
        const int hits = Server->Hits("/page");
        if (refresh) {
            View->Refresh();
        } else {
            View->Navigate(Server->WideUrl("/page"));
        }
        ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }, 15000));
        EXPECT_EQ(Server->Hits("/page"), hits + 1);
        EXPECT_EQ(Script("document.title"), "Page");
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
    }
}

TEST_F(BrowserPageTest, DownloadsGoToTheDesktopsBrowser) {
    struct Case {
        const char* How;
        const char* Expected;
    };
    const Case cases[] = {
        {"document.getElementById('d').click()", "/file.bin?via=attribute"},
        {"document.getElementById('h').click()", "/attached"},
        {"location.href = '/file.bin?via=unknown-type'", "/file.bin?via=unknown-type"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        Load("/downloads");
        Script(std::string(c.How) + "; 1");
        expected.push_back(Server->Url(c.Expected));
        EXPECT_TRUE(PumpUntil([&] { return RecordedAddresses().size() == expected.size(); }));
    }
    // What the context menu's download item does.
    Load("/downloads");
    webkit_web_view_download_uri(Web, Server->Url("/file.bin?via=menu").c_str());
    expected.push_back(Server->Url("/file.bin?via=menu"));
    EXPECT_TRUE(PumpUntil([&] { return RecordedAddresses().size() == expected.size(); }));
    PumpFor(500);
    EXPECT_EQ(RecordedAddresses(), expected);
    EXPECT_EQ(Script("document.readyState"), "complete"); // the page stays
}

TEST_F(BrowserPageTest, ScriptDialogsCarryTheLaunchersTitleAndKeepTheirField) {
    Load("/page?q=secret");
    const std::string title = plat::WideToUtf8(plat::GetWindowTitle(Window));
    Script("setTimeout(function () { window.answer = prompt('Your name?', ''); }, 0); 1");
    GtkWidget* field = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (GtkWidget* widget : DialogWidgets()) {
            if (GTK_IS_ENTRY(widget)) {
                field = widget;
            }
        }
        return field != nullptr;
    }));
    bool titled = false;
    for (GtkWidget* widget : DialogWidgets()) {
        if (GTK_IS_LABEL(widget)) {
            const std::string text = gtk_label_get_text(GTK_LABEL(widget));
            titled = titled || text == title;
            EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(titled) << "no label reads " << title;

    // The launcher focusing the document leaves the field its keyboard.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_is_focus(field); }));
    View->FocusDocument();
    PumpFor(200);
    EXPECT_TRUE(gtk_widget_is_focus(field));
    ASSERT_TRUE(Input("type --delay 20 kim"));
    ASSERT_TRUE(Input("key Return"));
    EXPECT_TRUE(PumpUntil([&] { return Script("String(window.answer)") == "kim"; }));
}

TEST_F(BrowserPageTest, TypingAfterAClickIntoTheLauncherReachesThePage) {
    View->SetRect(RECT{0, 0, 640, 400});
    Load("/page");
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        Script("seen = []; 1");
        // A click on the launcher's own part of the window, which takes the
        // keyboard to the window as the skinned forms do on every click.
        ASSERT_TRUE(Input(ClickAt(320, 440)));
        plat::SetFocus(Window);
        PumpFor(100);
        ASSERT_TRUE(Input("type --delay 20 ab"));
        typed = PumpUntil([&] { return Script("seen.join(' ')") == "a b"; }, 3000);
    }
    EXPECT_TRUE(typed);
}

} // namespace
