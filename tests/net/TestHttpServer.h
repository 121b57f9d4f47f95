// A raw-socket HTTP server on the loopback interface whose every answer is
// written by the test, so it can also misbehave: cut bodies short, announce
// wrong lengths, stall, or never answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CTestHttpServer {
public:
    struct Request {
        // Everything up to and including the blank line, exactly as received
        // (or the raw first bytes when the client did not speak plain HTTP).
        std::string Head;
        std::string Body;
        std::chrono::steady_clock::time_point Arrived;
    };
    // Runs on the connection's own thread; the connection closes when it returns.
    using Handler = std::function<void(int fd, const Request& request)>;

    explicit CTestHttpServer(Handler handler);
    ~CTestHttpServer();

    uint16_t Port() const { return BoundPort; }
    std::wstring Url(const std::string& path) const;
    std::vector<Request> Requests();
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit);

    // For stalling handlers: blocks until Release or the server's end.
    void WaitForRelease();
    void Release();

    static bool SendAll(int fd, std::string_view data);
    // A complete response; withLength false leaves out Content-Length.
    static std::string Response(int status, std::string_view body, bool withLength = true);
    // A local port on which nothing listens.
    static uint16_t ClosedPort();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool ReadRequest(int fd, Request& request);

    Handler OnRequest;
    int ListenFd = -1;
    uint16_t BoundPort = 0;
    std::thread Acceptor;
    std::vector<std::thread> Connections;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Request> Received;
    bool Released = false;
    bool Stopping = false;
};
