// The browser's website data below the launcher's data folder: the cache
// purge keeps the player logged in, and cookies and local storage survive a
// restart of the launcher.
#include "BrowserTestSupport.h"
#include "browser/BrowserCache.h"
#include "platform/TextCodec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace browsertest;
namespace fs = std::filesystem;

namespace {

std::mutex CookieLock;
std::string LastCookie;

void AddRoutes(CTestServer& server) {
    auto& http = server.Http();
    http.set_pre_routing_handler([&server](const httplib::Request& request, httplib::Response&) {
        server.CountHit(request.path);
        std::lock_guard<std::mutex> guard(CookieLock);
        LastCookie = request.get_header_value("Cookie");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A cacheable page that logs the player in.
    http.Get("/login", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("Cache-Control", "max-age=3600");
        r.set_header("Set-Cookie", "session=kelvo42; Max-Age=86400; Path=/");
        r.set_content("<!DOCTYPE html><html><body>" + std::string(4096, 'x') +
                          "<script>localStorage.setItem('kept', 'yes');"
                          "document.title = 'stored';</script></body></html>",
                      "text/html");
    });
    http.Get("/again", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<!DOCTYPE html><html><body><script>"
                      "document.title = 'storage:' + localStorage.getItem('kept');"
                      "</script></body></html>",
                      "text/html");
    });
}

fs::path BrowserFolder() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "kelvo游戏" / "kelvo_vhld" / "browser";
}

int CountCacheFiles() {
    const fs::path cache = BrowserFolder() / "cache" / "WebKitCache";
    int count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(cache, error), end; !error && it != end;
         it.increment(error)) {
        // The cache's salt is its own bookkeeping, not a cached page.
        if (it->is_regular_file() && it->path().filename() != "salt") {
            ++count;
        }
    }
    return count;
}

// One launcher run in miniature: a window with a view that loads a page
// and waits for the title the page sets.
std::string VisitAndReadTitle(const std::wstring& url, const std::string& titlePrefix) {
    const HWND window = CreateHostWindow(400, 300);
    auto view = std::make_unique<CBrowserView>();
    if (!view->Create(window, RECT{0, 0, 400, 300}, L"about:blank")) {
        return "<no view>";
    }
    std::string title;
    WebKitWebView* web = FindWebView(window);
    view->Navigate(url);
    PumpUntil([&] {
        const char* t = webkit_web_view_get_title(web);
        title = t ? t : "";
        return title.rfind(titlePrefix, 0) == 0;
    });
    view.reset();
    DestroyHostWindow(window);
    return title;
}

TEST(BrowserData, PurgeEmptiesTheCacheAndKeepsTheCookie) {
    UsePrivateDataFolder();
    CTestServer server;
    AddRoutes(server);
    server.Start();

    EXPECT_EQ(VisitAndReadTitle(server.WideUrl("/login"), "stored"), "stored");
    ASSERT_TRUE(PumpUntil([] { return CountCacheFiles() > 0; }));
    EXPECT_TRUE(fs::exists(BrowserFolder() / "cookies.sqlite"));

    PurgeBrowserCache();
    EXPECT_EQ(CountCacheFiles(), 0);

    EXPECT_EQ(VisitAndReadTitle(server.WideUrl("/again"), "storage:"), "storage:yes");
    std::lock_guard<std::mutex> guard(CookieLock);
    EXPECT_EQ(LastCookie, "session=kelvo42");
}

// Runs this test binary once more as a separate launcher run that visits
// path; returns the title the page ended with.
std::string VisitInOtherProcess(const std::string& url, const std::string& titlePrefix) {
    const std::string command = "KELVO_VISIT_URL='" + url + "' KELVO_VISIT_TITLE='" + titlePrefix +
                                "' KELVO_KEEP_DATA_FOLDER=1 " +
                                fs::read_symlink("/proc/self/exe").string() +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=BrowserData.DISABLED_Visit > /dev/null 2>&1";
    std::system(command.c_str());
    std::ifstream result(BrowserFolder().parent_path() / "visit-title");
    std::string title;
    std::getline(result, title);
    return title;
}

TEST(BrowserData, CookiesAndLocalStorageSurviveARestart) {
    UsePrivateDataFolder();
    CTestServer server;
    AddRoutes(server);
    server.Start();

    EXPECT_EQ(VisitInOtherProcess(server.Url("/login"), "stored"), "stored");
    {
        std::lock_guard<std::mutex> guard(CookieLock);
        LastCookie.clear();
    }
    EXPECT_EQ(VisitInOtherProcess(server.Url("/again"), "storage:"), "storage:yes");
    std::lock_guard<std::mutex> guard(CookieLock);
    EXPECT_EQ(LastCookie, "session=kelvo42");
}

// The other process of the test above; does nothing when run on its own.
TEST(BrowserData, DISABLED_Visit) {
    const char* url = std::getenv("KELVO_VISIT_URL");
    const char* prefix = std::getenv("KELVO_VISIT_TITLE");
    if (!url || !prefix) {
        GTEST_SKIP();
    }
    UsePrivateDataFolder();
    const std::string title = VisitAndReadTitle(plat::Utf8ToWide(url), prefix);
    std::ofstream(BrowserFolder().parent_path() / "visit-title") << title << '\n';
}

} // namespace
