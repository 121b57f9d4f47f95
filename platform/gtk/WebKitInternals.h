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

// Tells a page process that stopped answering from a page that merely
// keeps the player waiting. Nothing is asked while the player does nothing:
// the engine notices a process that leaves a request of its own (a key, a
// load) unanswered for a few seconds and says so, and a click or key of the
// player asks the page once whether it still answers. A page can be slow to
// answer for good reasons (a script busy for a moment, a long parse), so it
// counts as stuck only when it still does not answer after a grace period.
// While the engine shows a dialog of the page (an alert, a leave prompt) the
// page waits for the player, which is never a failure. stuck() is called
// once per episode.
class CPageWatch {
public:
    CPageWatch(WebKitWebView* view, std::function<void()> stuck);
    ~CPageWatch();
    CPageWatch(const CPageWatch&) = delete;
    CPageWatch& operator=(const CPageWatch&) = delete;

    // Known stuck, or not answering right now while nothing waits for the
    // player: a load would not be taken.
    bool Stuck() const;
    // The page now runs in a fresh process: forget the old one's state.
    void Restart();
    // Nothing counts until Restart: the page's process was ended on purpose.
    void Pause();
    // The player clicked or pressed a key in the view.
    void PlayerActed();
    // A load of ours has just been handed to the page's process. Unless the
    // process shows it is alive (an answer, a load event) or waits for the
    // player within a moment, hung() is called: the player asked to leave,
    // and a page that does not let go is not waited for.
    void WatchLoad(std::function<void()> hung);
    // The process reported progress of a load: it works.
    void SignOfLife();

private:
    static void OnResponsive(WebKitWebView* view, GParamSpec*, gpointer data);
    static gboolean OnUnanswered(gpointer data);
    static gboolean OnGraceOver(gpointer data);
    static gboolean OnLoadUnanswered(gpointer data);
    void Ask();
    void Answered();
    bool Unresponsive() const;
    bool EngineSaysUnresponsive() const;
    bool DialogShowing() const;
    void StartGrace();
    void StopTimer(guint& timer);
    void MarkStuck();

    WebKitWebView* View;
    std::function<void()> Stuck_;
    std::function<void()> Hung;
    guint AskTimer = 0;   // a question of ours waits for its answer
    guint GraceTimer = 0; // not answering; stuck unless that changes
    guint LoadTimer = 0;  // a load of ours waits for a sign of life
    bool QuestionOpen = false;
    bool Unanswered = false;    // our question went unanswered too long
    std::shared_ptr<int> Round; // answers to an older question are ignored
    bool IsStuck = false;
    bool Paused = false;
};

} // namespace plat::gtkbackend
