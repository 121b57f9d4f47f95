// Shared pieces of the Windows backend's tests: a private folder per test,
// whole-file access by wide path, and the helper program beside the tests.
#pragma once

#include "platform/CommandLine.h"
#include "platform/win32/Win32.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace win32test {

namespace fs = std::filesystem;

// A fresh folder under the prefix's temporary folder, removed again by the
// destructor.
class CTempFolder {
public:
    explicit CTempFolder(const std::wstring& name) {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        Path = fs::path(base) / (L"kelvo-" + name + L"-" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(Path, ignored);
        fs::create_directories(Path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::wstring operator/(const std::wstring& name) const { return (Path / name).wstring(); }

    fs::path Path;
};

inline std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream(fs::path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// tests/win32/Helper.cpp, built beside the test programs.
inline std::wstring HelperPath() {
    return (fs::path(plat::GetExecutablePath()).parent_path() / L"win32_test_helper.exe").wstring();
}

// Starts the helper with a ready-made argument text; the caller waits on
// and closes the returned process handle.
inline HANDLE StartHelper(const std::wstring& arguments) {
    std::wstring line = L"\"" + HelperPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The exit code once the process has ended within timeoutMs, else -1.
inline long WaitForExit(HANDLE process, DWORD timeoutMs = 60000) {
    DWORD code = 0;
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process, &code)) {
        return -1;
    }
    return static_cast<long>(code);
}

} // namespace win32test
