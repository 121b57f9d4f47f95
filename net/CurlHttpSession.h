// The HTTP steps on libcurl. The response body is pulled piece by piece: curl
// delivers straight into the caller's buffer, and whatever does not fit waits
// in one chunk of overflow or, beyond that, in curl itself (paused), so memory
// stays bounded whatever the body size.
#pragma once

#include "net/HttpSession.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct curl_slist;

class CCurlHttpSession : public IHttpSession {
public:
    explicit CCurlHttpSession(const std::atomic<int32_t>& stopFlag);
    ~CCurlHttpSession() override;
    CCurlHttpSession(const CCurlHttpSession&) = delete;
    CCurlHttpSession& operator=(const CCurlHttpSession&) = delete;

    HttpStep Send(const HttpRequest& request) override;
    bool QueryStatus(uint32_t& status) override;
    bool QueryContentLength(uint64_t& length) override;
    HttpStep Read(char* block, size_t capacity, size_t& got) override;
    bool BodyOverran() const override { return LengthKnown && Delivered > ContentLength; }

    // curl's own receive size, as large as the command-line client uses, so
    // a fast body costs few system calls.
    static constexpr long RECEIVE_BUFFER_SIZE = 100 * 1024;

private:
    using Clock = std::chrono::steady_clock;
    friend struct CurlCallbacks;

    bool StopRequested() const;
    // Sets up and starts one request of a redirect chain.
    HttpStep StartHop(const std::string& url, bool withBody, bool withCredentials);
    HttpStep WaitForHead();
    // The address the current answer redirects to, when it may be followed.
    bool FollowableRedirect(const std::string& from, std::string& to, bool& keepsBody);
    void ForgetResponse();
    // One round of network work, then a wait of at most one poll interval
    // when nothing is ready. False when curl itself failed.
    bool Pump();
    void CollectDone();
    bool SilentTooLong() const;
    void TakeSpill();
    void NoteHeader(const char* data, size_t length);

    const std::atomic<int32_t>& StopFlag;
    void* Multi = nullptr;
    void* Easy = nullptr;
    curl_slist* HeaderList = nullptr;
    bool Added = false;
    HttpRequest Request;

    bool HeadDone = false;
    bool Done = false;
    int DoneResult = 0;
    bool Paused = false;
    // The length the final answer announced; curl is told to ignore it so
    // that a body running past it reaches us and can be caught.
    bool LengthKnown = false;
    bool LengthInvalid = false;
    uint64_t ContentLength = 0;
    uint64_t Delivered = 0;
    std::string Location;
    Clock::time_point LastHeard;

    char* Block = nullptr;
    size_t BlockCapacity = 0;
    size_t BlockUsed = 0;
    std::vector<char> Spill;
    size_t SpillOffset = 0;
};
