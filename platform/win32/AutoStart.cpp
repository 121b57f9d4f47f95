// Start at login through the per-user Run key.
#include "platform/AutoStart.h"

#include "platform/win32/Win32.h"

namespace plat {
namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t VALUE_NAME[] = L"kelvoVarnhold";
constexpr wchar_t AUTOSTART_SWITCH[] = L" /autorun";

} // namespace

std::wstring GetAutoStartEntryPath() {
    return std::wstring(L"HKEY_CURRENT_USER\\") + RUN_KEY + L"\\" + VALUE_NAME;
}

bool IsAutoStartEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool present =
        RegQueryValueExW(key, VALUE_NAME, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

bool AddAutoStart(const std::wstring& executablePath) {
    // The path is quoted as a whole, so it cannot hold a quote itself, and a
    // line break would end the command; an entry that starts something else
    // than this launcher is worse than none.
    if (executablePath.empty() || executablePath.find_first_of(L"\"\r\n") != std::wstring::npos ||
        executablePath.find(L'\0') != std::wstring::npos) {
        return false;
    }
    const std::wstring command = L"\"" + executablePath + L"\"" + AUTOSTART_SWITCH;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    const bool written =
        RegSetValueExW(key, VALUE_NAME, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool RemoveAutoStart() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool removed = RegDeleteValueW(key, VALUE_NAME) == ERROR_SUCCESS;
    RegCloseKey(key);
    return removed;
}

} // namespace plat
