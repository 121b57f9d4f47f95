#include "platform/Shell.h"
#include "platform/win32/Win32.h"

namespace plat {

// Anything that cannot be read counts as not elevated: the caller then asks
// the system, which is right in both cases.
bool IsProcessElevated() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL read =
        ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    ::CloseHandle(token);
    return read && elevation.TokenIsElevated != 0;
}

} // namespace plat
