/*
 * Only "http:" or "https:" addresses pass. Without a player action, a single credit (restored by
 * Renew) lets one address through; a nonzero action passes unless it equals the last one that
 * passed.
 */
#include "browser/ExternalOpenGate.h"

#include <cwctype>

namespace {

bool HasScheme(const std::wstring& url, const wchar_t* scheme) {
    std::size_t i = 0;
    for (; scheme[i] != L'\0'; ++i) {
        if (i >= url.size() || static_cast<wchar_t>(std::towlower(url[i])) != scheme[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CExternalOpenGate::IsWebAddress(const std::wstring& url) {
    return HasScheme(url, L"http:") || HasScheme(url, L"https:");
}

bool CExternalOpenGate::Allow(const std::wstring& url, plat::PlayerAction action) {
    if (!IsWebAddress(url)) {
        return false;
    }
    if (action == 0) {
        if (!Credit) {
            return false;
        }
        Credit = false;
        return true;
    }
    // For example, action 5 passes and is kept; another hand-out with 5 is refused, while 6 passes
    // and replaces it.
    if (action == LastUsed) {
        return false;
    }
    LastUsed = action;
    return true;
}
