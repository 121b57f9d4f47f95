// The four operator sites on the fixed loopback ports the loopback launcher
// is built for (game 47801, main 47802, pay 47803, forum 47804). Pages are
// set by the test; every request is recorded exactly as it arrived. A test
// that uses it takes the CTest resource lock "site-ports".
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class CLoopbackSites {
public:
    enum class ESite { Game = 0, Main = 1, Pay = 2, Forum = 3 };

    struct Request {
        ESite Site;
        std::string Target; // path and query as sent
    };

    CLoopbackSites();
    ~CLoopbackSites();
    CLoopbackSites(const CLoopbackSites&) = delete;
    CLoopbackSites& operator=(const CLoopbackSites&) = delete;

    // Binds all four ports; false (and nothing bound) when one stays taken
    // for over a minute.
    bool Start();
    void Stop();

    static int Port(ESite site);
    // "http://127.0.0.1:PORT" followed by target.
    static std::string Url(ESite site, const std::string& target);

    // A page of type text/html for this path (the query is not compared);
    // paths without a page answer 404.
    void SetPage(ESite site, const std::string& path, const std::string& html);
    // The login page /client answers 503 while failing.
    void SetLoginPageFailing(bool failing);
    // Requests for /client wait, unanswered, until ReleaseLoginPage (or
    // Stop); a held request still counts as arrived.
    void HoldLoginPage();
    void ReleaseLoginPage();

    std::vector<Request> Requests();
    // Requests to site whose path (before any query) is path.
    std::vector<std::string> TargetsOf(ESite site, const std::string& path);
    // Waits until at least count requests for that site and path arrived.
    bool WaitForTargets(ESite site, const std::string& path, std::size_t count,
                        std::chrono::milliseconds timeout);

private:
    struct Page {
        std::string Html;
    };

    void Serve(ESite site, const std::string& target, int& status, std::string& body,
               std::string& type);

    std::vector<std::unique_ptr<httplib::Server>> Servers;
    std::vector<std::thread> Threads;
    std::mutex Lock;
    std::condition_variable Changed;
    std::map<std::pair<ESite, std::string>, Page> Pages;
    std::vector<Request> Received;
    bool Failing = false;
    bool Holding = false;
    bool Stopping = false;
};
