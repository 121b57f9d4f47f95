// Shared by the WebKit engine files of the GTK backend. UI thread only.
#pragma once

#include "platform/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace plat::gtkbackend {

// The one web context of the process, with its persistent website data
// (see SetWebsiteDataFolder); made on first use.
WebKitWebContext* SharedWebContext();

// A form body split into its fields, decoded to bytes. False when the body
// is not exactly what a form encoder produces for some fields: those bytes
// could not be reproduced by submitting a form.
using FormFields = std::vector<std::pair<std::string, std::string>>;
bool ParseFormBody(const std::string& body, FormFields& fields);

// A page (without an address of its own) that posts fields to actionUrl at
// once, encoded exactly as ParseFormBody found them, and does nothing when
// history brings it back.
std::string BuildFormPostPage(const std::string& actionUrl, const FormFields& fields);

// Notices a page process that stopped answering: a script stuck in a loop
// or a process that hangs. It asks the page a trivial question every second,
// in a script world of its own the page cannot see; one left unanswered for
// a few seconds means stuck, and stuck() is called once for it. The engine's
// own responsiveness report counts as well.
class CPageWatch {
public:
    CPageWatch(WebKitWebView* view, std::function<void()> stuck);
    ~CPageWatch();
    CPageWatch(const CPageWatch&) = delete;
    CPageWatch& operator=(const CPageWatch&) = delete;

    bool Stuck() const { return IsStuck; }
    // The page now runs in a fresh process: forget the old one's state, and
    // ask again (while the view is on screen) if paused.
    void Restart();
    // No questions until Restart: the page's process was ended on purpose,
    // and a question to nobody must not count as a stuck page.
    void Pause();

private:
    void StartAsking();
    void StopAsking();
    static gboolean OnTick(gpointer data);
    static void OnResponsive(WebKitWebView* view, GParamSpec*, gpointer data);
    void Ask();
    void MarkStuck();

    WebKitWebView* View;
    std::function<void()> Stuck_;
    guint Timer = 0;
    gint64 AskedAt = 0;         // 0 when no question is open
    std::shared_ptr<int> Round; // answers to an older round are ignored
    bool IsStuck = false;
    bool Paused = false;
};

} // namespace plat::gtkbackend
