// kelvo-post's command line and its one job, shared by the program entries
// of both systems.
#pragma once

#include <string>
#include <vector>

// arguments: everything after the program name. Returns the exit code: 0
// when at least one launcher window took the message, 1 when none was
// found, 2 for a wrong command line.
int RunPostCommand(const std::vector<std::string>& arguments);
