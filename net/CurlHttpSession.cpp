#include "net/CurlHttpSession.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr int POLL_INTERVAL_MS = 100;
// curl's note when a response carries more body than its Content-Length;
// curl drops the extra bytes itself and reports nothing else.
constexpr char EXCESS_NOTE[] = "Excess found";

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

} // namespace

struct CurlCallbacks {
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* session = static_cast<CCurlHttpSession*>(user);
        const size_t length = size * count;
        const bool spillFree = session->SpillOffset >= session->Spill.size();
        if (!spillFree) {
            // One chunk is already waiting: curl keeps this one until asked.
            session->Paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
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
        auto* session = static_cast<CCurlHttpSession*>(user);
        const size_t length = size * count;
        const bool blankLine =
            (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        if (blankLine) {
            long code = 0;
            curl_easy_getinfo(session->Easy, CURLINFO_RESPONSE_CODE, &code);
            // An interim 1xx head is followed by the real one.
            if (code < 100 || code >= 200) {
                session->HeadDone = true;
            }
        }
        return length;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CCurlHttpSession*>(user)->StopRequested() ? 1 : 0;
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        constexpr size_t noteLength = sizeof(EXCESS_NOTE) - 1;
        if (type == CURLINFO_TEXT && size >= noteLength &&
            std::memcmp(data, EXCESS_NOTE, noteLength) == 0) {
            static_cast<CCurlHttpSession*>(user)->Overran = true;
        }
        return 0;
    }
};

CCurlHttpSession::CCurlHttpSession(const std::atomic<int32_t>& stopFlag) : StopFlag(stopFlag) {}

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

HttpStep CCurlHttpSession::Send(const HttpRequest& request) {
    if (Easy != nullptr) {
        return HttpStep::RequestFailed;
    }
    Multi = curl_multi_init();
    Easy = curl_easy_init();
    if (Multi == nullptr || Easy == nullptr) {
        return HttpStep::ConnectFailed;
    }

    const std::string url = BuildUrl(request.Target);
    curl_easy_setopt(Easy, CURLOPT_URL, url.c_str());
    if (!request.Target.UserName.empty()) {
        curl_easy_setopt(Easy, CURLOPT_USERNAME, plat::WideToUtf8(request.Target.UserName).c_str());
        curl_easy_setopt(Easy, CURLOPT_PASSWORD, plat::WideToUtf8(request.Target.Password).c_str());
    }
    curl_easy_setopt(Easy, CURLOPT_USERAGENT, request.UserAgent.c_str());
    curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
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
    curl_easy_setopt(Easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(Easy, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::OnDebug);
    curl_easy_setopt(Easy, CURLOPT_DEBUGDATA, this);

    // Only the caller's headers besides Host, User-Agent and the body length:
    // curl would otherwise add an Accept line and, for a body, wait for a
    // "100 Continue" the server may never send.
    std::vector<std::string> lines = request.Headers;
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

    if (request.Verb == "POST") {
        curl_easy_setopt(Easy, CURLOPT_POST, 1L);
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.BodyLength));
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, request.Body != nullptr ? request.Body : "");
    } else if (request.Verb == "GET") {
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
    } else {
        return HttpStep::RequestFailed;
    }

    if (curl_multi_add_handle(Multi, Easy) != CURLM_OK) {
        return HttpStep::RequestFailed;
    }
    Added = true;

    while (!HeadDone && !Done) {
        if (StopRequested()) {
            return HttpStep::Cancelled;
        }
        if (!Pump()) {
            return HttpStep::RequestFailed;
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
    curl_off_t value = -1;
    if (Easy == nullptr ||
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) != CURLE_OK ||
        value < 0) {
        return false;
    }
    length = static_cast<uint64_t>(value);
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

    HttpStep step = HttpStep::Ok;
    while (BlockUsed < BlockCapacity && !Done) {
        if (StopRequested()) {
            step = HttpStep::Cancelled;
            break;
        }
        if (Paused) {
            // curl hands the held-back chunk over from inside this call.
            Paused = false;
            if (curl_easy_pause(Easy, CURLPAUSE_CONT) != CURLE_OK) {
                step = HttpStep::ReadFailed;
                break;
            }
            if (BlockUsed >= BlockCapacity) {
                break;
            }
        }
        if (!Pump()) {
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

bool CCurlHttpSession::Pump() {
    int running = 0;
    if (curl_multi_perform(Multi, &running) != CURLM_OK) {
        return false;
    }
    CollectDone();
    const bool waiting = !HeadDone || (Block != nullptr && BlockUsed < BlockCapacity);
    if (!Done && waiting) {
        if (curl_multi_poll(Multi, nullptr, 0, POLL_INTERVAL_MS, nullptr) != CURLM_OK) {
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

size_t CCurlHttpSession::TakeSpill() {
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
    return taken;
}

std::unique_ptr<IHttpSession> CreateHttpSession(const std::atomic<int32_t>& stopFlag) {
    InitCurlOnce();
    try {
        return std::make_unique<CCurlHttpSession>(stopFlag);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
