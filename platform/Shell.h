// Starting other programs and the desktop's default handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Starts the program file (a path, or a bare name looked up on PATH, and on
// Windows among the registered applications too) with arguments, detached
// and without a console; true when it was started.
bool StartProcess(std::wstring_view file, const std::vector<std::wstring>& arguments);
// The same through the system's elevation prompt (pkexec; the "runas" verb
// on Windows).
bool StartProcessElevated(std::wstring_view file, const std::vector<std::wstring>& arguments);
// True when the process already runs with full rights (effective uid 0; an
// elevated token on Windows).
bool IsProcessElevated();

// "Open" on an address or a file: an executable file is started, anything
// else goes to the desktop's default application for it. False when no
// handler was found or the start failed.
bool OpenWithDefaultHandler(std::wstring_view target);

// The address in the browser every such system has, for when "open" found
// no handler: x-www-browser, then xdg-open, on the Linux desktop; Internet
// Explorer ("iexplore") on Windows. False when none could be started.
bool OpenInFallbackBrowser(std::wstring_view address);

// Splits a parameter text at blanks; double quotes group blanks into one
// argument and are removed.
std::vector<std::wstring> SplitArguments(std::wstring_view parameters);

} // namespace plat
