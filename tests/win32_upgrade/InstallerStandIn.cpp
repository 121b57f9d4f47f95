// Served as the new installer: records where it runs from and the arguments
// it was given, one per line (UTF-8), into the file KELVO_INSTALLER_RECORD
// names, and ends. The record is written aside and renamed, so whoever
// finds it finds it whole.
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t record[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"KELVO_INSTALLER_RECORD", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring text = std::wstring(self) + L"\n";
    for (int i = 1; i < __argc; ++i) {
        text += std::wstring(__wargv[i]) + L"\n";
    }
    const std::string bytes = Utf8(text);
    const std::wstring aside = std::wstring(record) + L".tmp";
    const HANDLE file = ::CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    const bool whole = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                   nullptr) != FALSE &&
                       written == bytes.size();
    ::CloseHandle(file);
    return whole && ::MoveFileExW(aside.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
