// The pieces of an http or https address that a request is made from.
#pragma once

#include <cstdint>
#include <string>

struct UrlParts {
    bool Secure = false;
    std::wstring HostName;
    uint16_t Port = 0;
    std::wstring UserName;
    std::wstring Password;
    // Path with its query, always starting with "/".
    std::wstring UrlPath;

    // Longest accepted pieces, in characters; longer ones fail the split
    // rather than being cut.
    static constexpr size_t MAX_HOST_NAME = 1023;
    static constexpr size_t MAX_USER_NAME = 255;
    static constexpr size_t MAX_PASSWORD = 255;
    static constexpr size_t MAX_URL_PATH = 1023;

    // False for anything but a well-formed http or https address.
    static bool Split(const std::wstring& url, UrlParts& parts);
};
