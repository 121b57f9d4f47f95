/*
 * Picks a proxy from an ordered list of proxy URIs. The first entry that is either "direct" or has
 * a usable scheme with text after its "://" wins.
 */
#include "net/ProxyChoice.h"

#include <algorithm>
#include <cctype>

namespace {

std::string SchemeOf(const std::string& uri) {
    const size_t colon = uri.find("://");
    if (colon == std::string::npos) {
        return {};
    }
    std::string scheme = uri.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

} // namespace

bool ChooseProxy(const std::vector<std::string>& candidates, std::string& proxy) {
    if (candidates.empty()) {
        proxy.clear();
        return true;
    }
    // "socks" without a version is the desktop's shorthand; the versioned
    // entries that follow it name what to speak.
    static const char* const usable[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
    for (const std::string& candidate : candidates) {
        const std::string scheme = SchemeOf(candidate);
        if (scheme == "direct") {
            proxy.clear();
            return true;
        }
        if (std::find(std::begin(usable), std::end(usable), scheme) != std::end(usable) &&
            candidate.size() > scheme.size() + 3) {
            proxy = candidate;
            return true;
        }
    }
    // No entry was usable, and proxy keeps whatever it held before.
    return false;
}
