#include "platform/Shell.h"

#include "platform/win32/ArgumentQuoting.h"
#include "platform/win32/Win32.h"

#include <shellapi.h>

namespace plat {
namespace {

using win32backend::JoinArguments;
using win32backend::QuoteArgument;

// Through the shell, which finds bare names both on PATH and among the
// registered applications (App Paths, where "iexplore" lives). No error
// box: the callers report failure themselves.
bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

} // namespace

// Started directly: the program's own folder, the system folders and PATH
// are searched, as for any command. A bare name found nowhere there may
// still be a registered application (App Paths), which only the shell
// knows.
bool StartProcess(std::wstring_view file, const std::vector<std::wstring>& arguments) {
    if (file.empty()) {
        return false;
    }
    const std::wstring program(file);
    std::wstring line = QuoteArgument(program);
    if (!arguments.empty()) {
        line += L' ' + JoinArguments(arguments);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
    const DWORD error = GetLastError();
    const bool bareName = program.find_first_of(L"\\/:") == std::wstring::npos;
    return bareName && error == ERROR_FILE_NOT_FOUND &&
           ShellStart(L"open", program, JoinArguments(arguments));
}

bool StartProcessElevated(std::wstring_view file, const std::vector<std::wstring>& arguments) {
    if (file.empty()) {
        return false;
    }
    return ShellStart(L"runas", std::wstring(file), JoinArguments(arguments));
}

// The default verb: a program is started, a document or an address goes to
// its registered handler.
bool OpenWithDefaultHandler(std::wstring_view target) {
    if (target.empty()) {
        return false;
    }
    const std::wstring text(target);
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenInFallbackBrowser(std::wstring_view address) {
    if (address.empty()) {
        return false;
    }
    const std::wstring parameters = QuoteArgument(std::wstring(address));
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", L"iexplore", parameters.c_str(), nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace plat
