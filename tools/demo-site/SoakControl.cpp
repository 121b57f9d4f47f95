/*
 * Serves pages that a soak driver steers over HTTP. The driver pushes action strings onto a shared
 * queue through /__soak/push. Each open soak page polls /__soak/next, which stamps the poll time
 * under the page's kind and pops at most one action for the page's script to run. /__soak/outage
 * switches the page routes between normal answers, 503 answers, or holding requests, and wakes
 * held requests through Changed. One mutex guards the queue, the outage mode and the poll times,
 * which /__soak/state reports.
 */
#include "SoakControl.h"

#include "DemoPages.h"

#include <httplib.h>

namespace {

constexpr const char* HTML = "text/html; charset=utf-8";
// A silent outage is a server that stopped answering, not one that never
// will: requests held longer than this are answered after all.
constexpr auto LONGEST_SILENCE = std::chrono::seconds(90);

// The pages ask for the next action four times a second; that is also how
// the driver knows which page is on screen and that it is alive.
std::string SoakPage(const std::string& kind) {
    // The script splits each action at its first space into a verb and an argument. "go /game"
    // navigates, "title 12" sets a 12-character random title, and "busy 3000" spins for three
    // seconds, which also stalls the polls. "confirm" writes the answer into #last, and "arm-open"
    // shows the full-window #cover and opens the window only when it is clicked. The next poll is
    // scheduled 250 ms after success or failure alike, so a failed fetch during an outage does not
    // end the loop.
    const std::string body =
        "<h1>" + kind +
        "</h1><p id=last></p><a id=cover href='#'></a><script>(function(){"
        "var kind='" +
        kind +
        "';"
        "var letters='勇者之城试炼场第十二区ABCDxyz0123456789 ';"
        "function text(n){var s='';for(var i=0;i<n;i++)"
        "s+=letters.charAt(Math.floor(Math.random()*letters.length));return s;}"
        "function run(a){var sp=a.indexOf(' '),verb=sp<0?a:a.slice(0,sp),arg=sp<0?'':a.slice(sp+1);"
        "document.getElementById('last').textContent=verb;"
        "if(verb=='go')location.href=arg;"
        "else if(verb=='open')window.open(arg);"
        "else if(verb=='arm-open'){var c=document.getElementById('cover');c.style.display='block';"
        "c.onclick=function(e){e.preventDefault();c.style.display='none';window.open(arg);};}"
        "else if(verb=='alert')alert(arg);"
        "else if(verb=='confirm')document.getElementById('last').textContent=confirm(arg);"
        "else if(verb=='title')document.title=text(parseInt(arg,10));"
        "else if(verb=='reload')location.reload();"
        "else if(verb=='back')history.back();"
        "else if(verb=='forward')history.forward();"
        "else if(verb=='busy'){var end=Date.now()+parseInt(arg,10);while(Date.now()<end){}}}"
        "function poll(){fetch('/__soak/next?page='+kind,{cache:'no-store'})"
        ".then(function(r){return r.text();}).then(function(a){if(a)run(a);})"
        ".catch(function(){}).then(function(){setTimeout(poll,250);});}"
        "poll();})();</script>";
    // The style fills the viewport and keeps #cover fixed over the whole page, hidden until an
    // arm-open action shows it.
    return demo::PageFrame("试炼场 " + kind, "soak",
                           "body.soak{margin:0;height:100vh;background:#203a43;color:#e8f1f2}"
                           "#cover{position:fixed;left:0;top:0;right:0;bottom:0;display:none;"
                           "background:rgba(255,255,255,.2)}",
                           body);
}

} // namespace

bool CSoakControl::WaitForService() {
    std::unique_lock<std::mutex> guard(Lock);
    // The predicate returns at once unless a silent outage is on, and it ignores spurious wakeups.
    // After LONGEST_SILENCE the wait ends even if the outage is still silent. A switch from silent
    // to 5xx during the wait makes this return false, so the held request gets the 503.
    Changed.wait_for(guard, LONGEST_SILENCE, [&] { return Outage != EOutage::Silent; });
    return Outage != EOutage::ServerError;
}

// Reports, for example, "login 180\ngame -1\nqueued 2\n": the milliseconds since each kind last
// polled, or -1 when it never has. Other page values recorded by /__soak/next are kept but never
// reported.
std::string CSoakControl::State() {
    std::lock_guard<std::mutex> guard(Lock);
    const auto now = std::chrono::steady_clock::now();
    std::string state;
    for (const char* kind : {"login", "game"}) {
        const auto found = LastPoll.find(kind);
        const long long ms =
            found == LastPoll.end()
                ? -1
                : std::chrono::duration_cast<std::chrono::milliseconds>(now - found->second)
                      .count();
        state += std::string(kind) + " " + std::to_string(ms) + "\n";
    }
    state += "queued " + std::to_string(Actions.size()) + "\n";
    return state;
}

void CSoakControl::AddRoutes(httplib::Server& server) {
    // Held page requests, polls and kept-alive connections each take a
    // thread; the default handful would starve the polls during an outage.
    server.new_task_queue = [] {
        // Each request held by a silent outage occupies one worker for up to 90 seconds; 64
        // workers leave room for polls and controls alongside them.
        return new httplib::ThreadPool(64);
    };
    for (const char* path : {"/client", "/game", "/soak/back"}) {
        // The page the return marker leads to is only ever shown in the
        // login view: in the game view the marker closes the window.
        const std::string kind = std::string(path) == "/game" ? "game" : "login";
        server.Get(path, [this, kind](const httplib::Request&, httplib::Response& res) {
            // no-store makes every load reach the server, so a change of outage mode takes effect
            // on the next reload or navigation.
            res.set_header("Cache-Control", "no-store");
            if (!WaitForService()) {
                res.status = 503;
                res.set_content(demo::LoginFailedPage(), HTML);
                return;
            }
            res.set_content(SoakPage(kind), HTML);
        });
    }
    server.Get("/__soak/next", [this](const httplib::Request& req, httplib::Response& res) {
        std::string action;
        {
            std::lock_guard<std::mutex> guard(Lock);
            LastPoll[req.get_param_value("page")] = std::chrono::steady_clock::now();
            // Actions are not addressed to a page: whichever page polls first takes the next one,
            // one per poll.
            if (!Actions.empty()) {
                action = Actions.front();
                Actions.pop_front();
            }
        }
        res.set_header("Cache-Control", "no-store");
        // An empty body means nothing is queued; the page script skips empty answers.
        res.set_content(action, "text/plain; charset=utf-8");
    });
    server.Get("/__soak/push", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> guard(Lock);
            // A missing action parameter queues an empty string, which a later poll pops and the
            // page ignores.
            Actions.push_back(req.get_param_value("action"));
        }
        res.set_content("queued\n", "text/plain");
    });
    server.Get("/__soak/clear", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Actions.clear();
        }
        res.set_content("cleared\n", "text/plain");
    });
    server.Get("/__soak/state", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(State(), "text/plain");
    });
    server.Get("/__soak/outage", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string mode = req.get_param_value("mode");
        {
            std::lock_guard<std::mutex> guard(Lock);
            // Any other mode, including none at all, turns the outage off. The reply echoes the
            // given text, for example "outage foo", and says "off" only when mode is empty.
            Outage = mode == "5xx"      ? EOutage::ServerError
                     : mode == "silent" ? EOutage::Silent
                                        : EOutage::None;
        }
        // Called after the lock is released; it wakes every held page request so each one rechecks
        // the mode.
        Changed.notify_all();
        res.set_content("outage " + (mode.empty() ? std::string("off") : mode) + "\n",
                        "text/plain");
    });
}
