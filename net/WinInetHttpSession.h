// The HTTP steps on WinINet, in its asynchronous mode: each call that has to
// wait on the network is waited for here, with the stop flag and the connect
// and silence limits watched meanwhile, and a call that outlives them is
// cancelled by closing its request handle, the one cancellation WinINet
// supports. Redirects are followed here, hop by hop, never by WinINet
// (which would follow a loop without end), and no answer is taken from or
// written to WinINet's cache.
#pragma once

#include "net/HttpSession.h"

#include <atomic>
#include <cstdint>
#include <string>

struct WinInetCallState;

class CWinInetHttpSession : public IHttpSession {
public:
    explicit CWinInetHttpSession(const std::atomic<int32_t>& stopFlag);
    ~CWinInetHttpSession() override;
    CWinInetHttpSession(const CWinInetHttpSession&) = delete;
    CWinInetHttpSession& operator=(const CWinInetHttpSession&) = delete;

    HttpStep Send(const HttpRequest& request) override;
    bool QueryStatus(uint32_t& status) override;
    bool QueryContentLength(uint64_t& length) override;
    HttpStep Read(char* block, size_t capacity, size_t& got) override;
    // WinINet keeps what it reads past the announced length to itself, or
    // counts it as available (the copy loop then catches it); it never
    // tells the one from the other.
    bool BodyOverran() const override { return false; }

private:
    using Handle = void*;
    enum class Outcome { DONE, FAILED, STOPPED, CONNECT_TIMED_OUT, SILENT_TOO_LONG };

    bool StopRequested() const { return StopFlag.load() != 0; }
    HttpStep StartHop(const UrlParts& target, bool withBody, bool withCredentials);
    // The address the current answer redirects to, when it may be followed.
    bool FollowableRedirect(const std::wstring& from, std::wstring& to, bool& keepsBody);
    void ReadLength();
    void CloseHop();
    // Starts one call on the request handle and waits for it. A call cut
    // short leaves the request handle closed; error is WinINet's error for
    // a failed call.
    template <typename Call>
    Outcome Await(Call call, unsigned long& error);
    HttpStep SendFailure(Outcome outcome, unsigned long error) const;

    const std::atomic<int32_t>& StopFlag;
    HttpRequest Request;
    // Shared with WinINet's threads, which may still call back after the
    // session is gone; freed by the last of them.
    WinInetCallState* State = nullptr;
    Handle Internet = nullptr;
    Handle Connection = nullptr;
    Handle RequestHandle = nullptr;

    bool LengthKnown = false;
    bool LengthInvalid = false;
    uint64_t ContentLength = 0;
};
