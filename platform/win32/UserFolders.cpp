#include "platform/UserFolders.h"

#include "platform/win32/Win32.h"

#include <cwctype>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace plat {
namespace {

bool IsAbsolute(const std::wstring& path) {
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' &&
                       (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

// %APPDATA% when it holds an absolute path, as the XDG variables are on the
// Linux desktop: the system sets it to the same folder at logon, and a test
// or a portable setup can point one process somewhere else.
bool FromEnvironment(std::wstring& out) {
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), 32768);
    if (length == 0 || length >= 32768) {
        return false;
    }
    value.resize(length);
    if (!IsAbsolute(value)) {
        return false;
    }
    out = value;
    return true;
}

// The known-folder call follows folder redirection (a roaming profile on a
// network share); the older CSIDL call stays as a fallback for systems
// where the first one fails.
bool FindRoamingAppData(std::wstring& out) {
    if (FromEnvironment(out)) {
        return true;
    }
    PWSTR known = nullptr;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &known)) &&
        known != nullptr && known[0] != L'\0') {
        out = known;
        CoTaskMemFree(known);
        return true;
    }
    CoTaskMemFree(known);
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)) &&
        buffer[0] != L'\0') {
        out = buffer;
        return true;
    }
    return false;
}

} // namespace

bool GetRoamingDataFolder(std::wstring& out) {
    return FindRoamingAppData(out);
}

// Windows keeps a program's per-user settings in the same roaming folder.
bool GetUserConfigFolder(std::wstring& out) {
    return FindRoamingAppData(out);
}

} // namespace plat
