// The soak run's side of the game site: login and game pages that do what a
// driver asks (navigate, open windows, show dialogs, change the title, stay
// busy), a queue the driver fills and the pages empty, and outages of the
// pages (5xx, or no answer for a while). Only served with --soak.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

class CSoakControl {
public:
    // Registers /client, /game and /soak/back ahead of the ordinary pages,
    // and the driver's /__soak/ controls.
    void AddRoutes(httplib::Server& server);

private:
    enum class EOutage { None, ServerError, Silent };

    // False when the page must answer 503 instead; waits out a silent
    // outage (or stops waiting after a while).
    bool WaitForService();
    std::string State();

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::string> Actions;
    EOutage Outage = EOutage::None;
    std::map<std::string, std::chrono::steady_clock::time_point> LastPoll;
};
