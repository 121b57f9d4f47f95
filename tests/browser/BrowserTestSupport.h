// Shared by the browser tests: a private data folder, a local web server, a
// plain window to hold a view, a form stand-in that records notifications,
// and ways to wait for the engine and look inside it.
#pragma once

#include "browser/BrowserView.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <webkit2/webkit2.h>

namespace browsertest {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh temporary folder
// (before anything caches a path) and removes it at exit. Returns it. With
// KELVO_KEEP_DATA_FOLDER set, keeps the inherited folders instead.
std::string UsePrivateDataFolder();

// Makes a recording program the desktop's handler for http and https
// addresses, through the private XDG folders (call after
// UsePrivateDataFolder, before anything asks the desktop for a handler).
void InstallRecordingBrowser();
// The addresses the desktop's browser was started with so far, in order.
std::vector<std::string> RecordedAddresses();

// Runs the main loop until done() or the timeout; true when done() held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs the main loop for a while, for events that must not come.
void PumpFor(int ms);

// A local HTTP server on 127.0.0.1 with a free port, serving in the
// background. Requests are counted per path.
class CTestServer {
public:
    CTestServer();
    ~CTestServer();
    httplib::Server& Http() { return Server; }
    void Start();
    std::string Url(const std::string& path) const;
    std::wstring WideUrl(const std::string& path) const;
    int Hits(const std::string& path);
    void CountHit(const std::string& path);

private:
    httplib::Server Server;
    int Port = 0;
    std::thread Thread;
    std::mutex Lock;
    std::map<std::string, int> HitCount;
};

// A port on which nothing listens.
int ClosedPort();

// A plain top-level window for a view to live in, shown on the display.
HWND CreateHostWindow(int width, int height);
void DestroyHostWindow(HWND hwnd);

// The form's side: one handler that records every notification, with the
// view's Url at that moment, and may act on WN_BEFORE_NAVIGATE.
class CRecordingForm {
public:
    struct Entry {
        unsigned Code;
        std::wstring Url;
        std::wstring Title; // WN_TITLE_CHANGE only
    };

    explicit CRecordingForm(CBrowserView& view) : View(view) {}
    void OnWebNotify(unsigned code, WebNotifyParam param, WebNotifySender sender);
    std::vector<unsigned> Codes() const;
    int Count(unsigned code) const;
    // The view's Url at each notification of that code, in order.
    std::vector<std::wstring> Urls(unsigned code) const;

    CBrowserView& View;
    std::vector<Entry> Entries;
    std::function<void(CBrowserView&)> OnBeforeNavigate;
    // As the launcher's forms do: WN_OPEN_EXTERNAL starts the desktop's
    // browser with the view's address.
    bool OpenExternally = false;
};

// The engine's widget inside a window (found through the toolkit).
WebKitWebView* FindWebView(HWND hwnd);
// Top-level windows of the process that hold a web view.
int CountWindowsWithWebViews();
// Runs script in the view's top document and returns its result as text
// ("<error>" when it threw or timed out).
std::string EvaluateScript(WebKitWebView* view, const std::string& script);

// One view in a shown window of its own, with a recording form on its
// notifications and new windows blocked, against the suite's local server
// (every request counted). The suite starts with a private data folder and
// the recording browser.
class CHostedViewTest : public ::testing::Test {
protected:
    static void StartSuite(void (*addRoutes)(CTestServer& server));
    static void EndSuite();
    void SetUp() override;
    void TearDown() override;

    // Navigates and waits until the document is complete.
    void Load(const std::string& path);
    std::string Script(const std::string& script) const { return EvaluateScript(Web, script); }

    static CTestServer* Server;
    HWND Window = nullptr;
    std::unique_ptr<CBrowserView> View;
    std::unique_ptr<CRecordingForm> Form;
    WebKitWebView* Web = nullptr;
};

} // namespace browsertest
