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

bool CExternalOpenGate::Allow(const std::wstring& url, bool userGesture, std::int64_t nowMs) {
    if (!IsWebAddress(url)) {
        return false;
    }
    if (!userGesture) {
        if (!Credit) {
            return false;
        }
        Credit = false;
        return true;
    }
    if (OpenedWithGesture && nowMs - LastGestureOpen < GESTURE_INTERVAL_MS) {
        return false;
    }
    OpenedWithGesture = true;
    LastGestureOpen = nowMs;
    return true;
}
