// A small HTTP server on the loopback interface inside the test program,
// which records every request and answers each with the same response, or
// with the one set for its path.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLoopbackServer {
public:
    struct Request {
        std::string Head; // request line and headers, through the blank line
        std::string Body;
    };

    // port 0: any free one.
    explicit CLoopbackServer(std::string response = Html("<html><body>hi</body></html>"),
                             uint16_t port = 0);
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    uint16_t Port() const { return BoundPort; }
    // False when the port could not be taken.
    bool Listening() const { return BoundPort != 0; }
    std::wstring Url(const std::string& path) const;
    std::vector<Request> Requests();
    // Requests whose request line asked for exactly this target.
    size_t RequestsFor(const std::string& target);

    // The whole response (status line, headers, body) for one target, as the
    // request line gives it, in place of the common one.
    void Answer(const std::string& target, std::string response);

    static std::string Html(const std::string& body);

private:
    void AcceptLoop();
    void Serve(uintptr_t connection);

    std::string Response;
    std::map<std::string, std::string> Answers;
    uintptr_t Listener;
    uint16_t BoundPort = 0;
    std::thread Acceptor;
    std::mutex Lock;
    std::vector<Request> Received;
};
