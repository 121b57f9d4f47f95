/*
 * Runs one HTTP exchange on WinINet's asynchronous mode. Send opens the session handle, then opens
 * a connection and a request for each hop, sends, and follows redirects until an answer is final;
 * QueryStatus, QueryContentLength and Read then work on the last hop's request handle. Every call
 * that can pend goes through Await, which watches the shared call state that OnWinInetStatus fills
 * from WinINet's threads. The state is reference counted: the session holds one reference and each
 * connection or request handle another, given back by that handle's closing notice. Send must come
 * before the other calls.
 */
#include "net/WinInetHttpSession.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>
#include <windows.h>
#include <wininet.h>

using Clock = std::chrono::steady_clock;

// What a call in flight shares with WinINet's threads: its completion, the
// signs of life of the connection, and the out-values and the body WinINet
// may still write or read after a cancelled call has returned here. One
// reference is the session's, one each open handle's, given back with the
// handle's closing notice.
struct WinInetCallState {
    // Guards the completion fields, Connected and LastHeard, which the callback writes from
    // WinINet's threads while Await reads them.
    std::mutex Lock;
    std::condition_variable Changed;
    // Starts at one for the session; StartHop adds one for each handle opened with this state as
    // its context.
    LONG References = 1;
    bool Completed = false;
    bool Succeeded = false;
    DWORD Error = 0;
    // Set by the connect, sent and received notices; until then Await applies the connect limit,
    // afterwards the silence limit measured from LastHeard.
    bool Connected = false;
    Clock::time_point LastHeard;
    DWORD Available = 0;
    DWORD Read = 0;
    std::vector<char> Block;
    std::string Body;

    void AddRef() { ::InterlockedIncrement(&References); }
    void Release() {
        if (::InterlockedDecrement(&References) == 0) {
            delete this;
        }
    }
};

namespace {

constexpr std::chrono::milliseconds LONGEST_POLL{100};
constexpr std::chrono::milliseconds SHORTEST_POLL{10};

HINTERNET AsHandle(void* handle) {
    return static_cast<HINTERNET>(handle);
}

// Bytes a request line cannot carry raw are sent escaped; everything else
// goes out exactly as the address has it.
std::wstring EscapePath(const std::wstring& path) {
    static const char HEX[] = "0123456789ABCDEF";
    // Escapes UTF-8 bytes, not characters: a space becomes "%20" and "é" (bytes C3 A9) becomes
    // "%C3%A9". '%' lies inside the printable range and passes through, so sequences already
    // escaped in the address are not escaped twice.
    const std::string bytes = plat::WideToUtf8(path);
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c <= 0x20 || c >= 0x7F) {
            out += L'%';
            out += static_cast<wchar_t>(HEX[c >> 4]);
            out += static_cast<wchar_t>(HEX[c & 0x0F]);
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

// Always writes the port, even a default one, so the result is a full base for resolving a
// relative Location.
std::wstring UrlOf(const UrlParts& target) {
    return std::wstring(target.Secure ? L"https://" : L"http://") + target.HostName + L":" +
           std::to_wstring(target.Port) + target.UrlPath;
}

// The host is folded to lower case so that "Example.com" and "example.com" count as one origin;
// the path is left out.
std::wstring OriginOf(const UrlParts& target) {
    return std::wstring(target.Secure ? L"https://" : L"http://") + Lower(target.HostName) + L":" +
           std::to_wstring(target.Port);
}

// Only these statuses are followed; 300, 304 and every other code go to the caller as final
// answers.
bool IsRedirectStatus(DWORD code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Digits only, no sign, no overflow: anything else is no usable length.
bool ParseLength(const std::wstring& text, uint64_t& value) {
    // Leading blanks and trailing blanks or line ends are skipped; an empty or all-blank value has
    // no digits and fails.
    size_t at = text.find_first_not_of(L" \t");
    size_t end = text.find_last_not_of(L" \t\r\n");
    if (at == std::wstring::npos || end == std::wstring::npos || end < at) {
        return false;
    }
    value = 0;
    for (; at <= end; ++at) {
        const wchar_t c = text[at];
        // Stops before value * 10 + 9 could pass UINT64_MAX, so the multiply below never wraps.
        if (c < L'0' || c > L'9' || value > (UINT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    return true;
}

void SetTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds limit) {
    // WinINet takes milliseconds as a DWORD; a zero or negative limit becomes 1 ms, and a huge one
    // stops at 0x7FFFFFFF instead of wrapping.
    DWORD value = static_cast<DWORD>(std::clamp<int64_t>(limit.count(), 1, 0x7FFFFFFF));
    ::InternetSetOptionW(handle, option, &value, sizeof(value));
}

void CALLBACK OnWinInetStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    // The context is the call state handed to InternetConnectW and HttpOpenRequestW; a notice
    // without one, as from the session handle, is ignored.
    auto* state = reinterpret_cast<WinInetCallState*>(context);
    if (state == nullptr) {
        return;
    }
    switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_REQUEST_SENT:
    // Any of these means the server was reached and counts as a sign of life, which moves Await
    // from the connect limit to the silence limit.
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
        std::lock_guard<std::mutex> guard(state->Lock);
        state->Connected = true;
        state->LastHeard = Clock::now();
        break;
    }
    case INTERNET_STATUS_REQUEST_COMPLETE: {
        const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
        {
            std::lock_guard<std::mutex> guard(state->Lock);
            state->Completed = true;
            // dwResult is the finished call's BOOL or handle, so non-zero means success; a missing
            // result counts as a failure with an internal error.
            state->Succeeded = result != nullptr && result->dwResult != 0;
            state->Error = result != nullptr ? result->dwError : ERROR_INTERNET_INTERNAL_ERROR;
        }
        // The notify comes after the lock is dropped, so the woken Await can take the lock at
        // once.
        state->Changed.notify_all();
        break;
    }
    case INTERNET_STATUS_HANDLE_CLOSING:
        // Each handle opened with this context took a reference, and its closing notice is the
        // last callback for it, so that reference is given back here.
        state->Release();
        break;
    default:
        break;
    }
}

} // namespace

CWinInetHttpSession::CWinInetHttpSession(const std::atomic<int32_t>& stopFlag)
    : StopFlag(stopFlag) {}

CWinInetHttpSession::~CWinInetHttpSession() {
    // The hop's handles close first, then the session handle. The session's reference is dropped
    // last, and the state is freed only once the closing notices for the handles have also
    // arrived.
    CloseHop();
    if (Internet != nullptr) {
        ::InternetCloseHandle(AsHandle(Internet));
    }
    if (State != nullptr) {
        State->Release();
    }
}

HttpStep CWinInetHttpSession::Send(const HttpRequest& request) {
    // Only GET and POST are sent, and a session whose handle is already open takes no second
    // request.
    if (Internet != nullptr || (request.Verb != "GET" && request.Verb != "POST")) {
        return HttpStep::RequestFailed;
    }
    Request = request;
    // The state is made before any handle, so every handle opened later can carry it as context;
    // running out of memory counts as a failed connect.
    State = new (std::nothrow) WinInetCallState;
    if (State == nullptr) {
        return HttpStep::ConnectFailed;
    }
    // The system's proxy settings, as the desktop's browser uses them.
    Internet = ::InternetOpenW(plat::Utf8ToWide(Request.UserAgent).c_str(),
                               INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (Internet == nullptr) {
        return HttpStep::ConnectFailed;
    }
    ::InternetSetStatusCallbackW(AsHandle(Internet), &OnWinInetStatus);
    // WinINet's own limits as a second line behind ours; one connection
    // attempt per transfer, the worker does the retrying.
    SetTimeout(AsHandle(Internet), INTERNET_OPTION_CONNECT_TIMEOUT, Request.Options.ConnectLimit);
    SetTimeout(AsHandle(Internet), INTERNET_OPTION_SEND_TIMEOUT, Request.Options.IdleLimit);
    SetTimeout(AsHandle(Internet), INTERNET_OPTION_RECEIVE_TIMEOUT, Request.Options.IdleLimit);
    DWORD retries = 1;
    ::InternetSetOptionW(AsHandle(Internet), INTERNET_OPTION_CONNECT_RETRIES, &retries,
                         sizeof(retries));

    // This copy is replaced by each redirect's target, while Request.Target keeps the first
    // address and its credentials.
    UrlParts target = Request.Target;
    const std::wstring origin = OriginOf(target);
    bool withBody = Request.Verb == "POST";
    bool withCredentials = !target.UserName.empty();
    // hop 0 is the first request, so with MaxRedirects 10 up to ten redirects are followed and the
    // eleventh answer is returned as it is, redirect or not; a negative MaxRedirects follows none.
    for (int hop = 0;; ++hop) {
        const HttpStep step = StartHop(target, withBody, withCredentials);
        if (step != HttpStep::Ok || hop >= Request.Options.MaxRedirects) {
            return step;
        }
        std::wstring next;
        bool keepsBody = false;
        UrlParts nextTarget;
        // An answer that is no redirect, has no usable Location, or points at something Split
        // rejects (another scheme, a bad host) ends the loop as a successful answer that the
        // caller reads as it is.
        if (!FollowableRedirect(UrlOf(target), next, keepsBody) ||
            !UrlParts::Split(next, nextTarget)) {
            return HttpStep::Ok;
        }
        // Never from https down to plain http.
        if (target.Secure && !nextTarget.Secure) {
            return HttpStep::Ok;
        }
        // Once dropped, a body stays dropped: a 302 followed by a 307 repeats the GET, not the
        // POST.
        withBody = withBody && keepsBody;
        // The address's credentials are for its own origin only.
        withCredentials = withCredentials && OriginOf(nextTarget) == origin;
        if (withCredentials) {
            // The credentials come from the first address, never from user info inside a Location.
            nextTarget.UserName = Request.Target.UserName;
            nextTarget.Password = Request.Target.Password;
        }
        target = nextTarget;
        if (StopRequested()) {
            return HttpStep::Cancelled;
        }
    }
}

HttpStep CWinInetHttpSession::StartHop(const UrlParts& target, bool withBody,
                                       bool withCredentials) {
    // Closing the previous hop's handles first lets their closing notices give back their
    // references. The length fields are reset so that one answer's Content-Length does not carry
    // over to the next.
    CloseHop();
    LengthKnown = false;
    LengthInvalid = false;
    ContentLength = 0;
    if (StopRequested()) {
        return HttpStep::Cancelled;
    }
    const DWORD_PTR context = reinterpret_cast<DWORD_PTR>(State);
    Connection = ::InternetConnectW(AsHandle(Internet), target.HostName.c_str(), target.Port,
                                    withCredentials ? target.UserName.c_str() : nullptr,
                                    withCredentials ? target.Password.c_str() : nullptr,
                                    INTERNET_SERVICE_HTTP, 0, context);
    if (Connection == nullptr) {
        return HttpStep::ConnectFailed;
    }
    // The reference is taken only once the handle exists, matching the closing notice that handle
    // will send.
    State->AddRef();
    // Nothing from or into the cache, no cookies, no dialogs, and redirects
    // left to us.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                  INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    if (target.Secure) {
        flags |= INTERNET_FLAG_SECURE;
    }
    const std::wstring path = EscapePath(target.UrlPath);
    RequestHandle = ::HttpOpenRequestW(AsHandle(Connection), withBody ? L"POST" : L"GET",
                                       path.c_str(), nullptr, nullptr, nullptr, flags, context);
    if (RequestHandle == nullptr) {
        return HttpStep::RequestFailed;
    }
    State->AddRef();
    for (const std::string& line : Request.Headers) {
        // The body's description goes only with a body.
        if (!withBody && Lower(plat::Utf8ToWide(line.substr(0, 13))) == L"content-type:") {
            continue;
        }
        const std::wstring header = plat::Utf8ToWide(line) + L"\r\n";
        // ADD with REPLACE sets the header whether or not one of that name is already present; a
        // header WinINet rejects fails the whole request.
        if (!::HttpAddRequestHeadersW(AsHandle(RequestHandle), header.c_str(),
                                      static_cast<DWORD>(header.size()),
                                      HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
            return HttpStep::RequestFailed;
        }
    }
    {
        std::lock_guard<std::mutex> guard(State->Lock);
        // Cleared so that this hop's connect is timed by the connect limit, even if an earlier hop
        // had connected.
        State->Connected = false;
        State->Body.assign(withBody && Request.Body != nullptr ? Request.Body : "",
                           withBody && Request.Body != nullptr ? Request.BodyLength : 0);
    }
    unsigned long error = 0;
    const Outcome sent = Await(
        [&] {
            return ::HttpSendRequestW(AsHandle(RequestHandle), nullptr, 0,
                                      State->Body.empty() ? nullptr : State->Body.data(),
                                      static_cast<DWORD>(State->Body.size()));
        },
        error);
    if (sent != Outcome::DONE) {
        return SendFailure(sent, error);
    }
    // The length is read once per hop, as soon as the headers are in, so QueryContentLength needs
    // no call into WinINet.
    ReadLength();
    return HttpStep::Ok;
}

template <typename Call>
CWinInetHttpSession::Outcome CWinInetHttpSession::Await(Call call, unsigned long& error) {
    error = 0;
    if (RequestHandle == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return Outcome::FAILED;
    }
    const Clock::time_point began = Clock::now();
    {
        std::lock_guard<std::mutex> guard(State->Lock);
        State->Completed = false;
        // Time spent elsewhere between calls is not the server's silence.
        State->LastHeard = began;
    }
    // A call that finishes at once needs no wait; ERROR_IO_PENDING means WinINet will report the
    // end through REQUEST_COMPLETE.
    if (call()) {
        return Outcome::DONE;
    }
    error = ::GetLastError();
    if (error != ERROR_IO_PENDING) {
        return Outcome::FAILED;
    }
    error = 0;
    // The wait between checks is a fifth of the silence limit, kept between 10 and 100 ms. The
    // default 60 s gives 12 s, which is clamped to 100 ms, so a stop is noticed within a tenth of
    // a second.
    const auto poll = std::clamp<std::chrono::milliseconds>(Request.Options.IdleLimit / 5,
                                                            SHORTEST_POLL, LONGEST_POLL);
    Outcome cut = Outcome::DONE;
    {
        std::unique_lock<std::mutex> guard(State->Lock);
        // Each time the callback wakes the wait or a poll interval passes, the checks run in this
        // order: stop, connect limit, silence limit. They run under the lock, so Connected and
        // LastHeard are read together.
        while (!State->Completed) {
            const Clock::time_point now = Clock::now();
            if (StopRequested()) {
                cut = Outcome::STOPPED;
                break;
            }
            // Example: with the 30 s connect limit, a server that is never reached ends the wait
            // as CONNECT_TIMED_OUT about 30 s after began, at most one poll later.
            if (!State->Connected && now - began > Request.Options.ConnectLimit) {
                cut = Outcome::CONNECT_TIMED_OUT;
                break;
            }
            if (State->Connected && now - State->LastHeard > Request.Options.IdleLimit) {
                cut = Outcome::SILENT_TOO_LONG;
                break;
            }
            State->Changed.wait_for(guard, poll);
        }
        // Leaving the loop without a cut means REQUEST_COMPLETE arrived; an error is passed on
        // only for a call that failed.
        if (cut == Outcome::DONE) {
            error = State->Succeeded ? 0 : State->Error;
            return State->Succeeded ? Outcome::DONE : Outcome::FAILED;
        }
    }
    // Cancels the call in flight; the handle is never used again, and what
    // WinINet still writes goes into the shared state.
    ::InternetCloseHandle(AsHandle(RequestHandle));
    // Cleared so later calls see no request; the closing notice gives back this handle's reference
    // once WinINet is done with it.
    RequestHandle = nullptr;
    return cut;
}

HttpStep CWinInetHttpSession::SendFailure(Outcome outcome, unsigned long error) const {
    switch (outcome) {
    case Outcome::STOPPED:
        return HttpStep::Cancelled;
    case Outcome::CONNECT_TIMED_OUT:
        return HttpStep::ConnectFailed;
    case Outcome::SILENT_TOO_LONG:
        return HttpStep::ReadFailed;
    default:
        break;
    }
    // A failed call while a stop is pending is reported as cancelled rather than as a network
    // fault.
    if (StopRequested()) {
        return HttpStep::Cancelled;
    }
    switch (error) {
    // Name, connect and certificate errors mean no usable connection was made, so they are
    // reported as connect failures.
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
        return HttpStep::ConnectFailed;
    // WinINet's own timeout is split by whether the server was reached, matching the limit of ours
    // it stands behind.
    case ERROR_INTERNET_TIMEOUT: {
        std::lock_guard<std::mutex> guard(State->Lock);
        return State->Connected ? HttpStep::ReadFailed : HttpStep::ConnectFailed;
    }
    default:
        return HttpStep::RequestFailed;
    }
}

bool CWinInetHttpSession::FollowableRedirect(const std::wstring& from, std::wstring& to,
                                             bool& keepsBody) {
    DWORD code = 0;
    DWORD size = sizeof(code);
    // A missing status, or one outside the redirect set, is no redirect to follow.
    if (RequestHandle == nullptr ||
        !::HttpQueryInfoW(AsHandle(RequestHandle), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                          &code, &size, nullptr) ||
        !IsRedirectStatus(code)) {
        return false;
    }
    wchar_t location[2048];
    // HttpQueryInfoW counts in bytes; a Location too long for 2048 characters fails the query, and
    // the redirect is not followed.
    DWORD locationSize = sizeof(location);
    if (!::HttpQueryInfoW(AsHandle(RequestHandle), HTTP_QUERY_LOCATION, location, &locationSize,
                          nullptr) ||
        location[0] == L'\0') {
        return false;
    }
    // Relative references are resolved against the address that answered.
    wchar_t resolved[4096];
    DWORD resolvedLength = sizeof(resolved) / sizeof(resolved[0]);
    if (!::InternetCombineUrlW(from.c_str(), location, resolved, &resolvedLength, ICU_NO_ENCODE)) {
        return false;
    }
    to.assign(resolved, resolvedLength);
    // 307 and 308 repeat the request as it was; the others, as browsers do,
    // fetch the new address with a GET.
    keepsBody = code == 307 || code == 308;
    return true;
}

void CWinInetHttpSession::ReadLength() {
    // Walks every Content-Length header by index, which HttpQueryInfoW advances on each hit; the
    // walk ends at ERROR_HTTP_HEADER_NOT_FOUND after the last one. With no header at all,
    // LengthKnown stays false.
    for (DWORD index = 0;;) {
        wchar_t text[64];
        DWORD size = sizeof(text);
        const DWORD before = index;
        if (!::HttpQueryInfoW(AsHandle(RequestHandle), HTTP_QUERY_CONTENT_LENGTH, text, &size,
                              &index)) {
            // Any other error, such as a value too long for the 64-character buffer, makes the
            // length unusable.
            if (::GetLastError() != ERROR_HTTP_HEADER_NOT_FOUND) {
                LengthInvalid = true;
            }
            return;
        }
        uint64_t value = 0;
        // Two different lengths frame no body at all.
        if (!ParseLength(std::wstring(text, size / sizeof(wchar_t)), value) ||
            (LengthKnown && value != ContentLength)) {
            LengthInvalid = true;
        }
        // Set even for a bad value, so a later header is compared against it: "10" twice stays
        // valid at 10, while "10" then "12" is marked invalid, and LengthInvalid keeps
        // QueryContentLength from returning it.
        LengthKnown = true;
        ContentLength = value;
        if (index == before) {
            return; // a WinINet that does not step the index
        }
    }
}

bool CWinInetHttpSession::QueryStatus(uint32_t& status) {
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (RequestHandle == nullptr ||
        !::HttpQueryInfoW(AsHandle(RequestHandle), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                          &code, &size, nullptr) ||
        code == 0) {
        return false;
    }
    status = code;
    return true;
}

bool CWinInetHttpSession::QueryContentLength(uint64_t& length) {
    // A missing, unparsable or conflicting length is reported as unknown.
    if (RequestHandle == nullptr || !LengthKnown || LengthInvalid) {
        return false;
    }
    length = ContentLength;
    return true;
}

HttpStep CWinInetHttpSession::Read(char* block, size_t capacity, size_t& got) {
    got = 0;
    if (StopRequested()) {
        return HttpStep::Cancelled;
    }
    if (RequestHandle == nullptr || capacity == 0) {
        return HttpStep::ReadFailed;
    }
    // Waits for at least one byte, then takes only what is there: a read of
    // a whole buffer would wait for all of it and hide the server's pace.
    // A wait that ends says only that something came; the count is asked
    // again, and is then at hand.
    unsigned long error = 0;
    for (;;) {
        // Zeroed before each query, so a stale count cannot be taken for this one.
        State->Available = 0;
        bool answeredAtOnce = false;
        const Outcome outcome = Await(
            [&] {
                answeredAtOnce = ::InternetQueryDataAvailable(AsHandle(RequestHandle),
                                                              &State->Available, 0, 0) != FALSE;
                return answeredAtOnce;
            },
            error);
        if (outcome != Outcome::DONE) {
            return outcome == Outcome::STOPPED ? HttpStep::Cancelled : HttpStep::ReadFailed;
        }
        if (answeredAtOnce) {
            break;
        }
    }
    // A count of zero from a successful query marks the end of the body.
    if (State->Available == 0) {
        return HttpStep::Ok; // the end of the body
    }
    // Available is a DWORD, so wanted fits one however large capacity is. Example: 8000 bytes at
    // hand and a 4096-byte block give a read of 4096.
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(State->Available, capacity));
    // The block grows to the largest read so far and never shrinks; it lives in the shared state,
    // so a read that is cut short still writes into live memory.
    if (State->Block.size() < wanted) {
        try {
            State->Block.resize(wanted);
        } catch (const std::bad_alloc&) {
            return HttpStep::ReadFailed;
        }
    }
    State->Read = 0;
    const Outcome outcome = Await(
        [&] {
            return ::InternetReadFile(AsHandle(RequestHandle), State->Block.data(), wanted,
                                      &State->Read);
        },
        error);
    if (outcome != Outcome::DONE) {
        return outcome == Outcome::STOPPED ? HttpStep::Cancelled : HttpStep::ReadFailed;
    }
    // Bounded by wanted, so a larger reported count never copies past the block.
    got = std::min<size_t>(State->Read, wanted);
    std::copy(State->Block.data(), State->Block.data() + got, block);
    return HttpStep::Ok;
}

void CWinInetHttpSession::CloseHop() {
    if (RequestHandle != nullptr) {
        ::InternetCloseHandle(AsHandle(RequestHandle));
        RequestHandle = nullptr;
    }
    if (Connection != nullptr) {
        ::InternetCloseHandle(AsHandle(Connection));
        Connection = nullptr;
    }
}

std::unique_ptr<IHttpSession> CreateHttpSession(const std::atomic<int32_t>& stopFlag) {
    // An allocation failure becomes a null session rather than an exception.
    try {
        return std::make_unique<CWinInetHttpSession>(stopFlag);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
