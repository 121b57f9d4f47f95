/*
 * Starts a program as a child process with the parent's environment plus overrides, then lets the
 * caller wait with a timeout, check whether it still runs, or stop it. Start forks and runs the
 * program through execvpe, which searches PATH. Wait polls waitpid and caches the exit code;
 * IsRunning and Stop both go through Wait, so a child that has been reaped is never waited for
 * again. The destructor stops a child that is still running, and RunToEnd combines Start with one
 * Wait.
 */
#include "tests/launcher_run/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A std::map keyed by variable name lets an override replace the inherited entry, as "HOME=/t"
// replaces HOME. Inherited entries without '=' are dropped, and the result comes out sorted by
// name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq != std::string::npos) {
            merged[text.substr(0, eq)] = text;
        }
    }
    for (const auto& text : overrides) {
        merged[text.substr(0, text.find('='))] = text;
    }
    std::vector<std::string> result;
    for (auto& [name, text] : merged) {
        result.push_back(text);
    }
    return result;
}

// The pointers point into texts and stay valid only while texts is neither changed nor destroyed;
// a null pointer ends the array as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

CChildProcess::~CChildProcess() {
    Stop();
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          int inheritFd) {
    // All strings and pointer arrays are built before the fork, so the child only calls fcntl,
    // execvpe and _exit.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(env);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(environment);
    // Clearing the cached code keeps Wait from reporting the previous child's exit after a new
    // start.
    ExitCode_.reset();
    Pid_ = ::fork();
    if (Pid_ < 0) {
        return false;
    }
    if (Pid_ == 0) {
        // Setting the descriptor flags to 0 clears close-on-exec, so that one descriptor stays
        // open in the started program; if exec fails, the child exits with 127.
        if (inheritFd >= 0) {
            ::fcntl(inheritFd, F_SETFD, 0);
        }
        ::execvpe(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    return true;
}

std::optional<int> CChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (ExitCode_ || Pid_ <= 0) {
        return ExitCode_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(Pid_, &status, WNOHANG);
        if (done == Pid_) {
            // A child killed by a signal reports 128 plus the signal number, so SIGTERM (15) gives
            // 143.
            ExitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return ExitCode_;
        }
        // A waitpid error returns nullopt, exactly as a timeout does.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool CChildProcess::IsRunning() {
    // A zero timeout makes Wait perform a single non-blocking check.
    return Pid_ > 0 && !Wait(std::chrono::milliseconds(0));
}

void CChildProcess::Stop() {
    if (!IsRunning()) {
        return;
    }
    ::kill(Pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(5))) {
        ::kill(Pid_, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
}

int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::chrono::milliseconds timeout) {
    CChildProcess child;
    if (!child.Start(argv, env)) {
        return -1;
    }
    const auto code = child.Wait(timeout);
    // -1 stands both for a failed start and for a timeout; on timeout the destructor stops the
    // child before the function returns.
    return code ? *code : -1;
}
