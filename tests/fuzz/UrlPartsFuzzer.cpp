// Any text as an address: splitting never fails or runs away, and what a
// successful split gives keeps to the limits and shapes it promises.
#include "net/UrlParts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes a character, so that every UTF-16 unit (surrogates too) occurs.
    std::wstring url;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        url += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    UrlParts parts;
    if (!UrlParts::Split(url, parts)) {
        return 0;
    }
    if (parts.HostName.empty() || parts.HostName.size() > UrlParts::MAX_HOST_NAME ||
        parts.UserName.size() > UrlParts::MAX_USER_NAME ||
        parts.Password.size() > UrlParts::MAX_PASSWORD ||
        parts.UrlPath.size() > UrlParts::MAX_URL_PATH || parts.UrlPath.empty() ||
        parts.UrlPath[0] != L'/') {
        std::abort();
    }
    // Splitting is stable: the same text splits the same way again.
    UrlParts again;
    if (!UrlParts::Split(url, again) || again.HostName != parts.HostName ||
        again.Port != parts.Port || again.UrlPath != parts.UrlPath) {
        std::abort();
    }
    return 0;
}
