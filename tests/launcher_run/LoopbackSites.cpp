#include "tests/launcher_run/LoopbackSites.h"

#include <httplib.h>
#include <sys/socket.h>

namespace {

constexpr int BASE_PORT = 47801;
constexpr int SITE_COUNT = 4;
constexpr char LOGIN_PATH[] = "/client";
// Longer than closed connections linger on a port (60 s on Linux).
constexpr auto BIND_PATIENCE = std::chrono::seconds(75);

std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

} // namespace

CLoopbackSites::CLoopbackSites() = default;

CLoopbackSites::~CLoopbackSites() {
    Stop();
}

int CLoopbackSites::Port(ESite site) {
    return BASE_PORT + static_cast<int>(site);
}

std::string CLoopbackSites::Url(ESite site, const std::string& target) {
    return "http://127.0.0.1:" + std::to_string(Port(site)) + target;
}

bool CLoopbackSites::Start() {
    for (int i = 0; i < SITE_COUNT; ++i) {
        const ESite site = static_cast<ESite>(i);
        auto server = std::make_unique<httplib::Server>();
        // One request a connection: stopping never waits for an idle
        // keep-alive connection of the launcher.
        server->set_keep_alive_max_count(1);
        // Rebinding right after an earlier test must work despite its
        // closed connections; a second server on a port must not (the
        // library's default would share the port and split the requests).
        server->set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        server->Get(".*", [this, site](const httplib::Request& req, httplib::Response& res) {
            int status = 404;
            std::string body;
            std::string type = "text/plain";
            Serve(site, req.target.empty() ? req.path : req.target, status, body, type);
            res.status = status;
            res.set_content(body, type.c_str());
        });
        // Connections an earlier server on the port closed linger for up to
        // a minute and keep a server without this option off the port.
        const auto deadline = std::chrono::steady_clock::now() + BIND_PATIENCE;
        while (!server->bind_to_port("127.0.0.1", Port(site))) {
            if (std::chrono::steady_clock::now() >= deadline) {
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        httplib::Server* raw = server.get();
        Servers.push_back(std::move(server));
        Threads.emplace_back([raw] { raw->listen_after_bind(); });
    }
    // Bound means listening: the launcher's first request waits in the
    // queue until the thread accepts it.
    return true;
}

void CLoopbackSites::Stop() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    for (auto& server : Servers) {
        server->stop();
    }
    for (auto& thread : Threads) {
        thread.join();
    }
    Threads.clear();
    Servers.clear();
}

void CLoopbackSites::Serve(ESite site, const std::string& target, int& status, std::string& body,
                           std::string& type) {
    std::unique_lock<std::mutex> guard(Lock);
    Received.push_back({site, target});
    Changed.notify_all();
    const std::string path = PathOf(target);
    if (site == ESite::Game && path == LOGIN_PATH) {
        Changed.wait(guard, [&] { return !Holding || Stopping; });
        if (Failing) {
            status = 503;
            body = "unavailable";
            return;
        }
    }
    const auto page = Pages.find({site, path});
    if (page == Pages.end()) {
        return;
    }
    status = 200;
    body = page->second.Html;
    type = "text/html; charset=utf-8";
}

void CLoopbackSites::SetPage(ESite site, const std::string& path, const std::string& html) {
    std::lock_guard<std::mutex> guard(Lock);
    Pages[{site, path}] = Page{html};
}

void CLoopbackSites::SetLoginPageFailing(bool failing) {
    std::lock_guard<std::mutex> guard(Lock);
    Failing = failing;
}

void CLoopbackSites::HoldLoginPage() {
    std::lock_guard<std::mutex> guard(Lock);
    Holding = true;
}

void CLoopbackSites::ReleaseLoginPage() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Holding = false;
    }
    Changed.notify_all();
}

std::vector<CLoopbackSites::Request> CLoopbackSites::Requests() {
    std::lock_guard<std::mutex> guard(Lock);
    return Received;
}

std::vector<std::string> CLoopbackSites::TargetsOf(ESite site, const std::string& path) {
    std::vector<std::string> targets;
    for (const Request& request : Requests()) {
        if (request.Site == site && PathOf(request.Target) == path) {
            targets.push_back(request.Target);
        }
    }
    return targets;
}

bool CLoopbackSites::WaitForTargets(ESite site, const std::string& path, std::size_t count,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (TargetsOf(site, path).size() < count) {
        std::unique_lock<std::mutex> guard(Lock);
        if (Changed.wait_until(guard, deadline) == std::cv_status::timeout) {
            guard.unlock();
            return TargetsOf(site, path).size() >= count;
        }
    }
    return true;
}
