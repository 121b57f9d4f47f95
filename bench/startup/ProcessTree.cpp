/*
 * Builds process figures from the text files under /proc. ProcessTreeOf reads every numeric /proc
 * entry once, maps each parent to its children, then walks down from the root. The other functions
 * each read one file per call. FieldOf is shared by the memory and context-switch lookups and
 * returns -1 when the file or key is missing.
 */
#include "ProcessTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>

namespace {

// Reads the parent pid from /proc/PID/stat; -1 when the process has gone or the line does not
// parse.
pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return -1;
    }
    // The command name may hold spaces and parentheses; the fields after
    // the last ')' are fixed.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    char state = 0;
    int parent = -1;
    // After ')' come the state letter and then the parent pid, so ") S 1234 ..." gives 1234.
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) {
        return -1;
    }
    return parent;
}

// strtol skips the spaces after the key, so "Pss:   2048 kB" gives 2048.
long FieldOf(const std::string& path, const char* key) {
    std::ifstream in(path);
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLength, key) == 0) {
            return std::strtol(line.c_str() + keyLength, nullptr, 10);
        }
    }
    return -1;
}

} // namespace

std::vector<pid_t> ProcessTreeOf(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            // Skips entries that are not wholly a number, such as "self".
            if (end == entry->d_name || *end != '\0') {
                continue;
            }
            // A process gone before its stat is read is filed under parent -1, so it never joins a
            // tree rooted at a real pid.
            children.emplace(ParentOf(static_cast<pid_t>(pid)), static_cast<pid_t>(pid));
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    // The vector grows while it is walked, so it is indexed rather than iterated: push_back would
    // invalidate iterators. The root comes first, then each level below it.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto range = children.equal_range(tree[i]);
        for (auto it = range.first; it != range.second; ++it) {
            tree.push_back(it->second);
        }
    }
    return tree;
}

std::string CommandNameOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

long ProportionalSetKiB(pid_t pid) {
    const long pss = FieldOf("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
    // Clamped to 0 so a sum over a tree skips processes that have exited.
    return pss < 0 ? 0 : pss;
}

long ContextSwitchesOf(pid_t pid, pid_t tid) {
    const std::string status =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status";
    const long voluntary = FieldOf(status, "voluntary_ctxt_switches:");
    const long involuntary = FieldOf(status, "nonvoluntary_ctxt_switches:");
    if (voluntary < 0 || involuntary < 0) {
        return -1;
    }
    return voluntary + involuntary;
}
