// A small Windows program the installer and the installer start are tried
// with: it records how it was started in the file named by KELVO_RECORD_LOG
// (one line per event, UTF-8) and, like the launcher, keeps a window of the
// launcher's class that closes on UM_CLOSE_FORM (1225). The window stays
// hidden in the two service modes, as the launcher's does.
#include "platform/win32/Win32.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT UM_CLOSE_FORM = 1225;

void Record(const std::wstring& line) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"KELVO_RECORD_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    // Appends from several processes stay whole lines: one write each.
    const HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::wstring text = line + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_CLOSE_FORM) {
        Record(L"close " + std::to_wstring(::GetCurrentProcessId()));
        ::DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::wstring line = ::GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    const bool hiddenStart =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
    Record(L"start " + std::to_wstring(::GetCurrentProcessId()) +
           (hiddenStart ? L" hidden" : L" shown") + L" [" + line + L"]");

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"Mydexil";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Mydexil", L"kelvoVarnhold", WS_POPUP,
                                          0, 0, 120, 80, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    const bool serviceMode = line.find(L"/setupsucc") != std::wstring::npos ||
                             line.find(L"/uninstallsucc") != std::wstring::npos;
    if (!serviceMode) {
        ::ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    return 0;
}
