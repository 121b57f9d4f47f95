// The HTTP steps on libcurl. The response body is pulled block by block: curl
// delivers into the caller's block, and whatever does not fit waits in one
// chunk of overflow or, beyond that, in curl itself (paused), so memory stays
// bounded whatever the body size.
#pragma once

#include "net/HttpSession.h"

#include <atomic>
#include <cstdint>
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
    bool BodyOverran() const override { return Overran; }

    // curl's own receive size; a chunk never exceeds one read block then.
    static constexpr long RECEIVE_BUFFER_SIZE = 10240;

private:
    friend struct CurlCallbacks;

    bool StopRequested() const;
    // One round of network work, then a wait of at most one poll interval
    // when nothing is ready. False when curl itself failed.
    bool Pump();
    void CollectDone();
    HttpStep StepOfResult() const;
    size_t TakeSpill();

    const std::atomic<int32_t>& StopFlag;
    void* Multi = nullptr;
    void* Easy = nullptr;
    curl_slist* HeaderList = nullptr;
    bool Added = false;

    bool HeadDone = false;
    bool Done = false;
    int DoneResult = 0;
    bool Overran = false;
    bool Paused = false;

    char* Block = nullptr;
    size_t BlockCapacity = 0;
    size_t BlockUsed = 0;
    std::vector<char> Spill;
    size_t SpillOffset = 0;
};
