// Conversions between the launcher's wide text and the UTF-8 that files,
// the command line and the toolkit speak.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Invalid sequences become U+FFFD rather than failing, so a damaged file or
// argument still yields usable text.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

} // namespace plat
