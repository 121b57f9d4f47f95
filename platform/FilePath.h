// std::filesystem paths from the launcher's wide text and back. Going
// through the UTF-8 form of char8_t keeps every character on every system:
// a path made from plain narrow text would be read in the ANSI code page on
// Windows, where "kelvo游戏" does not survive a Western one.
#pragma once

#include "platform/TextCodec.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

inline std::filesystem::path ToFilePath(std::wstring_view path) {
    const std::string utf8 = WideToUtf8(path);
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::wstring FromFilePath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Utf8ToWide(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

} // namespace plat
