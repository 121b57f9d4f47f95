#include "LoopbackServer.h"

#include <cstdlib>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

struct WinsockStart {
    // WSAStartup must precede any socket call; the function-local static in the constructor runs
    // this once per process.
    WinsockStart() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
};

// The target of the request line: "GET /path HTTP/1.1" gives "/path".
std::string Target(const std::string& head) {
    const size_t start = head.find(' ');
    const size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
    // A request line with fewer than two spaces gives an empty target.
    return end == std::string::npos ? std::string() : head.substr(start + 1, end - start - 1);
}

size_t ContentLength(const std::string& head) {
    std::string lower = head;
    // Header names are case-insensitive, so a lowered copy is searched while the number is read
    // from the original at the same offset. 17 is the length of the searched text, and strtoul
    // skips the space after the colon. The leading CRLF keeps the match to the start of a header
    // line, and a missing header gives 0.
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

} // namespace

CLoopbackServer::CLoopbackServer(std::string response, uint16_t port)
    : Response(std::move(response)) {
    static WinsockStart started;
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only; port 0 lets the system choose, and getsockname then reads the chosen port
    // back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // If bind or listen fails, BoundPort stays 0 and Listening() reports false; the thread still
    // starts, its first accept fails and the loop ends.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener, 16) == 0) {
        int length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        BoundPort = ntohs(address.sin_port);
    }
    Listener = listener;
    // The thread reads this object's fields, so all of them are set before it starts.
    Acceptor = std::thread(&CLoopbackServer::AcceptLoop, this);
}

CLoopbackServer::~CLoopbackServer() {
    ::closesocket(static_cast<SOCKET>(Listener));
    // The closesocket above makes the blocked accept fail and the loop return; joining first would
    // wait forever.
    Acceptor.join();
}

std::wstring CLoopbackServer::Url(const std::string& path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(BoundPort) + path;
    // Each byte becomes one wide character, which holds for the ASCII address text.
    return std::wstring(url.begin(), url.end());
}

std::string CLoopbackServer::Html(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::vector<CLoopbackServer::Request> CLoopbackServer::Requests() {
    std::lock_guard<std::mutex> guard(Lock);
    // A copy, so the caller reads it without holding the lock.
    return Received;
}

size_t CLoopbackServer::RequestsFor(const std::string& target) {
    std::lock_guard<std::mutex> guard(Lock);
    size_t count = 0;
    for (const Request& request : Received) {
        count += Target(request.Head) == target ? 1 : 0;
    }
    return count;
}

void CLoopbackServer::Answer(const std::string& target, std::string response) {
    std::lock_guard<std::mutex> guard(Lock);
    Answers[target] = std::move(response);
}

void CLoopbackServer::AcceptLoop() {
    for (;;) {
        const SOCKET connection = ::accept(static_cast<SOCKET>(Listener), nullptr, nullptr);
        if (connection == INVALID_SOCKET) {
            return; // the listener was closed
        }
        Serve(connection);
    }
}

// One connection at a time is enough for one browser view.
void CLoopbackServer::Serve(uintptr_t connection) {
    const SOCKET socket = static_cast<SOCKET>(connection);
    // Receives time out after 5000 ms, so a silent client cannot hold the single serving thread.
    DWORD limit = 5000;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof limit);
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // Bytes arrive in arbitrary pieces; reading stops once the blank line is seen, and a
    // connection closed or timed out before then is dropped unrecorded.
    while (headEnd == std::string::npos) {
        const int got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::closesocket(socket);
            return;
        }
        data.append(buffer, static_cast<size_t>(got));
        headEnd = data.find("\r\n\r\n");
    }
    Request request;
    // Anything read past the blank line already belongs to the body.
    request.Head = data.substr(0, headEnd + 4);
    request.Body = data.substr(headEnd + 4);
    const size_t wanted = ContentLength(request.Head);
    // A body cut short by a closed or timed-out connection is recorded as far as it came.
    while (request.Body.size() < wanted) {
        const int got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.Body.append(buffer, static_cast<size_t>(got));
    }
    std::string response;
    {
        std::lock_guard<std::mutex> guard(Lock);
        const auto answer = Answers.find(Target(request.Head));
        response = answer != Answers.end() ? answer->second : Response;
        // Recorded before the answer leaves, so a client that has its answer
        // finds its request counted.
        Received.push_back(request);
    }
    ::send(socket, response.data(), static_cast<int>(response.size()), 0);
    ::shutdown(socket, SD_SEND);
    ::closesocket(socket);
}
