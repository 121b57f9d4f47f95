// Folders, starting processes and the shell's "open", with real processes.
#include "platform/Shell.h"

#include "Win32TestSupport.h"
#include "platform/Desktop.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "state/DataPaths.h"
#include "state/SystemIntegration.h"

#include <gtest/gtest.h>
#include <shlobj.h>

using namespace win32test;

namespace {

// Polls every 10 ms, at most 3000 times (about 30 seconds), for the file to exist and, when
// content is given, to contain it anywhere; an empty content asks only for the file, and false
// means it never matched in time.
bool WaitForFile(const std::wstring& path, const std::string& content = "") {
    for (int i = 0; i < 3000; ++i) {
        if (fs::exists(path) &&
            (content.empty() || ReadBytes(path).find(content) != std::string::npos)) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

} // namespace

TEST(Win32Folders, DataFolderIsBelowRoamingAppData) {
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
    std::wstring roaming;
    ASSERT_TRUE(plat::GetRoamingDataFolder(roaming));
    // The backend's roaming folder must be the one the shell reports for CSIDL_APPDATA.
    EXPECT_EQ(roaming, appData);

    const std::wstring data = GetDataFolder();
    // The data folder sits two levels, with non-ASCII names, below the roaming folder and ends in
    // a backslash, so file names are appended directly, as the ini path shows.
    EXPECT_EQ(data, roaming + L"\\kelvo游戏\\kelvo_vhld\\");
    // Asking for the folder is expected to leave it on disk.
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(GetSettingsIniPath(), data + L"Dexil.ini");
    const std::wstring upgrade = GetUpgradeFolder();
    EXPECT_EQ(upgrade, data + L"\\Upgrade\\");
    EXPECT_TRUE(fs::is_directory(upgrade));
}

// %APPDATA% moves one process's data folder, as the XDG variable does on
// Linux; a relative value is not taken.
TEST(Win32Folders, AbsoluteAppDataVariableMovesTheDataFolder) {
    CTempFolder folder(L"appdata");
    wchar_t saved[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH);
    struct Case {
        std::wstring Value;
        std::wstring Expected;
    };
    // An absolute value becomes the base of the data folder; a relative one is ignored and the
    // folder stays under the value saved before the loop.
    const Case cases[] = {
        {folder.Path.wstring(), folder.Path.wstring() + L"\\kelvo游戏\\kelvo_vhld\\"},
        {L"relative\\roaming", std::wstring(saved) + L"\\kelvo游戏\\kelvo_vhld\\"},
    };
    for (const Case& c : cases) {
        const std::wstring out = folder / L"folder.txt";
        // The variable is changed only around the start, so the helper inherits it while this
        // process returns to the saved value at once.
        SetEnvironmentVariableW(L"APPDATA", c.Value.c_str());
        HANDLE helper = StartHelper(L"data-folder \"" + out + L"\"");
        SetEnvironmentVariableW(L"APPDATA", saved);
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(WaitForExit(helper), 0);
        CloseHandle(helper);
        // The helper writes the folder as UTF-8 bytes, so they are widened before comparing; the
        // streamed value names a failing case.
        EXPECT_EQ(plat::Utf8ToWide(ReadBytes(out)), c.Expected) << c.Value;
    }
    // Only the absolute case creates folders inside the temporary folder.
    EXPECT_TRUE(fs::is_directory(folder.Path / L"kelvo游戏" / L"kelvo_vhld"));
}

TEST(Win32Shell, ArgumentsReachTheStartedProgramUnchanged) {
    CTempFolder folder(L"args");
    const std::wstring out = folder / L"args.txt";
    // The first two entries are the helper's mode and output file; the rest cover spaces, a quote,
    // non-ASCII text, a trailing backslash, an empty argument and backslashes before a quote, each
    // of which must survive command-line quoting.
    const std::vector<std::wstring> arguments = {L"args",   out, L"a b",      L"q\"uote", L"游戏",
                                                 L"back\\", L"", L"x\\\\\"y", L"/autorun"};
    ASSERT_TRUE(plat::StartProcess(HelperPath(), arguments));
    // Waiting for the last argument's line means the helper has finished writing the list.
    ASSERT_TRUE(WaitForFile(out, "/autorun\n"));
    EXPECT_EQ(ReadBytes(out), "a b\nq\"uote\n游戏\nback\\\n\nx\\\\\"y\n/autorun\n");

    // An empty program path and a file that does not exist are both refused.
    EXPECT_FALSE(plat::StartProcess(L"", {}));
    EXPECT_FALSE(plat::StartProcess(folder / L"missing.exe", {}));
}

TEST(Win32Shell, OpeningAProgramRunsIt) {
    CTempFolder folder(L"open");
    const std::wstring mark = folder / L"started";
    // Set in this process so the started helper inherits it and creates the file it names.
    SetEnvironmentVariableW(L"KELVO_HELPER_MARK", mark.c_str());
    EXPECT_TRUE(plat::OpenWithDefaultHandler(HelperPath()));
    EXPECT_TRUE(WaitForFile(mark));
    SetEnvironmentVariableW(L"KELVO_HELPER_MARK", nullptr);
    // An empty target is refused.
    EXPECT_FALSE(plat::OpenWithDefaultHandler(L""));
}

// The companion program lives in the data folder, whose name is Chinese.
TEST(Win32Shell, CompanionProgramStartsFromTheDataFolder) {
    CTempFolder folder(L"companion");
    const std::wstring mark = folder / L"started";
    const std::wstring companion = GetDataFolder() + L"iconAnimate.exe";
    SetEnvironmentVariableW(L"KELVO_HELPER_MARK", mark.c_str());
    LaunchIconAnimate(); // not there yet: nothing happens
    // The pause gives a wrongly started program time to leave its mark before the check.
    Sleep(300);
    EXPECT_FALSE(fs::exists(mark));
    // FALSE lets the copy overwrite a companion left by an earlier run.
    ASSERT_TRUE(CopyFileW(HelperPath().c_str(), companion.c_str(), FALSE));
    LaunchIconAnimate();
    EXPECT_TRUE(WaitForFile(mark));
    SetEnvironmentVariableW(L"KELVO_HELPER_MARK", nullptr);
    // Deletion fails while the started copy still runs, so it is retried up to 100 times, 50 ms
    // apart.
    for (int i = 0; i < 100 && !DeleteFileW(companion.c_str()); ++i) {
        Sleep(50); // until the program has ended
    }
}

// Wine hands addresses to the programs its WineBrowser key names; a
// recording script stands in for the user's browser. It runs outside
// Windows, with the environment Wine itself was started with, and writes
// into the prefix.
TEST(Win32Shell, AddressesGoToTheDesktopsBrowser) {
    using DosName = wchar_t*(CDECL*)(const char*);
    // This export exists only in Wine's kernel32; elsewhere the lookup gives null and the test is
    // skipped.
    const auto toDos = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    char prefix[MAX_PATH] = {};
    if (toDos == nullptr || GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH) == 0) {
        GTEST_SKIP() << "not under Wine with a private prefix";
    }
    // The Unix path inside the prefix becomes a DOS path the test can read; the returned buffer
    // comes from the process heap and is freed there.
    wchar_t* dosLog = toDos((std::string(prefix) + "/kelvo-browser.log").c_str());
    ASSERT_NE(dosLog, nullptr);
    const std::wstring log = dosLog;
    HeapFree(GetProcessHeap(), 0, dosLog);
    // A log left from an earlier run would let the wait below pass without a new address.
    DeleteFileW(log.c_str());

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string browser = KELVO_RECORD_BROWSER;
    // The size counts the terminating NUL, as REG_SZ data needs.
    RegSetValueExA(key, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browser.c_str()),
                   static_cast<DWORD>(browser.size() + 1));
    RegCloseKey(key);

    // The ampersand and percent escape check that the address reaches the browser without quoting
    // or decoding.
    const std::wstring address = L"http://game.kelvo.example/client?user=a&b=%E6";
    ASSERT_TRUE(plat::OpenWithDefaultHandler(address));
    EXPECT_TRUE(WaitForFile(log, "http://game.kelvo.example/client?user=a&b=%E6\n"))
        << ReadBytes(log);
    DeleteFileW(log.c_str());
}

TEST(Win32Desktop, WorkAreaLiesWithinThePrimaryMonitor) {
    RECT work{};
    RECT monitor{};
    ASSERT_TRUE(plat::GetWorkArea(&work));
    ASSERT_TRUE(plat::GetMonitorArea(&monitor));
    // The work area must be non-empty and inside the primary monitor's rectangle, whichever edge a
    // taskbar takes.
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_GT(work.bottom - work.top, 0);
    EXPECT_GE(work.left, monitor.left);
    EXPECT_GE(work.top, monitor.top);
    EXPECT_LE(work.right, monitor.right);
    EXPECT_LE(work.bottom, monitor.bottom);
    // A null output pointer is refused.
    EXPECT_FALSE(plat::GetWorkArea(nullptr));
}
