#include "net/CurlHttpSession.h"

#include "net/ProxyChoice.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr int POLL_INTERVAL_MS = 100;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes a request line cannot carry raw are sent escaped; everything else goes
// out exactly as the address has it.
std::string EscapePath(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string BuildUrl(const UrlParts& target) {
    std::string url = target.Secure ? "https://" : "http://";
    url += plat::WideToUtf8(target.HostName);
    url += ':';
    url += std::to_string(target.Port);
    url += EscapePath(plat::WideToUtf8(target.UrlPath));
    return url;
}

bool IsConnectFailure(int code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: // only the connect limit is set
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return true;
    default:
        return false;
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Scheme, host and port of an address, as curl reads it; empty on failure.
std::string OriginOf(const std::string& url) {
    CURLU* parts = curl_url();
    if (parts == nullptr) {
        return {};
    }
    std::string origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = Lower(scheme) + "://" + Lower(host) + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parts);
    return origin;
}

// A Location value, absolute or relative, as an absolute address; empty when
// it cannot be one.
std::string ResolveReference(const std::string& base, const std::string& reference) {
    CURLU* parts = curl_url();
    if (parts == nullptr) {
        return {};
    }
    std::string resolved;
    char* url = nullptr;
    if (curl_url_set(parts, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(parts, CURLUPART_URL, reference.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_URL, &url, 0) == CURLUE_OK) {
        resolved = url;
    }
    curl_free(url);
    curl_url_cleanup(parts);
    return resolved;
}

bool IsRedirectStatus(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Digits only, no sign, no overflow: anything else is no usable length.
bool ParseLength(const char* text, size_t length, uint64_t& value) {
    size_t at = 0;
    while (at < length && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    size_t end = length;
    while (end > at && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    if (at == end) {
        return false;
    }
    value = 0;
    for (; at < end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

} // namespace

struct CurlCallbacks {
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* session = static_cast<CCurlHttpSession*>(user);
        const size_t length = size * count;
        if (session->SpillOffset < session->Spill.size()) {
            // One chunk is already waiting: curl keeps this one until asked.
            session->Paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        session->Delivered += length;
        session->LastHeard = CCurlHttpSession::Clock::now();
        size_t taken = 0;
        if (session->Block != nullptr) {
            taken = std::min(length, session->BlockCapacity - session->BlockUsed);
            std::memcpy(session->Block + session->BlockUsed, data, taken);
            session->BlockUsed += taken;
        }
        session->Spill.assign(data + taken, data + length);
        session->SpillOffset = 0;
        return length;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        static_cast<CCurlHttpSession*>(user)->NoteHeader(data, size * count);
        return size * count;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CCurlHttpSession*>(user)->StopRequested() ? 1 : 0;
    }
};

CCurlHttpSession::CCurlHttpSession(const std::atomic<int32_t>& stopFlag) : StopFlag(stopFlag) {
    Spill.reserve(RECEIVE_BUFFER_SIZE);
}

CCurlHttpSession::~CCurlHttpSession() {
    if (Added) {
        curl_multi_remove_handle(Multi, Easy);
    }
    if (Easy != nullptr) {
        curl_easy_cleanup(Easy);
    }
    if (HeaderList != nullptr) {
        curl_slist_free_all(HeaderList);
    }
    if (Multi != nullptr) {
        curl_multi_cleanup(Multi);
    }
}

bool CCurlHttpSession::StopRequested() const {
    return StopFlag.load() != 0;
}

void CCurlHttpSession::NoteHeader(const char* data, size_t length) {
    LastHeard = Clock::now();
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        // A new status line: the lines before belonged to an interim answer.
        LengthKnown = false;
        LengthInvalid = false;
        ContentLength = 0;
        Location.clear();
        return;
    }
    const bool blankLine =
        (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (blankLine) {
        long code = 0;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code);
        // An interim 1xx head is followed by the real one.
        if (code < 100 || code >= 200) {
            HeadDone = true;
        }
        return;
    }
    static constexpr char LOCATION[] = "location:";
    constexpr size_t locationLength = sizeof(LOCATION) - 1;
    if (length > locationLength && Lower(std::string(data, locationLength)) == LOCATION) {
        size_t from = locationLength;
        size_t to = length;
        while (from < to && (data[from] == ' ' || data[from] == '\t')) {
            ++from;
        }
        while (to > from && std::isspace(static_cast<unsigned char>(data[to - 1]))) {
            --to;
        }
        Location.assign(data + from, to - from);
        return;
    }
    static constexpr char NAME[] = "content-length:";
    constexpr size_t nameLength = sizeof(NAME) - 1;
    if (length < nameLength || Lower(std::string(data, nameLength)) != NAME) {
        return;
    }
    uint64_t value = 0;
    if (!ParseLength(data + nameLength, length - nameLength, value) ||
        (LengthKnown && value != ContentLength)) {
        // Two different lengths frame no body at all.
        LengthInvalid = true;
        return;
    }
    LengthKnown = true;
    ContentLength = value;
}

HttpStep CCurlHttpSession::Send(const HttpRequest& request) {
    if (Easy != nullptr) {
        return HttpStep::RequestFailed;
    }
    if (request.Verb != "GET" && request.Verb != "POST") {
        return HttpStep::RequestFailed;
    }
    Multi = curl_multi_init();
    Easy = curl_easy_init();
    if (Multi == nullptr || Easy == nullptr) {
        return HttpStep::ConnectFailed;
    }
    Request = request;

    curl_easy_setopt(Easy, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Redirects are followed here, hop by hop, so each hop is checked and
    // gets its own proxy.
    curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
    // A stop must not wait for a name lookup that is still running.
    curl_easy_setopt(Easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<int64_t>(1, Request.Options.ConnectLimit.count())));
    curl_easy_setopt(Easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(Easy, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_SIZE);
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The usual OpenSSL variable for another trusted bundle (a company's own
    // certificate authority, a test's); libcurl itself only knows its
    // built-in path.
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle != nullptr && *bundle != '\0') {
        curl_easy_setopt(Easy, CURLOPT_CAINFO, bundle);
    }
    curl_easy_setopt(Easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::OnBody);
    curl_easy_setopt(Easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::OnHeader);
    curl_easy_setopt(Easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::OnProgress);
    curl_easy_setopt(Easy, CURLOPT_XFERINFODATA, this);

    std::string url = BuildUrl(Request.Target);
    const std::string origin = OriginOf(url);
    bool withBody = Request.Verb == "POST";
    bool withCredentials = !Request.Target.UserName.empty();
    for (int hop = 0;; ++hop) {
        HttpStep step = StartHop(url, withBody, withCredentials);
        if (step == HttpStep::Ok) {
            step = WaitForHead();
        }
        if (step != HttpStep::Ok || hop >= Request.Options.MaxRedirects) {
            return step;
        }
        std::string next;
        bool keepsBody = false;
        if (!FollowableRedirect(url, next, keepsBody)) {
            return HttpStep::Ok;
        }
        withBody = withBody && keepsBody;
        // The address's credentials are for its own origin only.
        withCredentials = withCredentials && OriginOf(next) == origin;
        url = next;
    }
}

HttpStep CCurlHttpSession::StartHop(const std::string& url, bool withBody, bool withCredentials) {
    if (Added) {
        curl_multi_remove_handle(Multi, Easy);
        Added = false;
    }
    ForgetResponse();
    curl_easy_setopt(Easy, CURLOPT_URL, url.c_str());
    if (withCredentials) {
        curl_easy_setopt(Easy, CURLOPT_USERNAME, plat::WideToUtf8(Request.Target.UserName).c_str());
        curl_easy_setopt(Easy, CURLOPT_PASSWORD, plat::WideToUtf8(Request.Target.Password).c_str());
    } else {
        curl_easy_setopt(Easy, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(Easy, CURLOPT_PASSWORD, nullptr);
    }
    if (Request.Options.FindProxies) {
        std::string proxy;
        const bool usable = ChooseProxy(Request.Options.FindProxies(url, StopFlag), proxy);
        if (StopRequested()) {
            return HttpStep::Cancelled;
        }
        if (!usable) {
            return HttpStep::ConnectFailed;
        }
        // An empty name means no proxy, whatever the environment says.
        curl_easy_setopt(Easy, CURLOPT_PROXY, proxy.c_str());
    }

    // Only the caller's headers besides Host, User-Agent and the body length:
    // curl would otherwise add an Accept line and, for a body, wait for a
    // "100 Continue" the server may never send.
    if (HeaderList != nullptr) {
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(HeaderList);
        HeaderList = nullptr;
    }
    std::vector<std::string> lines;
    for (const std::string& line : Request.Headers) {
        if (withBody || Lower(line.substr(0, 13)) != "content-type:") {
            lines.push_back(line);
        }
    }
    lines.emplace_back("Accept:");
    lines.emplace_back("Expect:");
    for (const std::string& line : lines) {
        curl_slist* extended = curl_slist_append(HeaderList, line.c_str());
        if (extended == nullptr) {
            return HttpStep::RequestFailed;
        }
        HeaderList = extended;
    }
    curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, HeaderList);

    if (withBody) {
        curl_easy_setopt(Easy, CURLOPT_POST, 1L);
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(Request.BodyLength));
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, Request.Body != nullptr ? Request.Body : "");
    } else {
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
    }

    if (curl_multi_add_handle(Multi, Easy) != CURLM_OK) {
        return HttpStep::RequestFailed;
    }
    Added = true;
    return HttpStep::Ok;
}

HttpStep CCurlHttpSession::WaitForHead() {
    // The silence limit runs once the request is on its way; before that the
    // connect limit applies.
    bool connected = false;
    while (!HeadDone && !Done) {
        if (StopRequested()) {
            return HttpStep::Cancelled;
        }
        if (!Pump()) {
            return HttpStep::RequestFailed;
        }
        if (!connected) {
            curl_off_t pretransfer = 0;
            curl_easy_getinfo(Easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            if (pretransfer > 0) {
                connected = true;
                LastHeard = std::max(LastHeard, Clock::now());
            }
        }
        if (connected && !HeadDone && !Done && SilentTooLong()) {
            return HttpStep::ReadFailed;
        }
    }
    if (HeadDone || DoneResult == CURLE_OK) {
        return HttpStep::Ok;
    }
    if (DoneResult == CURLE_ABORTED_BY_CALLBACK) {
        return HttpStep::Cancelled;
    }
    return IsConnectFailure(DoneResult) ? HttpStep::ConnectFailed : HttpStep::RequestFailed;
}

bool CCurlHttpSession::FollowableRedirect(const std::string& from, std::string& to,
                                          bool& keepsBody) {
    long code = 0;
    if (curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK ||
        !IsRedirectStatus(code) || Location.empty()) {
        return false;
    }
    // curl names the target only once the whole answer has arrived, so the
    // Location line is resolved against the current address here.
    to = ResolveReference(from, Location);
    const std::string fromScheme = Lower(from.substr(0, from.find(':')));
    const std::string toScheme = Lower(to.substr(0, to.find(':')));
    // Never from https down to plain http, and never to another kind of address.
    const bool allowed = toScheme == "https" || (toScheme == "http" && fromScheme == "http");
    // 307 and 308 repeat the request as it was; the others, as browsers do,
    // fetch the new address with a GET.
    keepsBody = code == 307 || code == 308;
    return allowed;
}

void CCurlHttpSession::ForgetResponse() {
    LastHeard = Clock::now();
    HeadDone = false;
    Done = false;
    DoneResult = 0;
    Paused = false;
    LengthKnown = false;
    LengthInvalid = false;
    ContentLength = 0;
    Location.clear();
    Delivered = 0;
    Spill.clear();
    SpillOffset = 0;
}

bool CCurlHttpSession::QueryStatus(uint32_t& status) {
    long code = 0;
    if (Easy == nullptr || curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK ||
        code <= 0) {
        return false;
    }
    status = static_cast<uint32_t>(code);
    return true;
}

bool CCurlHttpSession::QueryContentLength(uint64_t& length) {
    if (Easy == nullptr || !LengthKnown || LengthInvalid) {
        return false;
    }
    length = ContentLength;
    return true;
}

HttpStep CCurlHttpSession::Read(char* block, size_t capacity, size_t& got) {
    got = 0;
    if (Easy == nullptr || !Added) {
        return HttpStep::ReadFailed;
    }
    Block = block;
    BlockCapacity = capacity;
    BlockUsed = 0;
    TakeSpill();
    // Time spent elsewhere between reads is not the server's silence.
    LastHeard = Clock::now();

    // Waits only while nothing has arrived; after that it keeps taking what
    // is ready at once until the block is full, so a fast body goes to disk
    // in whole blocks rather than in a block, a spilled chunk and a held one.
    HttpStep step = HttpStep::Ok;
    while (BlockUsed < BlockCapacity && !Done) {
        if (StopRequested()) {
            step = HttpStep::Cancelled;
            break;
        }
        const size_t before = BlockUsed;
        if (Paused) {
            // curl hands the held-back chunk over from inside this call.
            Paused = false;
            if (curl_easy_pause(Easy, CURLPAUSE_CONT) != CURLE_OK) {
                step = HttpStep::ReadFailed;
                break;
            }
            if (BlockUsed > before) {
                continue;
            }
        }
        if (!Pump()) {
            step = HttpStep::ReadFailed;
            break;
        }
        if (BlockUsed > before) {
            continue;
        }
        if (BlockUsed > 0) {
            break;
        }
        if (!Done && SilentTooLong()) {
            step = HttpStep::ReadFailed;
            break;
        }
    }
    got = BlockUsed;
    Block = nullptr;
    BlockCapacity = 0;
    BlockUsed = 0;

    if (step != HttpStep::Ok || got > 0 || !Done || DoneResult == CURLE_OK) {
        return step;
    }
    return DoneResult == CURLE_ABORTED_BY_CALLBACK ? HttpStep::Cancelled : HttpStep::ReadFailed;
}

bool CCurlHttpSession::SilentTooLong() const {
    return Clock::now() - LastHeard > Request.Options.IdleLimit;
}

bool CCurlHttpSession::Pump() {
    int running = 0;
    if (curl_multi_perform(Multi, &running) != CURLM_OK) {
        return false;
    }
    CollectDone();
    const bool waiting = !HeadDone || (Block != nullptr && BlockUsed == 0);
    if (!Done && waiting) {
        // Short silence limits (tests) are noticed within a fifth of themselves.
        const int wait = static_cast<int>(
            std::clamp<int64_t>(Request.Options.IdleLimit.count() / 5, 10, POLL_INTERVAL_MS));
        if (curl_multi_poll(Multi, nullptr, 0, wait, nullptr) != CURLM_OK) {
            return false;
        }
    }
    return true;
}

void CCurlHttpSession::CollectDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            Done = true;
            DoneResult = message->data.result;
        }
    }
}

void CCurlHttpSession::TakeSpill() {
    const size_t waiting = Spill.size() - SpillOffset;
    const size_t taken = std::min(waiting, BlockCapacity - BlockUsed);
    if (taken > 0) {
        std::memcpy(Block + BlockUsed, Spill.data() + SpillOffset, taken);
        BlockUsed += taken;
        SpillOffset += taken;
    }
    if (SpillOffset >= Spill.size()) {
        Spill.clear();
        SpillOffset = 0;
    }
}

std::unique_ptr<IHttpSession> CreateHttpSession(const std::atomic<int32_t>& stopFlag) {
    InitCurlOnce();
    try {
        return std::make_unique<CCurlHttpSession>(stopFlag);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
