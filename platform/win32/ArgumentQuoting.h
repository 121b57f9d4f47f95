// Command lines for programs we start: every Windows C runtime (and NSIS)
// splits them back into the same arguments only when quoted this way.
#pragma once

#include <string>
#include <vector>

namespace plat::win32backend {

// Quoted when it has blanks or quotes (or is empty), quotes escaped, and
// backslashes doubled where they come before a quote.
std::wstring QuoteArgument(const std::wstring& argument);

// Each argument quoted, joined by single blanks.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

} // namespace plat::win32backend
