// Pages that keep the player waiting, on the real engine: a script dialog
// left open, a leave prompt, a script busy for a few seconds, a long load.
// None of these is a failed page. A page that really hangs is, and leaving
// it goes at once.
#include "BrowserTestSupport.h"
#include "platform/Window.h"
#include "support/WebProcesses.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace browsertest;

namespace {

void Html(httplib::Response& response, const std::string& body) {
    response.set_content(body, "text/html; charset=utf-8");
}

void AddRoutes(CTestServer& server) {
    httplib::Server& http = server.Http();
    http.Get("/page", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Page</title></head><body>"
                "<script>var answer = 'none';</script></body></html>");
    });
    http.Get("/other", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Other</title></head><body>other</body></html>");
    });
    // Busy for four seconds while it loads, then healthy.
    http.Get("/busy-load", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Busy</title></head><body>"
                "<script>var t = Date.now(); while (Date.now() - t < 4000) {}</script>"
                "<p>done</p></body></html>");
    });
    // Asks the player before it is left.
    http.Get("/leave-prompt", [](const httplib::Request&, httplib::Response& r) {
        Html(r, "<!DOCTYPE html><html><head><title>Leave?</title></head><body style='margin:0'>"
                "<div style='width:100vw;height:100vh'></div><script>"
                "addEventListener('beforeunload', function (e) {"
                "  e.preventDefault(); e.returnValue = 'sure?'; return 'sure?'; });"
                "</script></body></html>");
    });
}

void CollectButtons(GtkWidget* widget, std::vector<GtkWidget*>& out) {
    if (GTK_IS_BUTTON(widget)) {
        out.push_back(widget);
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectButtons(child, *static_cast<std::vector<GtkWidget*>*>(data));
            },
            &out);
    }
}

class BrowserHangTest : public CHostedViewTest {
protected:
    static void SetUpTestSuite() { StartSuite(AddRoutes); }
    static void TearDownTestSuite() { EndSuite(); }

    // The buttons of the dialog the engine shows inside the view.
    std::vector<GtkWidget*> DialogButtons() {
        std::vector<GtkWidget*> buttons;
        CollectButtons(GTK_WIDGET(Web), buttons);
        return buttons;
    }

    bool WaitForDialog() {
        return PumpUntil([&] { return !DialogButtons().empty(); }, 15000);
    }

    // Answers the open dialog as the player would, with the button whose
    // label holds text (the first button when text is empty).
    bool Answer(const std::string& text) {
        for (GtkWidget* button : DialogButtons()) {
            const char* label = gtk_button_get_label(GTK_BUTTON(button));
            if (text.empty() || (label && std::string(label).find(text) != std::string::npos)) {
                gtk_button_clicked(GTK_BUTTON(button));
                return PumpUntil([&] { return DialogButtons().empty(); });
            }
        }
        return false;
    }

    // The player moving the pointer over the page and clicking it, which
    // makes the engine wait for the page's answer.
    void Act() {
        plat::SetForegroundWindow(Window);
        PumpUntil([&] { return plat::GetForegroundWindow() == Window; }, 3000);
        POINT point{320, 240};
        plat::ClientToScreen(Window, &point);
        const std::string at = std::to_string(point.x) + " " + std::to_string(point.y);
        std::system(("xdotool mousemove " + at + " mousemove_relative 5 5 click 1").c_str());
    }

    // Pumps for ms while the player keeps acting now and then.
    void ActFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Act();
            PumpFor(700);
        }
    }
};

// A dialog the player has not answered yet, and a script that is busy for a
// while, are normal page behaviour: nothing is reported however long they
// last, and the page is the same one afterwards.
TEST_F(BrowserHangTest, OpenDialogsAndBusyScriptsAreNoFailure) {
    struct Case {
        const char* Name;
        const char* Start;  // run in the page
        const char* Button; // answers the dialog; null: no dialog
        const char* Answer; // the page's variable afterwards
    };
    const Case cases[] = {
        {"alert", "setTimeout(function () { alert('密码错误'); answer = 'ok'; }, 0)", "", "ok"},
        {"confirm", "setTimeout(function () { answer = String(confirm('Sure?')); }, 0)", "OK",
         "true"},
        {"prompt", "setTimeout(function () { answer = prompt('Name?', 'kim'); }, 0)", "OK", "kim"},
        {"busy script",
         "setTimeout(function () { var t = Date.now(); while (Date.now() - t < 3000) {}"
         " answer = 'busy'; }, 100)",
         nullptr, "busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Load("/page");
        const pid_t pid = WebProcessesOf(getpid()).empty() ? 0 : WebProcessesOf(getpid())[0];
        Form->Entries.clear();
        Script(std::string(c.Start) + "; 1");
        if (c.Button) {
            ASSERT_TRUE(WaitForDialog());
            PumpFor(6000); // longer than any answer the page could have owed
            EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
            ASSERT_TRUE(Answer(c.Button));
        } else {
            ActFor(4000);
        }
        EXPECT_TRUE(PumpUntil([&] { return Script("answer") == c.Answer; })) << Script("answer");
        ActFor(3000);
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
        EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 0) << "the page was loaded again";
        ASSERT_FALSE(WebProcessesOf(getpid()).empty());
        EXPECT_EQ(WebProcessesOf(getpid())[0], pid) << "the page's process was ended";
    }
}

// A page whose scripts keep it busy while it loads is reported neither
// while it loads nor once it has completed.
TEST_F(BrowserHangTest, BusyLoadIsNoFailure) {
    Load("/busy-load");
    EXPECT_EQ(Script("document.title"), "Busy");
    ActFor(5000);
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
    EXPECT_EQ(Form->Count(WN_NAVIGATE_COMPLETE), 1);
    EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 1);
}

// Leaving a page that asks first waits for the player's answer, however
// long it takes: the navigation is announced once, the page keeps its
// process meanwhile, and goes on as the player answers.
TEST_F(BrowserHangTest, LeavePromptWaitsForThePlayer) {
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "leave" : "stay");
        Load("/leave-prompt");
        Act(); // a page may ask only after the player has touched it
        PumpFor(500);
        const std::vector<pid_t> before = WebProcessesOf(getpid());
        Form->Entries.clear();
        ASSERT_TRUE(View->Navigate(Server->WideUrl("/other")));
        ASSERT_TRUE(WaitForDialog());
        PumpFor(6000);
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
        EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 1);
        EXPECT_EQ(WebProcessesOf(getpid()), before) << "the asking page's process was ended";
        ASSERT_TRUE(Answer(leave ? "Leave" : "Stay"));
        if (leave) {
            EXPECT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }));
            EXPECT_EQ(Script("document.title"), "Other");
        } else {
            PumpFor(1500);
            EXPECT_EQ(Script("document.title"), "Leave?");
        }
        EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 1);
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
    }
}

// A page stuck in a loop is reported once the player, acting on it, gets
// no answer; Refresh and Navigate away from it go at once, in a fresh
// process, without waiting to find out.
TEST_F(BrowserHangTest, HungPageIsReportedOnceAndLeftAtOnce) {
    Load("/page");
    Form->Entries.clear();
    Script("setTimeout(function () { for (;;) {} }, 100); 1");
    PumpFor(300);
    for (int i = 0; i < 40 && Form->Count(WN_PAGE_FAILED) == 0; ++i) {
        Act();
        PumpFor(800);
    }
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 1);
    ActFor(3000);
    EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 1) << "reported again";

    for (const bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "Refresh" : "Navigate");
        Load("/page");
        Form->Entries.clear();
        Script("setTimeout(function () { for (;;) {} }, 100); 1");
        PumpFor(500);
        const std::string path = refresh ? "/page" : "/other";
        const int hits = Server->Hits(path);
        const auto start = std::chrono::steady_clock::now();
        if (refresh) {
            View->Refresh();
        } else {
            View->Navigate(Server->WideUrl(path));
        }
        ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) == 1; }, 15000));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("left a hung page in %lld ms\n", static_cast<long long>(took.count()));
        EXPECT_EQ(Server->Hits(path), hits + 1);
        EXPECT_EQ(Form->Count(WN_BEFORE_NAVIGATE), 1);
        // Leaving it is no failure of the page the player asked for.
        EXPECT_EQ(Form->Count(WN_PAGE_FAILED), 0);
        EXPECT_EQ(Script("1 + 1"), "2");
    }
}

} // namespace
