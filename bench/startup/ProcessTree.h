// Memory and scheduling figures of a running process and its descendants,
// read from /proc.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// pid and every process below it, found through the parent links in /proc.
std::vector<pid_t> ProcessTreeOf(pid_t root);
// The process's short command name (at most 15 characters), empty when gone.
std::string CommandNameOf(pid_t pid);
// Proportional set size in KiB (smaps_rollup); 0 when the process is gone.
long ProportionalSetKiB(pid_t pid);
// Voluntary plus involuntary context switches of one thread so far: each is
// one wakeup of that thread. -1 when it cannot be read.
long ContextSwitchesOf(pid_t pid, pid_t tid);
