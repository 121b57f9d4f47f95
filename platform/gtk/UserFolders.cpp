/*
 * Finds the user's data and config folders the XDG way: an absolute path in the variable wins,
 * otherwise a fixed folder below the home directory. The home comes from HOME when absolute, else
 * from the current user's password entry. False means no home was found.
 */
#include "platform/UserFolders.h"

#include "platform/TextCodec.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

bool FindHome(std::string& home) {
    const char* fromEnv = std::getenv("HOME");
    if (IsAbsolute(fromEnv)) {
        home = fromEnv;
        return true;
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it suggests no size; 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || !IsAbsolute(found->pw_dir)) {
        return false;
    }
    home = found->pw_dir;
    return true;
}

// Follows the XDG rule: a relative value in the variable is ignored as if
// it were unset.
bool ResolveFolder(const char* variable, const char* belowHome, std::wstring& out) {
    const char* fromEnv = std::getenv(variable);
    if (IsAbsolute(fromEnv)) {
        out = Utf8ToWide(fromEnv);
        return true;
    }
    std::string home;
    if (!FindHome(home)) {
        return false;
    }
    // home is never empty here, being absolute: "/home/a" gives "/home/a/.config", while "/" gives
    // "/.config" without a doubled slash.
    if (home.back() != '/') {
        home += '/';
    }
    out = Utf8ToWide(home + belowHome);
    return true;
}

} // namespace

bool GetRoamingDataFolder(std::wstring& out) {
    return ResolveFolder("XDG_DATA_HOME", ".local/share", out);
}

bool GetUserConfigFolder(std::wstring& out) {
    return ResolveFolder("XDG_CONFIG_HOME", ".config", out);
}

} // namespace plat
