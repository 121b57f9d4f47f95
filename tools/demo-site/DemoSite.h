// The four sites of the demo operator, each an HTTP server on its fixed
// loopback port, with one request log on stdout.
#pragma once

#include "DemoOptions.h"
#include "SoakControl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class CDemoSite {
public:
    explicit CDemoSite(DemoOptions options);
    ~CDemoSite();
    CDemoSite(const CDemoSite&) = delete;
    CDemoSite& operator=(const CDemoSite&) = delete;

    // Takes all four ports, or says in error which one it could not take.
    bool Bind(std::string& error);
    // Serves on threads of its own until Stop.
    void Start();
    void Stop();

    // While set, the login page answers 503 so the launcher sees it fail.
    void SetClientFails(bool fails);
    // One line on stdout, never interleaved with the request log.
    void Say(const std::string& line);

private:
    struct Site {
        std::string Name;
        int Port = 0;
        std::unique_ptr<httplib::Server> Server;
        std::thread Listener;
    };

    void AddGameRoutes(httplib::Server& server);
    void AddMainRoutes(httplib::Server& server);
    void AddPayRoutes(httplib::Server& server);
    void AddForumRoutes(httplib::Server& server);
    void Prepare(Site& site);

    DemoOptions Options;
    std::atomic<bool> ClientFails{false};
    std::mutex OutputLock;
    std::vector<Site> Sites;
    std::unique_ptr<CSoakControl> Soak;
};
