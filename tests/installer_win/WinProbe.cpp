// kelvo-win-probe: asks Windows (Wine, in the tests) what the installer left
// behind and what runs, so the test scripts need no Windows tools of their
// own. One command per run; results on standard output as UTF-8, exit code
// 0 when the command's condition holds, 1 when not, 2 for a wrong command.
//
//   windows                     launcher windows: "<count> <visible>"
//   wait-windows <ms> <n> [visible]
//                               until at least n (visible) launcher windows
//   wait-no-windows <ms>        until no launcher window is left
//   post <message>              posts message to every launcher window
//   shortcut <file.lnk>         target|arguments|icon file|icon index
//   icon-groups <file>          the icon group resource ids, in order
//   version <file>              product and file version, a.b.c.d each
//   signature <file>            trust status (hex) and signer SHA-1, SHA-256
#include "platform/CodeSignature.h"
#include "platform/win32/Win32.h"

#include <cstdio>
#include <cwchar>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>
#include <vector>

namespace {

// Only top-level windows of this class count as launcher windows in every command below.
constexpr wchar_t LAUNCHER_CLASS[] = L"Mydexil";

// The line, newline included, is converted to UTF-8 in two calls: the first learns the byte count
// and the second fills a buffer of exactly that size. Because the length is passed explicitly, no
// terminator is counted or written. Flushing at once lets a waiting test script read each result
// immediately.
void Print(const std::wstring& text) {
    const std::wstring line = text + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(),
                          size, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::vector<HWND> LauncherWindows() {
    std::vector<HWND> windows;
    HWND window = nullptr;
    // Passing the previous match as the child-after argument continues the search past it, so each
    // top-level window of the class is collected once, and the loop ends when the search returns
    // null.
    while ((window = ::FindWindowExW(nullptr, window, LAUNCHER_CLASS, nullptr)) != nullptr) {
        windows.push_back(window);
    }
    return windows;
}

size_t VisibleCount(const std::vector<HWND>& windows) {
    size_t visible = 0;
    for (const HWND window : windows) {
        // Hidden windows are part of the list size but are not counted here.
        visible += ::IsWindowVisible(window) ? 1 : 0;
    }
    return visible;
}

// Polls condition every 50 ms until it holds or ms have passed.
template <typename Condition>
bool WaitFor(unsigned long ms, Condition condition) {
    // The condition is checked before the deadline test, and again after every sleep, so even ms
    // of 0 evaluates it once. For example, with 120 ms it is checked at about 0, 50, 100 and 150
    // ms before false is returned.
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (::GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(50);
    }
}

int Windows() {
    const std::vector<HWND> windows = LauncherWindows();
    Print(std::to_wstring(windows.size()) + L" " + std::to_wstring(VisibleCount(windows)));
    // The counts are printed even when they are zero; exit 1 means no launcher window exists, so a
    // single call both reports and tests presence.
    return windows.empty() ? 1 : 0;
}

int WaitWindows(unsigned long ms, size_t count, bool visible) {
    return WaitFor(ms,
                   [&] {
                       const std::vector<HWND> windows = LauncherWindows();
                       // Windows are enumerated afresh on every poll; with visible set, only
                       // visible windows count toward the required number, and a required number
                       // of 0 succeeds at once.
                       return (visible ? VisibleCount(windows) : windows.size()) >= count;
                   })
               ? 0
               : 1;
}

int WaitNoWindows(unsigned long ms) {
    return WaitFor(ms, [] { return LauncherWindows().empty(); }) ? 0 : 1;
}

// PostMessageW does not wait for the message to be handled, and its result is ignored, so the exit
// code reflects only whether any launcher window was found; wParam and lParam are both 0.
int Post(UINT message) {
    const std::vector<HWND> windows = LauncherWindows();
    for (const HWND window : windows) {
        ::PostMessageW(window, message, 0, 0);
    }
    return windows.empty() ? 1 : 0;
}

int Shortcut(const wchar_t* path) {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    // If the shell link object cannot be created, the command exits with 1 before anything needs
    // releasing.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        return 1;
    }
    IPersistFile* file = nullptr;
    // The result stays 1 unless both the IPersistFile query and the Load of the .lnk file succeed.
    int result = 1;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path, STGM_READ))) {
        wchar_t target[MAX_PATH] = L"";
        wchar_t arguments[1024] = L"";
        wchar_t icon[MAX_PATH] = L"";
        int index = 0;
        // SLGP_RAWPATH returns the target as it is stored, environment variables unexpanded. The
        // getters' results are ignored, so a field they do not fill prints as empty text, and the
        // icon index prints as 0.
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, 1024);
        link->GetIconLocation(icon, MAX_PATH, &index);
        Print(std::wstring(target) + L"|" + arguments + L"|" + icon + L"|" +
              std::to_wstring(index));
        result = 0;
    }
    // The file interface is released only when the query supplied it, which includes the case
    // where Load failed.
    if (file != nullptr) {
        file->Release();
    }
    link->Release();
    return result;
}

// Enumeration callback: names carries the address of the caller's std::wstring. Ids are separated
// by single spaces, integer ids are written in decimal and string names as they are. Returning
// TRUE keeps the enumeration going through every group.
BOOL CALLBACK AddGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
    auto* list = reinterpret_cast<std::wstring*>(names);
    if (!list->empty()) {
        *list += L" ";
    }
    *list += IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                  : std::wstring(name);
    return TRUE;
}

int IconGroups(const wchar_t* path) {
    // The file is loaded as data only, so none of its code runs. A failed enumeration and a file
    // without groups both leave the text empty, which prints an empty line and exits with 1;
    // groups 1 and 101 print "1 101".
    const HMODULE module = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return 1;
    }
    std::wstring names;
    ::EnumResourceNamesW(module, RT_GROUP_ICON, AddGroup, reinterpret_cast<LONG_PTR>(&names));
    ::FreeLibrary(module);
    Print(names);
    return names.empty() ? 1 : 0;
}

std::wstring Dotted(DWORD high, DWORD low) {
    return std::to_wstring(HIWORD(high)) + L"." + std::to_wstring(LOWORD(high)) + L"." +
           std::to_wstring(HIWORD(low)) + L"." + std::to_wstring(LOWORD(low));
}

int Version(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // A size of 0 means no version information could be read. The "\\" query returns the fixed
    // root block, from which the product version is printed first and then the file version.
    if (size == 0 || !::GetFileVersionInfoW(path, 0, size, data.data()) ||
        !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length)) {
        return 1;
    }
    Print(Dotted(info->dwProductVersionMS, info->dwProductVersionLS) + L" " +
          Dotted(info->dwFileVersionMS, info->dwFileVersionLS));
    return 0;
}

std::wstring Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    std::wstring text;
    for (const std::uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    // Each byte becomes two lowercase digits, high nibble first, so {0xAB, 0x01} gives "ab01".
    // Empty input gives "-" so the output always keeps three space-separated fields.
    return text.empty() ? L"-" : text;
}

int Signature(const wchar_t* path) {
    const plat::CodeSignature signature = plat::ReadCodeSignature(path);
    wchar_t status[16];
    // The status is printed as eight zero-padded hex digits, which fit the 16-character buffer;
    // the exit code is 0 only when the status is 0.
    std::swprintf(status, 16, L"%08lx", static_cast<unsigned long>(signature.TrustStatus));
    Print(std::wstring(status) + L" " + Hex(signature.SignerSha1) + L" " +
          Hex(signature.SignerSha256));
    return signature.TrustStatus == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Each command requires its exact argument count; an unknown name or a wrong count, including
    // no command at all, falls through to the usage text and exit 2. Numbers are parsed as decimal
    // with wcstoul, so text that is not a number becomes 0. Only a fifth argument of exactly
    // "visible" restricts wait-windows to visible windows.
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"windows" && argc == 2) {
        return Windows();
    }
    if (command == L"wait-windows" && (argc == 4 || argc == 5)) {
        return WaitWindows(std::wcstoul(argv[2], nullptr, 10), std::wcstoul(argv[3], nullptr, 10),
                           argc == 5 && std::wstring(argv[4]) == L"visible");
    }
    if (command == L"wait-no-windows" && argc == 3) {
        return WaitNoWindows(std::wcstoul(argv[2], nullptr, 10));
    }
    if (command == L"post" && argc == 3) {
        return Post(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
    }
    if (command == L"shortcut" && argc == 3) {
        return Shortcut(argv[2]);
    }
    if (command == L"icon-groups" && argc == 3) {
        return IconGroups(argv[2]);
    }
    if (command == L"version" && argc == 3) {
        return Version(argv[2]);
    }
    if (command == L"signature" && argc == 3) {
        return Signature(argv[2]);
    }
    std::fputs("usage: kelvo-win-probe COMMAND ARGUMENTS (see the source)\n", stderr);
    return 2;
}
