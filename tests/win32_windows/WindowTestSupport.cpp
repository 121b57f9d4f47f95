/*
 * A single procedure, Record, is installed for every test class. It appends each message to a
 * process-wide log and then lets the current Answer handle it, falling back to the default
 * procedure. Tests set an Answer, create windows, and pump through the platform layer until a
 * predicate on the log or screen holds. The remaining helpers reach outside the process: screen
 * pixels through GDI, clicks and screenshots through Unix programs started via Wine, keys through
 * SendInput, and built programs run under a time limit. The log and the answer are plain globals,
 * touched without locking.
 */
#include "tests/win32_windows/WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <set>

namespace wintest {

namespace {

// Empty until SetAnswer gives it a function; SetAnswer(nullptr) empties it again.
Answer CurrentAnswer;

LRESULT CALLBACK Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the answer is asked, so messages an answer swallows, and those sent while a
    // window is still being created, all appear.
    Log().push_back(Seen{hwnd, message, wParam, lParam, GetCurrentThreadId()});
    LRESULT result = 0;
    // result starts at 0. An answer that returns true ends the call with result; one that returns
    // false lets the default procedure run.
    if (CurrentAnswer && CurrentAnswer(hwnd, message, wParam, lParam, result)) {
        return result;
    }
    return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
}

} // namespace

std::vector<Seen>& Log() {
    // Built on first use and shared by every test in the process; each fixture clears it in SetUp.
    static std::vector<Seen> log;
    return log;
}

bool Received(HWND hwnd, UINT message) {
    return CountReceived(hwnd, message) > 0;
}

int CountReceived(HWND hwnd, UINT message) {
    int count = 0;
    for (const Seen& seen : Log()) {
        // Both the handle and the message must match, so messages logged for a window that has
        // since been destroyed still count.
        count += seen.Hwnd == hwnd && seen.Message == message ? 1 : 0;
    }
    return count;
}

void SetAnswer(Answer answer) {
    CurrentAnswer = std::move(answer);
}

void RegisterTestClass(const std::wstring& name, std::vector<UINT> outsideMessages,
                       bool withBackground, COLORREF background) {
    // Only names that registered successfully are remembered, so a failed registration is tried
    // again on the next call. A later call with the same name but other options is ignored.
    static std::set<std::wstring> registered;
    if (registered.count(name) != 0) {
        return;
    }
    plat::WindowClassInfo info;
    info.Name = name;
    info.Procedure = &Record;
    info.OutsideMessages = std::move(outsideMessages);
    info.HasBackground = withBackground;
    info.Background = background;
    if (plat::RegisterWndClass(info)) {
        registered.insert(name);
    }
}

HWND CreateTestWindow(const std::wstring& className, int x, int y, int width, int height,
                      DWORD exStyle, DWORD style) {
    return plat::CreateWindowHandle(exStyle, className, L"test", style, x, y, width, height,
                                    nullptr);
}

bool PumpUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // A thread timer wakes the wait now and then, so a condition that no
    // message announces is still looked at.
    const UINT_PTR timer = SetTimer(nullptr, 0, 25, nullptr);
    // Checked before any wait, so a condition that already holds returns at once without pumping.
    bool met = done();
    while (!met && std::chrono::steady_clock::now() < end) {
        MSG msg;
        if (plat::GetNextMessage(&msg) == 0) {
            // Put back for the loop this pump stands in for.
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            // Ends the pump with whatever done() last gave, usually false.
            break;
        }
        plat::TranslateMessage(&msg);
        plat::DispatchWindowMessage(&msg);
        met = done();
    }
    // Reached on every exit from the loop, including the quit path.
    KillTimer(nullptr, timer);
    return met;
}

void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The limit is a second longer than the wait, so the predicate's own deadline is what ends the
    // pump. For example, PumpFor(100) is capped at 1100 ms.
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

unsigned ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // COLORREF holds 0x00BBGGRR; this reorders it to 0xRRGGBB, so RGB(0, 160, 0) becomes 0x00A000.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

std::wstring BuiltProgram(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p != '\0'; ++p) {
        // Each byte is widened on its own rather than decoded, and slashes become backslashes:
        // "/tmp/a" becomes "Z:\tmp\a".
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    return path;
}

bool ClickOnDisplay(int x, int y, int button) {
    // Wine starts a Unix program named on a command line as it starts its
    // own, but reports no exit code for it: the click is known to be done by
    // what it causes. Wine aims a click at the window under the pointer as it
    // last saw it, so the pointer rests a moment before the click.
    std::wstring line = L"Z:\\usr\\bin\\xdotool mousemove " + std::to_wstring(x) + L" " +
                        std::to_wstring(y) + L" sleep 0.3 click " + std::to_wstring(button);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    // Waits up to 10 s and ignores how the wait ends; success only means xdotool was started.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void PressKeys(const std::vector<WORD>& keys) {
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        // Each key is pressed and released in one SendInput call, then given 150 ms before the
        // next.
        Sleep(150);
    }
}

void SaveScreenshot(const std::string& unixPath) {
    std::wstring line = L"Z:\\usr\\bin\\import -window root ";
    for (char c : unixPath) {
        line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // A file left by an earlier run is removed first, so its size cannot pass for the new
    // screenshot's.
    DeleteFileW(BuiltProgram(unixPath.c_str()).c_str());
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Done once the file has stopped growing.
    const std::wstring file = BuiltProgram(unixPath.c_str());
    long long last = -1;
    // Polls every 100 ms, up to about 20 s. It returns once two polls in a row show the same
    // nonzero size, and returns silently if the limit passes.
    for (int i = 0; i < 200; ++i) {
        Sleep(100);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
            const long long size =
                (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            if (size > 0 && size == last) {
                return;
            }
            last = size;
        }
    }
}

int RunProgram(const std::wstring& program, const std::wstring& arguments, int limitMs) {
    // The program path is quoted so spaces in it survive; the arguments are appended as given.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // A failure to start or to wait says nothing about the program, so it is
    // told apart from the program's own exit code in the test's output.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "RunProgram: could not start %ls (error %lu)\n", line.c_str(),
                     GetLastError());
        return -1;
    }
    CloseHandle(process.hThread);
    // Starts as all bits set, so a timed-out wait or a failed GetExitCodeProcess returns -1 once
    // cast to int.
    DWORD code = static_cast<DWORD>(-1);
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(limitMs));
    if (waited == WAIT_OBJECT_0) {
        if (!GetExitCodeProcess(process.hProcess, &code)) {
            std::fprintf(stderr, "RunProgram: no exit code of %ls (error %lu)\n", line.c_str(),
                         GetLastError());
        }
    } else {
        std::fprintf(stderr, "RunProgram: %ls did not end (wait %lu, error %lu)\n", line.c_str(),
                     waited, GetLastError());
        // Ended forcibly after the limit; the code returned stays -1.
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace wintest
