#include "platform/CommandLine.h"

#include "platform/win32/Win32.h"

#include <shellapi.h>

namespace plat {

// The text the process was started with, exactly as its starter wrote it:
// the run-mode switches are matched against it as a whole.
std::wstring GetFullCommandLine() {
    const wchar_t* line = GetCommandLineW();
    return line != nullptr ? std::wstring(line) : std::wstring();
}

// Split by the system's own rules (quotes, backslashes before quotes), as
// every other Windows program sees the same line.
std::vector<std::wstring> GetCommandLineArguments() {
    std::vector<std::wstring> arguments;
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr || *line == L'\0') {
        return arguments;
    }
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line, &count);
    if (argv == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.emplace_back(argv[i]);
    }
    LocalFree(argv);
    return arguments;
}

std::wstring GetExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A full buffer may hold a cut path: try again with room to spare.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace plat
