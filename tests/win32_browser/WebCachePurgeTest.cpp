// Emptying the WinINet URL cache the control uses, cookies excepted.
#include "platform/WebCache.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>
#include <wininet.h>

namespace {

// Creates a local cache file for the address, writes five bytes into it and commits it as a normal
// entry, returning false at the first step that fails.
bool AddCacheEntry(const std::wstring& url) {
    wchar_t file[MAX_PATH] = {};
    // The 5 is the expected size, matching the five bytes written below.
    if (!::CreateUrlCacheEntryW(url.c_str(), 5, L"htm", file, 0)) {
        return false;
    }
    HANDLE handle = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    ::WriteFile(handle, "hello", 5, &written, nullptr);
    ::CloseHandle(handle);
    // A zeroed FILETIME leaves both the expiry and last-modified times unset.
    FILETIME never{};
    return ::CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                                  nullptr, nullptr) != FALSE;
}

// Asks for the entry with no buffer: a present entry fails with ERROR_INSUFFICIENT_BUFFER, while
// an absent one fails with another error, so the error code alone tells presence.
bool InCache(const std::wstring& url) {
    DWORD size = 0;
    ::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(WebCachePurge, EmptiesTheCacheEntryByEntryAndKeepsTheCookies) {
    // One address long enough that its record outgrows the first buffer.
    const std::wstring shortUrl = L"http://game.example/page.html";
    const std::wstring longUrl = L"http://game.example/" + std::wstring(3000, L'a') + L".js";
    ASSERT_TRUE(AddCacheEntry(shortUrl));
    ASSERT_TRUE(AddCacheEntry(longUrl));
    ASSERT_TRUE(InCache(shortUrl));
    ASSERT_TRUE(InCache(longUrl));
    // The expiry makes the cookie persistent, so it outlasts the session and must survive the
    // purge.
    ASSERT_TRUE(::InternetSetCookieW(L"http://game.example/", L"login",
                                     L"kept; "
                                     L"expires = Sat, 01-Jan-2050 00:00:00 GMT"));

    EXPECT_TRUE(plat::PurgeWebCache());
    EXPECT_FALSE(InCache(shortUrl));
    EXPECT_FALSE(InCache(longUrl));
    wchar_t cookie[256] = {};
    DWORD length = 256;
    ASSERT_TRUE(::InternetGetCookieW(L"http://game.example/", L"login", cookie, &length));
    // The cookie comes back as name=value text, so a substring search is used.
    EXPECT_NE(std::wstring(cookie).find(L"kept"), std::wstring::npos);

    // An empty cache is a cache gone too.
    EXPECT_TRUE(plat::PurgeWebCache());
}

} // namespace
