/*
 * Splits an http or https address into scheme, credentials, host, port and path, checking each
 * piece before anything reaches the caller. The scheme sets the default port, user info is cut off
 * at the last '@', a bracketed host is kept whole, and the path gets a leading slash. Everything
 * is built in a local result that is moved out only when every check has passed, so a failed split
 * leaves the caller's parts untouched.
 */
#include "net/UrlParts.h"

namespace {

// The second argument must already be lower case; only ASCII letters of text are folded, so
// "HTTPS" matches "https".
bool EqualsNoCase(std::wstring_view text, std::wstring_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// Blanks and control characters cannot appear in a host or port; letting them
// through would hand a request line or header a line break.
bool HasForbiddenChar(std::wstring_view text) {
    for (wchar_t c : text) {
        if (c <= 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool ParsePort(std::wstring_view text, uint16_t& port) {
    // Allowing five digits at most keeps the sum from wrapping before the range check. Leading
    // zeros pass, so "00080" gives 80, while "65536" and "0" fail.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool UrlParts::Split(const std::wstring& url, UrlParts& parts) {
    const std::wstring_view text(url);
    const size_t schemeEnd = text.find(L"://");
    if (schemeEnd == std::wstring_view::npos) {
        return false;
    }
    const std::wstring_view scheme = text.substr(0, schemeEnd);
    UrlParts result;
    if (EqualsNoCase(scheme, L"https")) {
        result.Secure = true;
        result.Port = 443;
    } else if (EqualsNoCase(scheme, L"http")) {
        result.Port = 80;
    } else {
        return false;
    }

    const std::wstring_view rest = text.substr(schemeEnd + 3);
    // The authority ends at the first '/', '?' or '#'; everything after it, query or fragment
    // included, becomes the path.
    const size_t authorityEnd = rest.find_first_of(L"/?#");
    std::wstring_view authority = rest.substr(0, authorityEnd);
    std::wstring_view path =
        authorityEnd == std::wstring_view::npos ? std::wstring_view() : rest.substr(authorityEnd);

    // The last '@' ends the user info, and the first ':' inside it splits name from password;
    // without a colon the password stays empty.
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring_view::npos) {
        const std::wstring_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = userInfo.find(L':');
        result.UserName = std::wstring(userInfo.substr(0, colon));
        if (colon != std::wstring_view::npos) {
            result.Password = std::wstring(userInfo.substr(colon + 1));
        }
        if (HasForbiddenChar(result.UserName) || HasForbiddenChar(result.Password)) {
            return false;
        }
    }

    std::wstring_view host;
    std::wstring_view port;
    bool hasPort = false;
    // A bracketed host keeps its brackets, and only a ':' right after the ']' may start a port, so
    // "[::1]x" fails; otherwise the last ':' starts the port.
    if (!authority.empty() && authority.front() == L'[') {
        const size_t close = authority.find(L']');
        if (close == std::wstring_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        const std::wstring_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != L':') {
                return false;
            }
            port = after.substr(1);
            hasPort = true;
        }
    } else {
        const size_t colon = authority.rfind(L':');
        host = authority.substr(0, colon);
        if (colon != std::wstring_view::npos) {
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (host.empty() || host == L"[]" || HasForbiddenChar(host)) {
        return false;
    }
    // A port that is present but empty, as in "host:", fails here.
    if (hasPort && !ParsePort(port, result.Port)) {
        return false;
    }
    result.HostName = std::wstring(host);

    if (path.empty() || path.front() != L'/') {
        result.UrlPath = L"/";
    }
    result.UrlPath += path;
    for (wchar_t c : result.UrlPath) {
        // A line break in the path would split the request line.
        if (c == L'\r' || c == L'\n' || c == 0) {
            return false;
        }
    }

    if (result.HostName.size() > MAX_HOST_NAME || result.UserName.size() > MAX_USER_NAME ||
        result.Password.size() > MAX_PASSWORD || result.UrlPath.size() > MAX_URL_PATH) {
        return false;
    }
    parts = std::move(result);
    return true;
}
