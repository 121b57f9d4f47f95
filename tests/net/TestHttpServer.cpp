/*
 * Serves HTTP for tests on a loopback port chosen by the kernel, with one thread accepting
 * connections and one thread per connection. The constructor binds the socket and starts
 * AcceptLoop, which polls in 50 ms steps so it notices Stopping, and hands each accepted socket to
 * Serve on a new thread. Serve reads one request with ReadRequest, records it in Received, wakes
 * waiters on Changed, then passes the socket to the test's handler and closes it when the handler
 * returns. Lock guards Received, Connections, Released and Stopping, and Changed wakes both
 * WaitForRequests and WaitForRelease.
 */
#include "TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int POLL_STEP_MS = 50;
// A request that is not complete within 10 s is taken as far as it got.
constexpr auto REQUEST_READ_LIMIT = std::chrono::seconds(10);

// Returns the first Content-Length value in a head, or 0 when there is none. Matching after a CRLF
// keeps the request line out, and 17 is the length of "\r\ncontent-length:". strtoull skips the
// space after the colon, so "Content-Length: 7" gives 7.
size_t ParseContentLength(const std::string& head) {
    std::string lower(head);
    // Lowercased so that the header name matches in any case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

} // namespace

CTestHttpServer::CTestHttpServer(Handler handler) : OnRequest(std::move(handler)) {
    ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which is then read back with getsockname.
    address.sin_port = 0;
    ::bind(ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(ListenFd, 16);
    socklen_t length = sizeof address;
    ::getsockname(ListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    BoundPort = ntohs(address.sin_port);
    // Started last, so the thread sees ListenFd and BoundPort already set.
    Acceptor = std::thread(&CTestHttpServer::AcceptLoop, this);
}

CTestHttpServer::~CTestHttpServer() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        // Released is set too, so stalling handlers return and their threads can be joined.
        Stopping = true;
        Released = true;
    }
    Changed.notify_all();
    // The acceptor is joined first. After that nothing adds to Connections, so the loop below
    // reads it without the lock.
    Acceptor.join();
    for (std::thread& connection : Connections) {
        connection.join();
    }
    ::close(ListenFd);
}

std::wstring CTestHttpServer::Url(const std::string& path) const {
    const std::string text = "http://127.0.0.1:" + std::to_string(BoundPort) + path;
    // Widened byte by byte, which holds because the address is ASCII.
    return std::wstring(text.begin(), text.end());
}

std::vector<CTestHttpServer::Request> CTestHttpServer::Requests() {
    std::lock_guard<std::mutex> guard(Lock);
    // Returns a copy, so the caller can read it while connections keep adding to Received.
    return Received;
}

bool CTestHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(Lock);
    // Returns false when fewer than count requests arrived within limit.
    return Changed.wait_for(guard, limit, [&] { return Received.size() >= count; });
}

void CTestHttpServer::WaitForRelease() {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [this] { return Released; });
}

void CTestHttpServer::Release() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Released = true;
    }
    Changed.notify_all();
}

bool CTestHttpServer::SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. A partial
        // send loops on with the rest, and false means not all the data went out.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string CTestHttpServer::Response(int status, std::string_view body, bool withLength) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
    if (withLength) {
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    // Every response asks the client to close, which matches Serve closing the socket after the
    // handler.
    text += "Connection: close\r\n\r\n";
    text += body;
    return text;
}

// Binds without listening, only to learn a free port, then closes the socket, so a connect to that
// port is refused.
uint16_t CTestHttpServer::ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void CTestHttpServer::AcceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Stopping) {
                return;
            }
        }
        pollfd waiting{ListenFd, POLLIN, 0};
        // The timeout keeps the Stopping check above at most 50 ms stale.
        if (::poll(&waiting, 1, POLL_STEP_MS) <= 0) {
            continue;
        }
        const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> guard(Lock);
        // The thread is kept so that the destructor can join it.
        Connections.emplace_back(&CTestHttpServer::Serve, this, fd);
    }
}

bool CTestHttpServer::ReadRequest(int fd, Request& request) {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + REQUEST_READ_LIMIT;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Done once the blank line is found and the Content-Length bytes after it have arrived.
        if (headEnd != std::string::npos && data.size() >= headEnd + bodyLength) {
            break;
        }
        pollfd waiting{fd, POLLIN, 0};
        // On a quiet socket, only the server's end cuts the read short; otherwise the wait goes on
        // until the deadline.
        if (::poll(&waiting, 1, POLL_STEP_MS) <= 0) {
            std::lock_guard<std::mutex> guard(Lock);
            if (Stopping) {
                return false;
            }
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(got));
        if (!std::isupper(static_cast<unsigned char>(data[0]))) {
            // Not plain HTTP (a TLS hello, say): keep the first bytes as they came.
            request.Head = data;
            return true;
        }
        if (headEnd == std::string::npos) {
            const size_t blank = data.find("\r\n\r\n");
            if (blank != std::string::npos) {
                // For example, "GET / HTTP/1.1\r\n\r\n" has its blank line at 14, so headEnd is 18
                // and the whole message is the head.
                headEnd = blank + 4;
                bodyLength = ParseContentLength(data.substr(0, headEnd));
            }
        }
    }
    // The connection closed or the deadline passed before the blank line. Whatever came is kept as
    // the head, and only zero bytes counts as no request.
    if (headEnd == std::string::npos) {
        request.Head = data;
        return !data.empty();
    }
    request.Head = data.substr(0, headEnd);
    // Any bytes past the announced length stay in Body too, since recv may have read them.
    request.Body = data.substr(headEnd);
    return true;
}

void CTestHttpServer::Serve(int fd) {
    Request request;
    if (ReadRequest(fd, request)) {
        // The request is recorded before the handler runs, so WaitForRequests can return while the
        // handler is still answering.
        request.Arrived = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> guard(Lock);
            Received.push_back(request);
        }
        Changed.notify_all();
        OnRequest(fd, request);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
