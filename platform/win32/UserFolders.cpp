#include "platform/UserFolders.h"

#include "platform/win32/Win32.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace plat {
namespace {

// The known-folder call follows folder redirection (a roaming profile on a
// network share); the older CSIDL call stays as a fallback for systems
// where the first one fails.
bool FindRoamingAppData(std::wstring& out) {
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
