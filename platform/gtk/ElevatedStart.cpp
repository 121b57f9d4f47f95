#include "platform/ElevatedStart.h"

#include "platform/TextCodec.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

// What the super user's shell runs before the installer: it reports on its
// standard output that elevation was granted, then replaces itself with the
// installer, whose own output goes nowhere. pkexec closes every other
// descriptor, so standard output is the one way back.
constexpr char ELEVATED_WRAPPER[] =
    "[ -f \"$0\" ] && [ -x \"$0\" ] || exit 127; printf 1; exec \"$0\" \"$@\" >/dev/null";
constexpr char ELEVATED_SHELL[] = "/bin/sh";

// How the starting process learns that the program runs.
enum class StartSignal {
    // The report pipe closes on exec; a byte on it means exec failed.
    EXEC_CLOSES_PIPE,
    // The program (the wrapper above) writes "1" once it runs elevated; an
    // end without it means the prompt was refused or failed.
    PROGRAM_WRITES_ONE,
};

// argv for execv, built before forking: the children may only make
// async-signal-safe calls.
class CArgv {
public:
    explicit CArgv(std::vector<std::string> words) : Words(std::move(words)) {
        for (std::string& word : Words) {
            Pointers.push_back(word.data());
        }
        Pointers.push_back(nullptr);
    }
    CArgv(const CArgv&) = delete;
    CArgv& operator=(const CArgv&) = delete;

    const char* File() const { return Pointers[0]; }
    char* const* Argv() const { return Pointers.data(); }

private:
    std::vector<std::string> Words;
    std::vector<char*> Pointers;
};

std::string AbsolutePath(std::wstring_view path) {
    std::string text = WideToUtf8(path);
    if (text.empty() || text.front() == '/') {
        return text;
    }
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return {};
    }
    std::string absolute = std::string(cwd) + "/" + text;
    std::free(cwd);
    return absolute;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Empty PATH entries would mean the current folder; an elevation program is
// never taken from there.
std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name) ? name : std::string();
    }
    const char* variable = std::getenv("PATH");
    const std::string folders =
        variable != nullptr && *variable != '\0' ? variable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

// The started program begins with default signal handling and nothing of
// the launcher's beyond its environment. Async-signal-safe calls only.
[[noreturn]] void ExecInNewSession(const CArgv& command, int reportFd, StartSignal signal) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        ::sigaction(number, &standard, nullptr);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        ::_exit(127);
    }
    ::dup2(null, STDIN_FILENO);
    ::dup2(signal == StartSignal::PROGRAM_WRITES_ONE ? reportFd : null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
#ifdef CLOSE_RANGE_CLOEXEC
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    ::execv(command.File(), command.Argv());
    if (signal == StartSignal::EXEC_CLOSES_PIPE) {
        const char failed = 'E';
        [[maybe_unused]] const ssize_t ignored = ::write(reportFd, &failed, 1);
    }
    ::_exit(127);
}

// A short-lived middle process starts the program and waits for its report,
// so the program is never the launcher's child: it outlives the launcher
// and leaves no zombie behind. Staying until the report also keeps the
// middle process alive as the parent whose user the elevation prompt asks.
bool StartThroughMiddleProcess(const CArgv& command, StartSignal signal) {
    const pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            ::_exit(1);
        }
        const pid_t child = ::fork();
        if (child < 0) {
            ::_exit(1);
        }
        if (child == 0) {
            ::close(report[0]);
            ExecInNewSession(command, report[1], signal);
        }
        ::close(report[1]);
        char byte = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &byte, 1);
        } while (n < 0 && errno == EINTR);
        const bool started =
            signal == StartSignal::EXEC_CLOSES_PIPE ? n == 0 : (n == 1 && byte == '1');
        ::_exit(started ? 0 : 1);
    }
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(middle, &status, 0);
    } while (ended < 0 && errno == EINTR);
    return ended == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Words(const std::string& first, const std::vector<std::wstring>& rest) {
    std::vector<std::string> words{first};
    for (const std::wstring& argument : rest) {
        words.push_back(WideToUtf8(argument));
    }
    return words;
}

} // namespace

bool MakeExecutableForOwner(std::wstring_view path) {
    const std::string file = WideToUtf8(path);
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if ((info.st_mode & S_IXUSR) != 0) {
        return true;
    }
    return ::chmod(file.c_str(), (info.st_mode & 07777) | S_IXUSR) == 0;
}

bool StartDetached(std::wstring_view path, const std::vector<std::wstring>& arguments) {
    const std::string file = AbsolutePath(path);
    if (file.empty()) {
        return false;
    }
    const CArgv command(Words(file, arguments));
    return StartThroughMiddleProcess(command, StartSignal::EXEC_CLOSES_PIPE);
}

bool StartDetachedElevated(std::wstring_view path, const std::vector<std::wstring>& arguments,
                           std::wstring_view elevationProgram) {
    const std::string file = AbsolutePath(path);
    const std::string elevator = FindProgram(WideToUtf8(elevationProgram));
    if (file.empty() || elevator.empty()) {
        return false;
    }
    std::vector<std::string> words{elevator, ELEVATED_SHELL, "-c", ELEVATED_WRAPPER};
    for (std::string& word : Words(file, arguments)) {
        words.push_back(std::move(word));
    }
    const CArgv command(std::move(words));
    return StartThroughMiddleProcess(command, StartSignal::PROGRAM_WRITES_ONE);
}

} // namespace plat
