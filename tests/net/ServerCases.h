// How a server may answer one download, and what the downloader must make of
// each answer: the table every HTTP transport of the downloader is held to.
#pragma once

#include "DownloadTestSupport.h"
#include "TestHttpServer.h"
#include "net/DownloadTask.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace servercases {

using namespace std::chrono_literals;

// Both bodies are shared by the cases below, so each test compares the stored file with the very
// bytes that were sent.
inline const std::string LARGE_BODY = PatternBody(25000);
inline const std::string SLOW_BODY = PatternBody(50000);

// Builds a redirect with the given status and Location. Its 5-byte body "moved" matches the
// Content-Length of 5, so only the status and the Location decide what happens next.
inline std::string Redirect(int status, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 5\r\n\r\nmoved";
}

// One row of the table: how the server answers, and what the downloader must report and leave
// behind.
struct ServerCase {
    const char* Name;
    // Called for each request, on that connection's thread, with the path from the request line,
    // so one case can answer each redirect hop differently. The server is passed for its port and
    // for WaitForRelease.
    std::function<void(int fd, const std::string& path, CTestHttpServer& server)> Respond;
    // Whether the download is given a destination file at all.
    bool Store;
    // The result code that the finish notification must carry.
    int32_t Expected;
    // The destination's content afterwards; nullopt when none may be left.
    std::optional<std::string> Stored;
    // How many requests the server must have seen, with every redirect hop counted.
    size_t Requests = 1;
};

// A case whose Stored is nullopt must leave the destination folder empty, even when part of the
// body arrived.
inline const ServerCase SERVER_CASES[] = {
    {"Ok200",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, LARGE_BODY));
     },
     true, DL_OK, LARGE_BODY},
    {"Status399",
     [](int fd, auto&, auto&) {
         // A 3xx status that is not one of the redirect codes below is taken as success, and its
         // body is stored.
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(399, "fine"));
     },
     true, DL_OK, "fine"},
    // Every kind of redirect, relative and absolute, ends at the real file.
    {"RedirectChainToTheFile",
     [](int fd, const std::string& path, CTestHttpServer& server) {
         const std::string self = "http://127.0.0.1:" + std::to_string(server.Port());
         // The hops are: /file.bin gives 301 to an absolute path; /two gives 302 to a full URL;
         // /three gives 303 to "four", which resolves against /three to /four; /four gives 307 to
         // a scheme-relative address; /five gives 308 to /real.bin. That makes six requests in
         // all.
         const std::string answer =
             path == "/file.bin" ? Redirect(301, "/two")
             : path == "/two"    ? Redirect(302, self + "/three")
             : path == "/three"  ? Redirect(303, "four")
             : path == "/four"
                 ? Redirect(307, "//127.0.0.1:" + std::to_string(server.Port()) + "/five")
             : path == "/five"     ? Redirect(308, "/real.bin")
             : path == "/real.bin" ? CTestHttpServer::Response(200, LARGE_BODY)
                                   : CTestHttpServer::Response(404, "");
         CTestHttpServer::SendAll(fd, answer);
     },
     true, DL_OK, LARGE_BODY, 6},
    {"RedirectChainWithoutDestination",
     [](int fd, const std::string& path, auto&) {
         // The redirect is followed, and the 404 at its target is reported as a status error after
         // 2 requests.
         CTestHttpServer::SendAll(fd, path == "/file.bin"
                                          ? Redirect(302, "/gone")
                                          : CTestHttpServer::Response(404, "missing"));
     },
     false, DL_ERR_STATUS, std::nullopt, 2},
    {"RedirectToItselfIsALoop",
     [](int fd, auto&, auto&) { CTestHttpServer::SendAll(fd, Redirect(302, "/file.bin")); }, true,
     DL_ERR_STATUS, std::nullopt, 11},
    {"RedirectWithoutLocation",
     [](int fd, auto&, auto&) {
         // A redirect status with no Location cannot be followed, so it ends as a status error
         // after one request.
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(302, "moved"));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"RedirectToAnotherKindOfAddress",
     [](int fd, auto&, auto&) {
         // A redirect to a scheme other than HTTP is refused rather than followed.
         CTestHttpServer::SendAll(fd, Redirect(301, "file:///etc/passwd"));
     },
     true, DL_ERR_STATUS, std::nullopt},
    // Answers to questions never asked (If-Modified-Since, Range).
    {"NotModified304",
     [](int fd, auto&, auto&) {
         // This answer has headers only, with no body and no Content-Length. No If-Modified-Since
         // was sent, so a 304 counts as an error.
         CTestHttpServer::SendAll(fd, "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"Partial206",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(206, "part"));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"Status400",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(400, "bad"));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"Status500",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(500, "oops"));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"NoLengthWithDestination",
     [](int fd, auto&, auto&) {
         // Without Content-Length the end of the body cannot be checked, so with a destination
         // this is an error. The same answer without a destination (below) is DL_OK.
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "body", false));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"ConflictingLengths",
     [](int fd, auto&, auto&) {
         // Two different Content-Length values make the body length ambiguous.
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"
                                      "Content-Length: 9\r\n\r\nbody");
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"NoLengthWithoutDestination",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "body", false));
     },
     false, DL_OK, std::nullopt},
    {"StalledBodyWithoutDestination",
     [](int fd, auto&, CTestHttpServer& server) {
         // Announces 1000 bytes, sends 3, then holds the connection open until Release or the
         // server's end. DL_OK shows that without a destination the outcome does not wait for the
         // body.
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
         server.WaitForRelease();
     },
     false, DL_OK, std::nullopt},
    {"EmptyBody",
     [](int fd, auto&, auto&) { CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "")); },
     true, DL_OK, ""},
    {"BodyCutShort",
     [](int fd, auto&, auto&) {
         // Sends 12000 of the 30000 announced bytes; the connection then closes when the handler
         // returns.
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 30000\r\n\r\n" +
                                          LARGE_BODY.substr(0, 12000));
     },
     true, DL_ERR_READ, std::nullopt},
    {"BodyLongerThanAnnounced",
     [](int fd, auto&, auto&) {
         // Sends 30 bytes beyond the announced 10.
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" +
                                          std::string(40, 'x'));
     },
     true, DL_ERR_READ, std::nullopt},
    {"SlowBody",
     [](int fd, auto&, auto&) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n");
         // Five chunks of 10000 bytes, each sent after a 30 ms pause, about 150 ms in all.
         for (size_t at = 0; at < SLOW_BODY.size(); at += 10000) {
             std::this_thread::sleep_for(30ms);
             CTestHttpServer::SendAll(fd, SLOW_BODY.substr(at, 10000));
         }
     },
     true, DL_OK, SLOW_BODY},
};

// Lets gtest print a case by its name in test names and failure messages.
inline void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.Name;
}

} // namespace servercases
