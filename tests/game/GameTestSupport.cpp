/*
 * Builds the world the game window tests run in: CGameSite is an httplib server on a free loopback
 * port, run on its own thread, serving a login page and several game pages and recording each
 * request's path and query under a lock; CGameStage builds the launcher's login stage against that
 * site and opens game windows by posting UM_ENTER_GAME to the login window. CGameVisitTest creates
 * one site and one stage per test suite and closes the game window after each test. CBoxAnswerer
 * and CMenuKeys are 50 ms timer sources on the GLib main context that answer message dialogs and
 * drive popup menus, so they act only while the test pumps with PumpUntil or PumpFor. Pointer and
 * keyboard input goes through xdotool, and screen pixels and screenshots through ImageMagick's
 * import.
 */
#include "GameTestSupport.h"

#include "app/Launcher.h"
#include "app/LauncherMessages.h"
#include "app/Router.h"
#include "platform/Cursor.h"
#include "platform/MessageLoop.h"
#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "support/MainContextPump.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace gametest {

namespace {

// The window class the test stage's windows use; RegisterClassOnce registers it with
// LauncherWndProc.
constexpr wchar_t GAME_TEST_CLASS[] = L"MydexilGameTest";

// WaitForGamePage waits for this title, /titled replaces it, and the script reference lets the
// cache test count fetches of /cached.js.
const char* GAME_PAGE = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>勇者之城 第12区</title><script src="/cached.js"></script></head>
<body style="margin:0;background:#1d3b5a;color:#f0e0a0;font:28px sans-serif">
<div style="padding:60px">kelvoVarnhold — 第12区</div></body></html>)";

// Navigates straight back to the login page with wd_returnlogin=1.
const char* LEAVE_PAGE = R"(<!DOCTYPE html><html><head><title>leaving</title></head>
<body><script>location.href = "/client?wd_returnlogin=1";</script></body></html>)";

// A click anywhere asks for the whole page full screen.
// A click anywhere asks for the whole page full screen; the title tells the
// size the page is shown at.
const char* FULLSCREEN_PAGE = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>full</title></head>
<body style="margin:0;background:#1d3b5a;height:100vh"
 onclick="document.documentElement.requestFullscreen()">
<script>
function showSize() { document.title = innerWidth + "x" + innerHeight; }
addEventListener("resize", showSize);
showSize();
</script></body></html>)HTML";

// The lambda runs only on the first call, so the class is registered once per process; the EXPECT
// runs on every call, so each stage reports a failed registration.
void RegisterClassOnce() {
    static bool registered = [] {
        plat::WindowClassInfo info;
        info.Name = GAME_TEST_CLASS;
        info.Style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        info.Procedure = LauncherWndProc;
        return plat::RegisterWndClass(info);
    }();
    EXPECT_TRUE(registered);
}

} // namespace

CGameSite::CGameSite() {
    // Runs on the server's threads after each response.
    Server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
        std::string seen = request.path;
        // With parameters, the query part of the raw target is appended, so the record keeps the
        // client's order and encoding, e.g. "/game?entergame=1".
        if (!request.params.empty()) {
            // The query as sent, in the order the client sent it.
            const std::string& target = request.target;
            const auto question = target.find('?');
            if (question != std::string::npos) {
                seen += target.substr(question);
            }
        }
        // Requests and Hits read Seen from the test thread while this runs on server threads.
        std::lock_guard guard(Lock);
        Seen.push_back(seen);
    });
    Server.Get("/client", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>login</title></head><body>login</body></html>",
                             "text/html; charset=utf-8");
    });
    // /game and /game2 serve the same page; no-store makes every visit reach the server and show
    // up in Hits.
    for (const char* path : {"/game", "/game2"}) {
        Server.Get(path, [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            response.set_content(GAME_PAGE, "text/html; charset=utf-8");
        });
    }
    Server.Get("/cached.js", [](const httplib::Request&, httplib::Response& response) {
        // Fresh for an hour: only an emptied cache asks for it again.
        response.set_header("Cache-Control", "public, max-age=3600");
        response.set_content("var cached = 1;", "application/javascript");
    });
    Server.Get("/fullscreen", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(FULLSCREEN_PAGE, "text/html; charset=utf-8");
    });
    Server.Get("/leave", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LEAVE_PAGE, "text/html; charset=utf-8");
    });
    // A game page titled with "勇者" repeated n times.
    Server.Get("/titled", [](const httplib::Request& request, httplib::Response& response) {
        // A missing or non-numeric n gives 0 and an empty title; the loop stops at 1000
        // repetitions, e.g. n=3 gives "勇者勇者勇者".
        const int n = std::atoi(request.get_param_value("n").c_str());
        std::string title;
        for (int i = 0; i < n && i < 1000; ++i) {
            title += "勇者";
        }
        std::string page = GAME_PAGE;
        const std::string old = "勇者之城 第12区";
        // The stock title text appears once in GAME_PAGE, inside <title>, so only the title
        // changes.
        page.replace(page.find(old), old.size(), title);
        response.set_content(page, "text/html; charset=utf-8");
    });
    // A game page that shows an alert as it loads, and notes the answer.
    Server.Get("/alerting", [](const httplib::Request&, httplib::Response& response) {
        std::string page = GAME_PAGE;
        const std::string end = "</body>";
        // setTimeout with 0 shows the alert after the page's script has run; alert blocks, so the
        // title becomes "answered" only once the alert is closed.
        page.replace(page.find(end), end.size(),
                     "<script>setTimeout(function () { alert('密码错误');"
                     " document.title = 'answered'; }, 0);</script></body>");
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html; charset=utf-8");
    });
    // Port 0 is not used directly: the server picks a free loopback port and returns it for Url.
    Port = Server.bind_to_any_port("127.0.0.1");
    Thread = std::thread([this] { Server.listen_after_bind(); });
    // Waits until the server listens, so no request made right after construction is refused.
    while (!Server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CGameSite::~CGameSite() {
    // stop makes listen_after_bind return, so the join below can finish.
    Server.stop();
    Thread.join();
}

// Widens byte by byte, which keeps ASCII paths and queries exact.
std::wstring CGameSite::Url(const std::string& pathAndQuery) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(Port) + pathAndQuery;
    return std::wstring(url.begin(), url.end());
}

// Returns a copy, so the caller can read it while the server keeps logging.
std::vector<std::string> CGameSite::Requests() {
    std::lock_guard guard(Lock);
    return Seen;
}

int CGameSite::Hits(const std::string& path) {
    std::lock_guard guard(Lock);
    int hits = 0;
    for (const std::string& seen : Seen) {
        // Compares only the part before '?': "/game?entergame=1" counts for "/game", while
        // "/game2" does not.
        hits += seen.substr(0, seen.find('?')) == path ? 1 : 0;
    }
    return hits;
}

CBoxAnswerer::CBoxAnswerer(int answer) : Answer(answer) {
    // The timer fires only while the main context is iterated, i.e. while the test pumps.
    Source = g_timeout_add(50, reinterpret_cast<GSourceFunc>(&CBoxAnswerer::Tick), this);
}

CBoxAnswerer::~CBoxAnswerer() {
    // The source is removed before the object goes, so Tick never receives a freed pointer.
    g_source_remove(Source);
}

// At most one dialog is answered per tick, and returning G_SOURCE_CONTINUE keeps answering later
// ones for the object's lifetime.
int CBoxAnswerer::Tick(void* data) {
    auto* self = static_cast<CBoxAnswerer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        GtkWidget* widget = GTK_WIDGET(it->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_mapped(widget)) {
            continue;
        }
        gchar* text = nullptr;
        g_object_get(widget, "text", &text, nullptr);
        self->Texts.emplace_back(text != nullptr ? text : "");
        g_free(text);
        // Closes the dialog as if the button with this response had been pressed; Texts keeps each
        // dialog's text in the order answered.
        gtk_dialog_response(GTK_DIALOG(widget), self->Answer);
        break;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

CMenuKeys::CMenuKeys(std::string keys) : Keys(std::move(keys)) {
    Source = g_timeout_add(50, reinterpret_cast<GSourceFunc>(&CMenuKeys::Tick), this);
}

CMenuKeys::~CMenuKeys() {
    g_source_remove(Source);
}

int CMenuKeys::Tick(void* data) {
    auto* self = static_cast<CMenuKeys*>(data);
    // Ticks do nothing until a popup menu shows, and nothing once one has been driven.
    if (self->Done || !plat::IsPopupMenuShowing()) {
        return G_SOURCE_CONTINUE;
    }
    plat::GetPopupMenuRect(&self->MenuRect);
    // What the menu shows, read from the toolkit's own widgets.
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        // The popup's toplevel window holds the mapped GtkMenu as its child; other toplevels are
        // skipped.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
        if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child)) {
            continue;
        }
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = items; item != nullptr; item = item->next) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
            self->Items.emplace_back(label != nullptr ? label : "");
            // Only check items that are active are listed as checked, with the same label as in
            // Items.
            if (GTK_IS_CHECK_MENU_ITEM(item->data) &&
                gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item->data))) {
                self->Checked.emplace_back(label != nullptr ? label : "");
            }
        }
        g_list_free(items);
    }
    g_list_free(windows);
    if (!self->ScreenshotName.empty()) {
        // Pumping inside this callback lets the menu draw before the screenshot is taken.
        PumpFor(300); // the menu's first frame
        Screenshot(self->ScreenshotName);
    }
    // Typed for real; the menu holds the keyboard grab.
    Xdotool("sleep 0.2 " + self->Keys);
    // Set after typing, so a menu that stays open is not typed into again.
    self->Done = true;
    return G_SOURCE_CONTINUE;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return PumpMainContextUntil(done, timeoutMs);
}

void PumpFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The pump's own limit is a second longer than the wait, so the time condition always ends it
    // first.
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, ms + 1000);
}

void Xdotool(const std::string& arguments) {
    // timeout stops a stuck xdotool after 20 seconds; a non-zero status fails the test with the
    // command shown.
    const std::string command = "timeout 20 xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Runs xdotool on another thread while this thread keeps pumping, for commands that only finish
// once the main loop has handled their input.
bool XdotoolAside(const std::string& arguments, const std::function<bool()>& done, int timeoutMs) {
    std::atomic<bool> finished{false};
    int status = -1;
    std::thread runner([&] {
        status = std::system(("timeout 20 xdotool " + arguments + " >/dev/null 2>&1").c_str());
        finished = true;
    });
    // held is true only when xdotool has finished and done() holds within timeoutMs.
    const bool held = PumpUntil([&] { return finished && done(); }, timeoutMs);
    // The command is bounded by timeout 20, so 25 seconds is enough to see it end before the join.
    PumpUntil([&] { return finished.load(); }, 25000);
    runner.join();
    EXPECT_EQ(status, 0) << arguments;
    return held;
}

void ClickAt(POINT screen, int count) {
    // A synchronous move to where the pointer already is would wait for a
    // motion that never comes.
    POINT now{};
    // Reads where the pointer is now, to decide whether a move is needed.
    plat::GetCursorPos(&now);
    const std::string move =
        now.x == screen.x && now.y == screen.y
            ? std::string()
            : "mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " ";
    // count clicks of button 1, 60 ms apart, e.g. 2 for a double click.
    Xdotool(move + "click --repeat " + std::to_string(count) + " --delay 60 1");
}

POINT ScreenPointOf(CFormGame& game, const RECT& clientRect) {
    // The centre of the client rectangle, turned into screen coordinates for xdotool.
    POINT point{(clientRect.left + clientRect.right) / 2, (clientRect.top + clientRect.bottom) / 2};
    plat::ClientToScreen(game.GetHwnd(), &point);
    return point;
}

CGameStage::CGameStage(CGameSite& site) {
    EXPECT_TRUE(plat::InitializePlatform());
    RegisterClassOnce();
    // The stage's login page is the site's /client.
    Module = std::make_unique<CGlobalModule>(site.Url("/client"));
    Module->WindowClass = GAME_TEST_CLASS;
    Module->Title = L"kelvoVarnhold";
    BuildLoginStage(*Module);
    // The player enters the game from a login page that has been asked for;
    // entering sooner would end the login view's load before it went out.
    EXPECT_TRUE(PumpUntil([&] { return site.Hits("/client") >= 1; }));
}

CGameStage::~CGameStage() {
    // Closes the game window, destroys the login and back windows, then pumps so their messages
    // are handled before the forms are released and the module is dropped.
    if (Module->FormGame != nullptr) {
        Module->FormGame->Close();
    }
    plat::DestroyWindow(Module->FormLogin.GetHwnd());
    plat::DestroyWindow(Module->FormBack.GetHwnd());
    PumpFor(100);
    ReleaseFinishedGameForms();
    Module.reset();
}

// Like the destructor but keeps the login stage, so the next test can enter the game again.
void CGameStage::EndVisit() {
    if (Module->FormGame != nullptr) {
        Module->FormGame->Close();
    }
    PumpFor(100);
    ReleaseFinishedGameForms();
}

CFormGame* CGameStage::EnterGame(const std::wstring& gameUrl) {
    // Set before the message is posted, so the launcher enters this address.
    Module->FormLogin.GameUrl = gameUrl;
    EXPECT_TRUE(plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0));
    // Done once the game form exists and its window is visible; nullptr is returned when that does
    // not happen in time.
    const bool shown = PumpUntil([&] {
        return Module->FormGame != nullptr && plat::IsWindowVisible(Module->FormGame->GetHwnd());
    });
    EXPECT_TRUE(shown);
    return shown ? Module->FormGame : nullptr;
}

bool CGameStage::WaitForGamePage(CFormGame& game) {
    // The title label matches only when the game page has loaded; on failure the diagnostics show
    // where the view was instead.
    const bool arrived = PumpUntil([&] { return game.TitleLabel.Text == L"勇者之城 第12区"; });
    if (!arrived) {
        std::string url;
        for (wchar_t c : game.View.GetUrl()) {
            // Each character is cut to one byte, which is enough for an ASCII address.
            url += static_cast<char>(c);
        }
        ADD_FAILURE() << "title length " << game.TitleLabel.Text.size() << " url " << url
                      << " visible " << plat::IsWindowVisible(game.GetHwnd()) << " view "
                      << (game.View.GetHwnd() != nullptr) << " viewvisible "
                      << plat::IsWindowVisible(game.View.GetHwnd());
    }
    return arrived;
}

// Shared by all tests of a suite; set up and torn down once per suite.
CGameSite* CGameVisitTest::Site = nullptr;
CGameStage* CGameVisitTest::Stage = nullptr;

void CGameVisitTest::SetUpTestSuite() {
    // The site comes first, since the stage's constructor waits for a request to its /client.
    Site = new CGameSite();
    Stage = new CGameStage(*Site);
}

void CGameVisitTest::TearDownTestSuite() {
    delete Stage;
    Stage = nullptr;
    delete Site;
    Site = nullptr;
}

// Each test ends with its game window closed, so the next test's EnterGame opens a fresh one.
void CGameVisitTest::TearDown() {
    Stage->EndVisit();
}

void CGameVisitTest::EnterGame(const std::string& pathAndQuery) {
    Game = Stage->EnterGame(Site->Url(pathAndQuery));
    // Ends the calling SetUp or test when no game window appeared.
    ASSERT_NE(Game, nullptr);
}

// import crops a 1x1 region of the root window and writes it as 8-bit raw RGB; the three bytes are
// packed as 0xRRGGBB, e.g. #1d3b5a gives 0x1D3B5A.
unsigned ScreenPixel(int x, int y) {
    const std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 8 rgb:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0xFFFFFFFF;
    }
    unsigned char rgb[3] = {};
    const size_t got = fread(rgb, 1, 3, pipe);
    pclose(pipe);
    // 0xFFFFFFFF marks a failed read; no packed 24-bit colour equals it.
    return got == 3 ? (rgb[0] << 16) | (rgb[1] << 8) | rgb[2] : 0xFFFFFFFF;
}

bool WaitForScreenColour(int x, int y, unsigned colour, int timeoutMs) {
    return PumpUntil([&] { return ScreenPixel(x, y) == colour; }, timeoutMs);
}

bool WaitUntilOnScreen(CFormGame& game) {
    RECT rect{};
    plat::GetWindowRect(game.GetHwnd(), &rect);
    // The sample point is centred horizontally, 200 pixels below the window's top edge.
    return WaitForScreenColour((rect.left + rect.right) / 2, rect.top + 200, GAME_PAGE_COLOUR);
}

void Screenshot(const std::string& name) {
    // The image is written to the working directory as name.png.
    const std::string command = "import -window root " + name + ".png >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace gametest
