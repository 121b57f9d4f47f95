// The browser engine's page processes, found from outside the way a tester
// would find them: children of a given process, by name, under /proc. Tests
// end them with SIGKILL to see what the launcher makes of a page that died.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <vector>

inline std::vector<pid_t> WebProcessesOf(pid_t parent) {
    // The kernel keeps 15 characters of a process name.
    constexpr char WEB_PROCESS_NAME[] = "WebKitWebProces";
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    for (dirent* entry = proc ? readdir(proc) : nullptr; entry; entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name sits in parentheses and may itself hold any character.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        const std::string name = line.substr(open + 1, close - open - 1);
        char state = 0;
        int parentPid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parentPid) != 2) {
            continue;
        }
        // A process already ended but not yet reaped is no page process.
        if (parentPid == parent && state != 'Z' && name.rfind(WEB_PROCESS_NAME, 0) == 0) {
            found.push_back(pid);
        }
    }
    if (proc) {
        closedir(proc);
    }
    return found;
}
