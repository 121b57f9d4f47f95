/*
 * Builds what the browser tests run on: a private XDG folder where a shell script is the desktop's
 * http and https handler, a loopback HTTP server on its own thread that counts requests by path, a
 * plain host window holding a CBrowserView, and a form that records each notification. StartSuite
 * must run before SetUp and Load, which use the shared static Server. Waiting always means pumping
 * the main context until a predicate holds; Load and EvaluateScript use this to turn the engine's
 * asynchronous callbacks into blocking calls.
 */
#include "BrowserTestSupport.h"

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "state/SystemIntegration.h"
#include "support/MainContextPump.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtk/gtk.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace browsertest {

namespace {

// A plain array: the exit handler that removes the folder runs after static
// strings are gone.
char MadeFolder[256] = "";

// The error code swallows failures, so a folder that is already gone throws nothing inside the
// exit handler.
void RemoveMadeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(MadeFolder, ignored);
}

} // namespace

std::string UsePrivateDataFolder() {
    // A function-local static runs this block once per process, so every later call returns the
    // same path and no second folder is made.
    static const std::string folder = []() -> std::string {
        // A second process of the same test shares its parent's folder.
        if (std::getenv("KELVO_KEEP_DATA_FOLDER")) {
            // In this branch no folder is made and no removal is registered; the inherited
            // XDG_DATA_HOME is returned as it stands, or an empty string when it is unset.
            const char* data = std::getenv("XDG_DATA_HOME");
            return data ? data : "";
        }
        // mkdtemp rewrites the six X's in place, so MadeFolder ends up holding the real path that
        // RemoveMadeFolder deletes.
        std::snprintf(MadeFolder, sizeof MadeFolder, "/tmp/kelvo-browser-test.XXXXXX");
        const std::string made = mkdtemp(MadeFolder);
        // These subfolders do not exist yet; InstallRecordingBrowser creates them.
        setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
        std::atexit(RemoveMadeFolder);
        return made;
    }();
    return folder;
}

namespace {

std::string RecordFile() {
    return UsePrivateDataFolder() + "/browser-starts.txt";
}

} // namespace

// Writes three files: a script that appends its first argument to the record file, a desktop entry
// whose Exec passes the address as %u, and a mimeapps.list that makes that entry the default for
// both schemes.
void InstallRecordingBrowser() {
    const std::string root = UsePrivateDataFolder();
    const std::string program = root + "/record-browser";
    std::filesystem::create_directories(root + "/data/applications");
    std::filesystem::create_directories(root + "/config");
    // One short line per start, appended in one write.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << RecordFile() << "'\n";
    // Owner read, write and execute is enough for the desktop to start the script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::ofstream(root + "/data/applications/kelvo-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" << program
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(root + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=kelvo-test-browser.desktop\n"
           "x-scheme-handler/https=kelvo-test-browser.desktop\n";
}

// Before any browser start the file does not exist, the stream fails, and the result is empty.
std::vector<std::string> RecordedAddresses() {
    std::vector<std::string> lines;
    std::ifstream in(RecordFile());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return PumpMainContextUntil(done, timeoutMs);
}

// The predicate is never true, so this always waits the full time.
void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

CTestServer::CTestServer() = default;

// stop comes before join because listen_after_bind blocks on the server thread until the server
// stops.
CTestServer::~CTestServer() {
    Server.stop();
    if (Thread.joinable()) {
        Thread.join();
    }
}

// Binding on the calling thread sets Port before Start returns; the loop then waits for listening,
// so a request made right away is not refused.
void CTestServer::Start() {
    Port = Server.bind_to_any_port("127.0.0.1");
    Thread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string CTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port) + path;
}

std::wstring CTestServer::WideUrl(const std::string& path) const {
    return plat::Utf8ToWide(Url(path));
}

// operator[] inserts zero for a path never requested, so such a path reads 0. The lock is needed
// because CountHit runs on the server thread.
int CTestServer::Hits(const std::string& path) {
    std::lock_guard<std::mutex> guard(Lock);
    return HitCount[path];
}

void CTestServer::CountHit(const std::string& path) {
    std::lock_guard<std::mutex> guard(Lock);
    ++HitCount[path];
}

// Binding to port 0 makes the kernel choose a free loopback port, which is read back with
// getsockname.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd); // bound once, never listened on: connections are refused
    return ntohs(address.sin_port);
}

HWND CreateHostWindow(int width, int height) {
    plat::InitializePlatform();
    // The static makes the window class register once per process, whatever the number of windows
    // created.
    static const bool registered =
        plat::RegisterWndClass(plat::WindowClassInfo{L"KelvoBrowserTestForm",
                                                     0,
                                                     plat::DefWindowProcedure,
                                                     {},
                                                     nullptr,
                                                     true,
                                                     RGB(40, 40, 60),
                                                     {}});
    (void)registered;
    const HWND hwnd =
        plat::CreateWindowHandle(0, L"KelvoBrowserTestForm", L"browser test", WS_POPUP | WS_VISIBLE,
                                 100, 100, width, height, nullptr);
    PumpFor(100);
    return hwnd;
}

void DestroyHostWindow(HWND hwnd) {
    plat::DestroyWindow(hwnd);
}

// The entry is stored before the navigate hook runs, so anything the hook triggers is recorded
// after it. For WN_TITLE_CHANGE the sender is read as the wide title string.
void CRecordingForm::OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender sender) {
    Entry entry{code, View.GetUrl(), {}};
    if (code == WN_TITLE_CHANGE) {
        entry.Title = reinterpret_cast<const wchar_t*>(sender);
    }
    Entries.push_back(entry);
    if (code == WN_BEFORE_NAVIGATE && OnBeforeNavigate) {
        OnBeforeNavigate(View);
    }
    if (code == WN_OPEN_EXTERNAL && OpenExternally) {
        OpenInBrowser(View.GetUrl());
    }
}

// Title changes are left out, so tests can compare navigation sequences regardless of how often
// the title changed.
std::vector<unsigned> CRecordingForm::Codes() const {
    std::vector<unsigned> codes;
    for (const auto& entry : Entries) {
        if (entry.Code != WN_TITLE_CHANGE) {
            codes.push_back(entry.Code);
        }
    }
    return codes;
}

int CRecordingForm::Count(unsigned code) const {
    int count = 0;
    for (const auto& entry : Entries) {
        count += entry.Code == code ? 1 : 0;
    }
    return count;
}

std::vector<std::wstring> CRecordingForm::Urls(unsigned code) const {
    std::vector<std::wstring> urls;
    for (const auto& entry : Entries) {
        if (entry.Code == code) {
            urls.push_back(entry.Url);
        }
    }
    return urls;
}

namespace {

// Depth-first search that stops at the first web view; only the list returned by
// gtk_container_get_children is freed, not the widgets.
WebKitWebView* FindIn(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        return WEBKIT_WEB_VIEW(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item && !found; item = item->next) {
        found = FindIn(GTK_WIDGET(item->data));
    }
    g_list_free(children);
    return found;
}

} // namespace

WebKitWebView* FindWebView(HWND hwnd) {
    GtkWindow* window = plat::gtkbackend::GetGtkWindow(hwnd);
    return window ? FindIn(GTK_WIDGET(window)) : nullptr;
}

int CountWindowsWithWebViews() {
    int count = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        count += FindIn(GTK_WIDGET(item->data)) ? 1 : 0;
    }
    g_list_free(toplevels);
    return count;
}

std::string EvaluateScript(WebKitWebView* view, const std::string& script) {
    // Text starts as "<error>", so a script that throws or never answers returns that.
    struct Result {
        bool Done = false;
        std::string Text = "<error>";
    };
    // Shared with the callback, which may come after we stopped waiting.
    auto result = std::make_shared<Result>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            // The callback owns a heap copy of the shared pointer and deletes it, so Result lives
            // on even when the 10-second wait gave up first.
            auto* r = static_cast<std::shared_ptr<Result>*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
            if (value) {
                char* text = jsc_value_to_string(value);
                (*r)->Text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else {
                g_error_free(error);
            }
            (*r)->Done = true;
            delete r;
        },
        new std::shared_ptr<Result>(result));
    PumpUntil([&] { return result->Done; }, 10000);
    return result->Text;
}

CTestServer* CHostedViewTest::Server = nullptr;

void CHostedViewTest::StartSuite(void (*addRoutes)(CTestServer& server)) {
    UsePrivateDataFolder();
    InstallRecordingBrowser();
    Server = new CTestServer();
    // httplib's request.path has no query, so "/file.bin?via=menu" is counted under "/file.bin".
    // Returning Unhandled lets the normal routes answer afterwards.
    Server->Http().set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        Server->CountHit(request.path);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    addRoutes(*Server);
    Server->Start();
}

void CHostedViewTest::EndSuite() {
    delete Server;
    Server = nullptr;
}

// The form subscribes before any test navigation, so no notification from a test's own load is
// missed.
void CHostedViewTest::SetUp() {
    Window = CreateHostWindow(640, 480);
    View = std::make_unique<CBrowserView>();
    ASSERT_NE(View->Create(Window, RECT{0, 0, 640, 480}, L"about:blank"), nullptr);
    Form = std::make_unique<CRecordingForm>(*View);
    View->Notify.AddHandler(Form.get(), &CRecordingForm::OnWebNotify);
    // New windows are blocked for every test of the suite.
    View->BlockNewWindows = true;
    Web = FindWebView(Window);
    ASSERT_NE(Web, nullptr);
}

void CHostedViewTest::TearDown() {
    // The view is destroyed first, while its parent window still exists.
    View.reset();
    DestroyHostWindow(Window);
}

void CHostedViewTest::Load(const std::string& path) {
    // Waiting for the count to rise above its value before navigating keeps earlier completes from
    // satisfying the wait: with 2 already recorded, Load waits for a third.
    const int before = Form->Count(WN_DOCUMENT_COMPLETE);
    ASSERT_TRUE(View->Navigate(Server->WideUrl(path)));
    ASSERT_TRUE(PumpUntil([&] { return Form->Count(WN_DOCUMENT_COMPLETE) > before; }))
        << "no document complete for " << path;
}

} // namespace browsertest
