/*
 * Builds the demo operator's four loopback HTTP servers, each with its routes, a shared request
 * log and a common error page, and binds, serves and stops them together. Bind must succeed before
 * Start launches one listening thread per site. Stop halts every server before joining those
 * threads. The /client route reads the login-failure switch, an atomic flag, on each request, and
 * every output line goes through Say.
 */
#include "DemoSite.h"

#include "DemoPages.h"

#include <cstdio>
#include <httplib.h>
#include <sys/socket.h>

namespace {

constexpr const char* HTML = "text/html; charset=utf-8";

void SendPage(httplib::Response& res, const std::string& page) {
    // Every visit reaches the server, so the log shows what the launcher asked for.
    res.set_header("Cache-Control", "no-store");
    res.set_content(page, HTML);
}

// The address exactly as asked, query order included.
std::string RequestTarget(const httplib::Request& req) {
    // A non-empty target is the request line's own text and is returned untouched. Otherwise the
    // address is rebuilt from the path and the decoded parameters in the params container's order:
    // /client with {a: 1, b: 2} gives /client?a=1&b=2.
    if (!req.target.empty()) {
        return req.target;
    }
    std::string target = req.path;
    char joiner = '?';
    for (const auto& [name, value] : req.params) {
        target += joiner + name + "=" + value;
        joiner = '&';
    }
    return target;
}

std::string RawQuery(const httplib::Request& req) {
    const std::string target = RequestTarget(req);
    // Takes everything after the first question mark: /client?x=1&y=2 gives x=1&y=2. A target
    // without one gives an empty string, which the login page shows as its no-parameters text.
    const std::size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which
// would let a second demo site share the ports instead of reporting them taken.
void OnlyReuseAddress(int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

} // namespace

CDemoSite::CDemoSite(DemoOptions options) : Options(std::move(options)) {
    ClientFails = Options.ClientFails;
    const std::pair<const char*, int> sites[] = {
        {"game", demo::GAME_PORT},
        {"main", demo::MAIN_PORT},
        {"pay", demo::PAY_PORT},
        {"forum", demo::FORUM_PORT},
    };
    for (const auto& [name, port] : sites) {
        Site site;
        site.Name = name;
        site.Port = port;
        site.Server = std::make_unique<httplib::Server>();
        Sites.push_back(std::move(site));
    }
    // The index order follows the sites array above: 0 game, 1 main, 2 pay, 3 forum.
    AddGameRoutes(*Sites[0].Server);
    AddMainRoutes(*Sites[1].Server);
    AddPayRoutes(*Sites[2].Server);
    AddForumRoutes(*Sites[3].Server);
    for (Site& site : Sites) {
        Prepare(site);
    }
}

CDemoSite::~CDemoSite() {
    Stop();
}

void CDemoSite::Prepare(Site& site) {
    httplib::Server& server = *site.Server;
    server.set_socket_options(OnlyReuseAddress);
    const std::string name = site.Name;
    // The site name is copied into the logger, so each response becomes one line such as "game GET
    // /client?x=1 200".
    server.set_logger([this, name](const httplib::Request& req, const httplib::Response& res) {
        Say(name + " " + req.method + " " + RequestTarget(req) + " " + std::to_string(res.status));
    });
    // Pages of our own for every error; a page a route already chose stays.
    const httplib::Server::HandlerWithResponse errorPage = [](const httplib::Request&,
                                                              httplib::Response& res) {
        // Runs for error statuses. An unknown path gets the shared not-found page, while the 503
        // login-failure page and the 400 switch text already have a body and keep it.
        if (res.body.empty()) {
            res.set_content(demo::NotFoundPage(), HTML);
        }
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(errorPage);
}

void CDemoSite::AddGameRoutes(httplib::Server& server) {
    // Registered first, so its pages win over the ordinary ones.
    if (Options.Soak) {
        // Created only with --soak. Its routes come before /client, /game and /, which are matched
        // in registration order.
        Soak = std::make_unique<CSoakControl>();
        Soak->AddRoutes(server);
    }
    server.Get("/client", [this](const httplib::Request& req, httplib::Response& res) {
        // Read on each request, so a switch from a signal or the control URL affects the very next
        // request.
        if (ClientFails) {
            res.status = 503;
            SendPage(res, demo::LoginFailedPage());
            return;
        }
        SendPage(res, demo::LoginPage(RawQuery(req)));
    });
    server.Get("/game", [](const httplib::Request& req, httplib::Response& res) {
        SendPage(res,
                 demo::GamePage(req.get_param_value("wd_server"), req.get_param_value("account")));
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, demo::GameFrontPage());
    });
    // Demo controls, reachable only on the loopback interface like the rest.
    server.Get("/__demo/client-fail", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string on = req.get_param_value("on");
        // There are three cases. on=1 or on=0 switches the login page. An on parameter with any
        // other value, empty included, gets 400 and changes nothing. With no on parameter, the
        // route only reports the current state.
        if (on == "1" || on == "0") {
            SetClientFails(on == "1");
        } else if (req.has_param("on")) {
            res.status = 400;
            res.set_content("on=1 or on=0\n", "text/plain");
            return;
        }
        res.set_content(ClientFails ? "client-fail on\n" : "client-fail off\n", "text/plain");
    });
    // Pages report here once they are drawn, and again once redrawn at a new
    // size; the log line is the signal.
    for (const char* beacon : {"/__demo/shown", "/__demo/resized"}) {
        server.Get(beacon,
                   [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    }
}

void CDemoSite::AddMainRoutes(httplib::Server& server) {
    server.Get("/app.ini", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(demo::UpdateDescriptor(Options), "text/plain; charset=utf-8");
    });
    server.Get("/kelvo_vhld.exe", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"kelvo_vhld.exe\"");
        res.set_content(demo::InstallerScript(), "application/octet-stream");
    });
    server.Get("/service.html", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, demo::ServicePage());
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, demo::GameFrontPage());
    });
}

void CDemoSite::AddPayRoutes(httplib::Server& server) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, demo::PayPage());
    });
}

void CDemoSite::AddForumRoutes(httplib::Server& server) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, demo::ForumPage());
    });
}

bool CDemoSite::Bind(std::string& error) {
    for (Site& site : Sites) {
        // Sites are bound in the order game, main, pay, forum. The first failure stops the loop,
        // and the error names that port and site.
        if (!site.Server->bind_to_port("127.0.0.1", site.Port)) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(site.Port) + " (" + site.Name +
                    " site): the port is taken (is another demo site running?)";
            return false;
        }
    }
    return true;
}

void CDemoSite::Start() {
    for (Site& site : Sites) {
        httplib::Server* server = site.Server.get();
        // Needs a successful Bind first, since listen_after_bind serves on the socket Bind opened.
        // Each thread runs until its server is stopped.
        site.Listener = std::thread([server] { server->listen_after_bind(); });
    }
}

void CDemoSite::Stop() {
    for (Site& site : Sites) {
        // Every server is told to stop before any thread is joined, so they wind down together.
        // The joinable check lets Stop run again from the destructor.
        site.Server->stop();
    }
    for (Site& site : Sites) {
        if (site.Listener.joinable()) {
            site.Listener.join();
        }
    }
}

void CDemoSite::SetClientFails(bool fails) {
    // exchange returns the old value, so a repeated switch, such as two SIGUSR1 in a row, changes
    // nothing and logs nothing.
    if (ClientFails.exchange(fails) == fails) {
        return;
    }
    Say(fails ? "switch: the login page /client now fails (503)"
              : "switch: the login page /client is back");
}

void CDemoSite::Say(const std::string& line) {
    std::lock_guard<std::mutex> guard(OutputLock);
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed at once so a process reading the pipe sees each line, such as "ready", as soon as it
    // is written.
    std::fflush(stdout);
}
