/*
 * Sets the per-user FEATURE_BROWSER_EMULATION value for the running program's file name.
 * EnsureBrowserEmulation reads the engine's major version from HKEY_LOCAL_MACHINE, trying
 * svcVersion before Version, and uses 11 when neither can be read. EmulationModeFor turns that
 * version into a forced mode, and SetEmulationMode writes it under HKEY_CURRENT_USER. All of this
 * runs once per process.
 */
#include "platform/win32/BrowserEmulation.h"

#include <mutex>
#include <vector>

namespace plat::win32 {

namespace {

constexpr wchar_t FEATURE_KEY[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr wchar_t ENGINE_KEY[] = L"Software\\Microsoft\\Internet Explorer";
// An engine whose version cannot be read is taken for the last one made,
// which every supported system has.
constexpr unsigned NEWEST_ENGINE = 11;

unsigned LeadingNumber(const std::wstring& text) {
    unsigned value = 0;
    for (wchar_t c : text) {
        // Reading stops at the first non-digit, so "11.0.19041" gives 11 and "9.11" gives 9; the
        // value > 1000 guard ends the loop long before an unsigned could overflow.
        if (c < L'0' || c > L'9' || value > 1000) {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value;
}

std::wstring ReadMachineText(const wchar_t* name) {
    wchar_t buffer[64] = {};
    // The size in bytes leaves one wchar_t spare, so the zero-filled buffer always ends in a
    // terminator; a longer value makes the call fail and yields an empty string.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, ENGINE_KEY, name, RRF_RT_REG_SZ, nullptr, buffer,
                       &size) != ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

std::wstring RunningFileName() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer size may be a cut path, so the buffer is doubled up to
        // 32768 characters before giving up.
        if (length < path.size()) {
            const std::wstring full(path.data(), length);
            const size_t slash = full.find_last_of(L"\\/");
            // The registry value is named by the bare file name, so the folder part is dropped.
            return slash == std::wstring::npos ? full : full.substr(slash + 1);
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

DWORD EmulationModeFor(unsigned major) {
    // The "forced" values: standards mode of that version even for pages
    // that declare no or an old document type, as the game pages do.
    if (major >= 11) {
        return 11001;
    }
    switch (major) {
    case 10:
        return 10001;
    case 9:
        return 9999;
    case 8:
        return 8888;
    default:
        return 0;
    }
}

unsigned InstalledEngineMajorVersion() {
    // Newer engines keep their real version under svcVersion; "Version"
    // then reads 9.10 or 9.11 for compatibility with old installers.
    const unsigned service = LeadingNumber(ReadMachineText(L"svcVersion"));
    if (service > 0) {
        return service;
    }
    return LeadingNumber(ReadMachineText(L"Version"));
}

bool SetEmulationMode(const std::wstring& exeName, DWORD mode) {
    if (exeName.empty() || mode == 0) {
        return false;
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, FEATURE_KEY, 0, nullptr, 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    DWORD current = 0;
    DWORD type = 0;
    DWORD size = sizeof(current);
    // Only an existing four-byte REG_DWORD equal to mode counts as done; any other type, size or
    // value is overwritten.
    bool done = ::RegQueryValueExW(key, exeName.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(&current), &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof(current) && current == mode;
    if (!done) {
        done =
            ::RegSetValueExW(key, exeName.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&mode), sizeof(mode)) == ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    return done;
}

void EnsureBrowserEmulation() {
    static std::once_flag once;
    std::call_once(once, [] {
        unsigned major = InstalledEngineMajorVersion();
        // 0 means neither svcVersion nor Version gave a number.
        if (major == 0) {
            major = NEWEST_ENGINE;
        }
        // If the file name cannot be read it is empty, SetEmulationMode then returns false without
        // writing anything, and that result is ignored here.
        SetEmulationMode(RunningFileName(), EmulationModeFor(major));
    });
}

} // namespace plat::win32
