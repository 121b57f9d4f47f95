// The HTTP steps of one download attempt, kept behind an interface so the
// transfer logic does not depend on which HTTP library carries them out.
#pragma once

#include "net/TransferOptions.h"
#include "net/UrlParts.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class HttpStep {
    Ok,
    // The host could not be reached: name lookup, connection or TLS handshake.
    ConnectFailed,
    // The request could not be sent or no response head came back.
    RequestFailed,
    // The body could not be read to its end, or the server fell silent.
    ReadFailed,
    // The stop flag was seen while waiting on the network.
    Cancelled,
};

struct HttpRequest {
    UrlParts Target;
    // "GET" or "POST".
    std::string Verb;
    std::string UserAgent;
    // Complete header lines without line ends, sent as they stand.
    std::vector<std::string> Headers;
    const char* Body = nullptr;
    size_t BodyLength = 0;
    TransferOptions Options;
};

class IHttpSession {
public:
    virtual ~IHttpSession() = default;

    // Sends the request and waits until the head of the final response has
    // arrived. Redirects are followed up to Options.MaxRedirects hops, from
    // http to http or https and from https only to https; a redirect that may
    // not be followed is itself the final response.
    virtual HttpStep Send(const HttpRequest& request) = 0;
    virtual bool QueryStatus(uint32_t& status) = 0;
    // False when the response announced no length.
    virtual bool QueryContentLength(uint64_t& length) = 0;
    // Waits for body bytes and hands over what has arrived, up to capacity.
    // Ok with got == 0 means the server sent nothing more.
    virtual HttpStep Read(char* block, size_t capacity, size_t& got) = 0;
    // True when the server sent more body bytes than it announced.
    virtual bool BodyOverran() const = 0;
};

// A session on this platform's HTTP library. It watches stopFlag while it
// waits, so a stop request ends a blocked step promptly. Null when the
// library cannot provide one.
std::unique_ptr<IHttpSession> CreateHttpSession(const std::atomic<int32_t>& stopFlag);
