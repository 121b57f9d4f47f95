// A program started by a test: the launcher itself, the tool that posts to
// it, or the display server and window manager it runs under.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    // A test that fails half-way must not leave the program behind.
    ~CChildProcess();

    // env holds NAME=VALUE entries laid over the test's own environment.
    // inheritFd stays open in the child (the display server reports its
    // number through it).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               int inheritFd = -1);
    // The exit code, 128 + signal number when killed by a signal, or
    // nothing when the program is still running at the deadline.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool IsRunning();
    void Stop();
    pid_t Pid() const { return Pid_; }

private:
    pid_t Pid_ = -1;
    std::optional<int> ExitCode_;
};

// Runs a program to its end (at most timeout) and returns its exit code, or
// -1 when it could not be started or did not finish.
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::chrono::milliseconds timeout);
