#include "platform/ElevatedStart.h"

#include "platform/win32/ArgumentQuoting.h"
#include "platform/win32/Win32.h"

#include <algorithm>
#include <objbase.h>
#include <shellapi.h>
#include <string>

namespace plat {

namespace {

bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The shell may hand "runas" to extensions that need COM on the calling
// thread; the download workers have none of their own.
class CComForShell {
public:
    CComForShell()
        : Initialised(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~CComForShell() {
        if (Initialised) {
            ::CoUninitialize();
        }
    }
    CComForShell(const CComForShell&) = delete;
    CComForShell& operator=(const CComForShell&) = delete;

private:
    bool Initialised;
};

} // namespace

// Windows has no execute permission to add: any existing file will do, and
// whether it really runs shows when it is started.
bool MakeExecutableForOwner(std::wstring_view path) {
    return !path.empty() && IsExistingFile(std::wstring(path));
}

// The command line is a blank and the arguments, without the program's
// name: installers read their switches after the first blank.
bool StartDetached(std::wstring_view path, const std::vector<std::wstring>& arguments) {
    const std::wstring file(path);
    if (!IsExistingFile(file)) {
        return false;
    }
    std::wstring line = L" " + win32backend::JoinArguments(arguments);
    // CreateProcessW may write into the command line; 64 characters is room
    // the installer's switches always fit in.
    line.resize(std::max<size_t>(line.size() + 1, 64), L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// The system itself asks the user; elevationProgram names the Linux
// desktop's prompt and has no meaning here. A refused prompt comes back as
// a failed start (ERROR_CANCELLED).
bool StartDetachedElevated(std::wstring_view path, const std::vector<std::wstring>& arguments,
                           std::wstring_view /*elevationProgram*/) {
    // The shell would open a folder in a window of its own and call that a
    // success.
    const std::wstring file(path);
    if (!IsExistingFile(file)) {
        return false;
    }
    const std::wstring parameters = win32backend::JoinArguments(arguments);
    const CComForShell com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Called from a download worker that ends the launcher right after: the
    // answer must be the start's, not that of a request still under way. A
    // failure is the launcher's to show (its windows come back), not the
    // shell's in a box of its own.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

} // namespace plat
