// The process's own command line and executable, as the run-mode switches
// and the start-at-boot entry need them.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Program path and every argument joined by single spaces, read afresh on
// each call so that nothing cached can disagree with the running process.
// Empty when the command line cannot be read.
std::wstring GetFullCommandLine();

// The arguments one by one, without the program path; empty when there are
// none or the command line cannot be read.
std::vector<std::wstring> GetCommandLineArguments();

// Absolute path of the running executable; empty when it cannot be found.
std::wstring GetExecutablePath();

} // namespace plat
