// The user's proxy settings as the system's own browser keeps them: a fixed
// proxy (for all schemes or per scheme) with its bypass list, or an
// automatic configuration script, which WinHTTP runs.
#include "platform/ProxyResolver.h"

#include "platform/TextCodec.h"
#include "platform/win32/Win32.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <memory>
#include <mutex>
#include <thread>
#include <winhttp.h>

namespace plat {
namespace {

// Key under HKEY_CURRENT_USER that holds the user's proxy settings.
constexpr wchar_t SETTINGS_KEY[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// How often the wait in LookUpProxies wakes up to read the stop flag.
constexpr auto STOP_CHECK_INTERVAL = std::chrono::milliseconds(50);

// Empty when the value is missing, is not a string, or needs more than the buffer holds. The byte
// count keeps the buffer's last character, which is zeroed, out of reach, so the text always ends
// in a null.
std::wstring ReadSetting(const wchar_t* name) {
    wchar_t buffer[2048] = {};
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

// A missing value or one of another type counts as off.
bool ReadFlag(const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_DWORD, nullptr, &value,
                        &bytes) == ERROR_SUCCESS &&
           value != 0;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

// Splits at any of the separators, trims spaces and tabs, and drops empty parts. With "; " as
// separators, "a; ;b" gives {"a", "b"}.
std::vector<std::wstring> Split(const std::wstring& text, const wchar_t* separators) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        std::wstring part = text.substr(start, end == std::wstring::npos ? end : end - start);
        part.erase(0, part.find_first_not_of(L" \t"));
        // For an all-blank part both finds return npos, and the two erases leave it empty.
        part.erase(part.find_last_not_of(L" \t") + 1);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// '*' stands for any run of characters, as in the bypass list.
bool Matches(const std::wstring& pattern, const std::wstring& text) {
    // Besides '*', '?' matches any single character. A mismatch after a '*' retries with that star
    // taking one more character. For example, "*.example.com" matches "a.example.com" but not
    // "example.com", because the '.' must still match.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::wstring::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "host*" matches "host".
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

struct Address {
    std::wstring Scheme;
    std::wstring Host;
};

Address Parse(const std::wstring& url) {
    Address address;
    const std::size_t colon = url.find(L"://");
    if (colon == std::wstring::npos) {
        return address;
    }
    address.Scheme = Lower(url.substr(0, colon));
    std::wstring rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of(L"/?#"));
    rest = rest.substr(rest.find(L'@') == std::wstring::npos ? 0 : rest.rfind(L'@') + 1);
    if (!rest.empty() && rest.front() == L'[') {
        address.Host = Lower(rest.substr(0, rest.find(L']') + 1));
    } else {
        address.Host = Lower(rest.substr(0, rest.find(L':')));
    }
    return address;
}

bool Bypassed(const Address& address, const std::wstring& overrides) {
    for (const std::wstring& entry : Split(Lower(overrides), L";, ")) {
        if (entry == L"<local>" ? address.Host.find(L'.') == std::wstring::npos
                                : Matches(entry, address.Host) ||
                                      Matches(entry, address.Scheme + L"://" + address.Host)) {
            return true;
        }
    }
    return false;
}

// "host:port" becomes an http proxy; "scheme=host:port" entries name the
// scheme they serve, and a SOCKS entry serves every scheme.
std::vector<std::string> FromProxyList(const std::wstring& list, const std::wstring& scheme) {
    std::vector<std::string> proxies;
    std::wstring socks;
    for (const std::wstring& entry : Split(list, L"; ")) {
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) {
            const bool hasScheme = entry.find(L"://") != std::wstring::npos;
            proxies.push_back(WideToUtf8(hasScheme ? entry : L"http://" + entry));
        } else if (Lower(entry.substr(0, equals)) == scheme) {
            proxies.push_back(WideToUtf8(L"http://" + entry.substr(equals + 1)));
        } else if (Lower(entry.substr(0, equals)) == L"socks") {
            socks = L"socks://" + entry.substr(equals + 1);
        }
    }
    if (proxies.empty() && !socks.empty()) {
        proxies.push_back(WideToUtf8(socks));
    }
    if (proxies.empty()) {
        // Nothing usable in the list means going direct.
        proxies.emplace_back("direct://");
    }
    return proxies;
}

// The script's answer, which may take long to come: it is waited for on a
// thread of its own, which the caller leaves behind when stopped.
struct ScriptLookup {
    // Guards every field below. The shared_ptr keeps the struct alive for the thread after the
    // caller has given up.
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Found = false;
    std::wstring List;
    std::wstring Bypass;
};

void RunScript(const std::shared_ptr<ScriptLookup>& lookup, const std::wstring& url,
               const std::wstring& script) {
    bool found = false;
    std::wstring list;
    std::wstring bypass;
    // The session itself uses no proxy, so fetching the script does not depend on the settings
    // being looked up.
    HINTERNET session = WinHttpOpen(L"kelvoVarnhold", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session != nullptr) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        // No script URL means AutoDetect is set, so the script is searched for through DHCP and
        // DNS.
        if (script.empty()) {
            options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        } else {
            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = script.c_str();
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
            found = true;
            if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy != nullptr) {
                list = info.lpszProxy;
            }
            if (info.lpszProxyBypass != nullptr) {
                bypass = info.lpszProxyBypass;
            }
            // WinHTTP allocates these strings, and the caller frees them with GlobalFree.
            GlobalFree(info.lpszProxy);
            GlobalFree(info.lpszProxyBypass);
        }
        WinHttpCloseHandle(session);
    }
    // The lock is taken only after the lookup, and the result is stored on failure too, so a
    // waiting caller always sees Finished.
    std::lock_guard<std::mutex> lock(lookup->Mutex);
    lookup->Finished = true;
    lookup->Found = found;
    lookup->List = list;
    lookup->Bypass = bypass;
    lookup->Done.notify_all();
}

} // namespace

std::vector<std::string> LookUpProxies(const std::string& url, const std::atomic<int32_t>& stop) {
    if (stop.load() != 0) {
        return {};
    }
    const std::wstring wideUrl = Utf8ToWide(url);
    const Address address = Parse(wideUrl);
    const std::wstring script = ReadSetting(L"AutoConfigURL");
    const bool detect = ReadFlag(L"AutoDetect");
    if (!script.empty() || detect) {
        auto lookup = std::make_shared<ScriptLookup>();
        // The thread holds its own copies of the strings and a share of lookup, so returning early
        // on stop is allowed.
        std::thread([lookup, wideUrl, script] { RunScript(lookup, wideUrl, script); }).detach();
        std::unique_lock<std::mutex> lock(lookup->Mutex);
        while (!lookup->Finished) {
            if (stop.load() != 0) {
                return {};
            }
            // A timed wait lets a stop be noticed within about one interval; the loop also absorbs
            // spurious wakeups.
            lookup->Done.wait_for(lock, STOP_CHECK_INTERVAL);
        }
        // Without an answer from the script, the fixed settings below apply.
        if (lookup->Found) {
            // The bypass list here is the one from the script's answer, not the one in the
            // registry.
            if (lookup->List.empty() || Bypassed(address, lookup->Bypass)) {
                return {"direct://"};
            }
            return FromProxyList(lookup->List, address.Scheme);
        }
    }
    const std::wstring fixed = ReadSetting(L"ProxyServer");
    // With ProxyEnable off, the connection goes direct even if ProxyServer holds a value.
    if (!ReadFlag(L"ProxyEnable") || fixed.empty() ||
        Bypassed(address, ReadSetting(L"ProxyOverride"))) {
        return {"direct://"};
    }
    return FromProxyList(fixed, address.Scheme);
}

} // namespace plat
