// Splitting addresses into what a request is made of.
#include "net/UrlParts.h"

#include <gtest/gtest.h>

namespace {

// The default port comes from the scheme, which matches in any case. A missing path or a bare
// query gets a leading "/". The password runs from the first colon to the "@", so "me:se:cret"
// gives "me" and "se:cret". IPv6 hosts keep their brackets, and non-ASCII text passes unchanged.
TEST(UrlParts, SplitsHttpAndHttpsAddresses) {
    const struct {
        std::wstring Url;
        bool Secure;
        std::wstring Host;
        uint16_t Port;
        std::wstring User, Password, Path;
    } cases[] = {
        {L"http://www.example.test/app.ini", false, L"www.example.test", 80, L"", L"", L"/app.ini"},
        {L"HTTPS://www.example.test", true, L"www.example.test", 443, L"", L"", L"/"},
        {L"http://h:8080/a/b?x=1&y=/z#top", false, L"h", 8080, L"", L"", L"/a/b?x=1&y=/z#top"},
        {L"http://h?x=1", false, L"h", 80, L"", L"", L"/?x=1"},
        {L"http://me:se:cret@h:81/p", false, L"h", 81, L"me", L"se:cret", L"/p"},
        {L"http://[::1]:8000/v6", false, L"[::1]", 8000, L"", L"", L"/v6"},
        {L"http://游戏.example/安装.exe", false, L"游戏.example", 80, L"", L"", L"/安装.exe"},
    };
    for (const auto& c : cases) {
        UrlParts parts;
        ASSERT_TRUE(UrlParts::Split(c.Url, parts));
        EXPECT_EQ(parts.Secure, c.Secure);
        EXPECT_EQ(parts.HostName, c.Host);
        EXPECT_EQ(parts.Port, c.Port);
        EXPECT_EQ(parts.UserName, c.User);
        EXPECT_EQ(parts.Password, c.Password);
        EXPECT_EQ(parts.UrlPath, c.Path);
    }
}

// Refused are: no scheme or another scheme, an empty host, a port outside 1 to 65535 or with
// non-digits, an unclosed bracket, CR LF anywhere, a host or path of 1024 characters, and a user
// name of 256.
TEST(UrlParts, RefusesWhatCannotBecomeARequest) {
    const std::wstring refused[] = {
        L"",
        L"www.example.test/app.ini",
        L"ftp://h/file",
        L"file:///etc/passwd",
        L"http://",
        L"http:///path",
        L"http://h:0/",
        L"http://h:65536/",
        L"http://h:8o/",
        L"http://[::1/",
        L"http://h\r\nX-Injected: 1/",
        L"http://h/a\r\nX-Injected: 1",
        L"http://" + std::wstring(1024, L'h') + L"/",
        L"http://h/" + std::wstring(1023, L'p'),
        L"http://" + std::wstring(256, L'u') + L"@h/",
    };
    for (const std::wstring& url : refused) {
        UrlParts parts;
        EXPECT_FALSE(UrlParts::Split(url, parts)) << std::string(url.begin(), url.end());
    }
    // The longest pieces that still fit.
    UrlParts parts;
    // A 1023-character host and a path of "/" plus 1022 characters (1023 in all) are each one
    // under the refused lengths above.
    EXPECT_TRUE(UrlParts::Split(
        L"http://" + std::wstring(1023, L'h') + L"/" + std::wstring(1022, L'p'), parts));
}

} // namespace
