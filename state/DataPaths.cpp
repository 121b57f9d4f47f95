#include "state/DataPaths.h"

#include "platform/FilePath.h"
#include "platform/UserFolders.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The system's own separator: a backslash on Windows, where other programs read
// these paths too, '/' elsewhere.
constexpr wchar_t PATH_SEPARATOR = std::filesystem::path::preferred_separator;
constexpr const wchar_t* DATA_VENDOR_FOLDER = L"kelvo游戏";
constexpr const wchar_t* DATA_PRODUCT_FOLDER = L"kelvo_vhld";

// Prefix-by-prefix creation keeps the result meaningful for every folder
// on the way, not just the last one.
bool MakeFolder(const std::wstring& path) {
    const std::filesystem::path native = plat::ToFilePath(path);
    std::error_code error;
    if (std::filesystem::is_directory(native, error)) {
        return true;
    }
    std::filesystem::create_directory(native, error);
    // Another process may have created it meanwhile; what counts is that a
    // folder is there now.
    return std::filesystem::is_directory(native, error);
}

} // namespace

std::wstring AddTrailingBackslash(const std::wstring& path) {
    if (path.empty() || path.back() == PATH_SEPARATOR) {
        return path;
    }
    return path + PATH_SEPARATOR;
}

bool EnsureDirectoryExists(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    // A prefix that is no folder of its own ("\\" and "\\server\" of a
    // network share) fails here and is passed over; a real failure on the
    // way leaves the last folder missing, and that is what counts.
    for (size_t p = path.find(PATH_SEPARATOR); p != std::wstring::npos;
         p = path.find(PATH_SEPARATOR, p + 1)) {
        MakeFolder(path.substr(0, p + 1));
    }
    return MakeFolder(path);
}

std::wstring GetDataFolder() {
    static std::once_flag once;
    static std::wstring cached;
    std::call_once(once, [] {
        std::wstring roaming;
        if (!plat::GetRoamingDataFolder(roaming) || roaming.empty()) {
            return;
        }
        cached = AddTrailingBackslash(roaming) + DATA_VENDOR_FOLDER + PATH_SEPARATOR +
                 DATA_PRODUCT_FOLDER + PATH_SEPARATOR;
        EnsureDirectoryExists(cached);
    });
    return cached;
}

std::wstring GetSettingsIniPath() {
    const std::wstring folder = GetDataFolder();
    return folder.empty() ? std::wstring() : folder + L"Dexil.ini";
}

std::wstring GetUpgradeFolder() {
    const std::wstring folder = GetDataFolder();
    if (folder.empty()) {
        return {};
    }
    std::wstring path = folder + PATH_SEPARATOR + L"Upgrade" + PATH_SEPARATOR;
    EnsureDirectoryExists(path);
    return path;
}

std::wstring GetLastUpgradeIniPath() {
    const std::wstring folder = GetUpgradeFolder();
    return folder.empty() ? std::wstring() : folder + L"LastUpgrade.ini";
}

std::wstring GetUpgraderPath() {
    const std::wstring folder = GetUpgradeFolder();
    return folder.empty() ? std::wstring() : folder + L"PexoDexilUpgrade.exe";
}
