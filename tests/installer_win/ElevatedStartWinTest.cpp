// Starting a downloaded installer, with a recording program in its place:
// directly as the elevated launcher does, and through the system's
// elevation request as the launcher does without full rights. Wine runs
// every program elevated, so the request itself is granted at once here.
#include "platform/CommandLine.h"
#include "platform/ElevatedStart.h"
#include "platform/Shell.h"
#include "platform/win32/Win32.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring Utf8ToWide(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::wstring ReadRecord(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Utf8ToWide(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

struct StartRecord {
    DWORD Pid = 0;
    bool Hidden = false;
    std::wstring CommandLine;
};

class ElevatedStartWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        Root = fs::path(temp) / (L"kelvo-start-" + std::to_wstring(GetCurrentProcessId()));
        // Where the launcher keeps a downloaded installer: below roaming
        // application data, in a folder with a Chinese name; a blank too.
        Folder = Root / L"kelvo游戏 x" / L"Upgrade";
        fs::create_directories(Folder);
        Installer = Folder / L"PexoDexilUpgrade.exe";
        const fs::path recorder =
            fs::path(plat::GetExecutablePath()).parent_path() / L"kelvo_recording_program.exe";
        fs::copy_file(recorder, Installer);
        Record = Root / L"record.log";
        SetEnvironmentVariableW(L"KELVO_RECORD_LOG", Record.c_str());
    }

    void TearDown() override {
        for (const DWORD pid : Started) {
            CloseProgram(pid);
        }
        SetEnvironmentVariableW(L"KELVO_RECORD_LOG", nullptr);
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }

    // The recording program's first start line, once it has written one.
    StartRecord WaitForStart() {
        for (int i = 0; i < 2000; ++i) {
            const std::wstring text = ReadRecord(Record);
            const size_t end = text.find(L"]\n");
            if (text.rfind(L"start ", 0) == 0 && end != std::wstring::npos) {
                StartRecord record;
                const size_t open = text.find(L" [");
                record.Pid = std::wcstoul(text.c_str() + 6, nullptr, 10);
                record.Hidden = text.find(L" hidden [") != std::wstring::npos;
                record.CommandLine = text.substr(open + 2, end - open - 2);
                Started.push_back(record.Pid);
                return record;
            }
            Sleep(10);
        }
        ADD_FAILURE() << "the program did not start";
        return {};
    }

    // Ended by its process id: a program the elevation request started may
    // sit on another desktop than the test's, out of reach of its windows.
    static void CloseProgram(DWORD pid) {
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 20000);
            CloseHandle(process);
        }
    }

    fs::path Root;
    fs::path Folder;
    fs::path Installer;
    fs::path Record;
    std::vector<DWORD> Started;
    const std::vector<std::wstring> Switches{L"/S", L"/PXUPGRADE"};
};

TEST_F(ElevatedStartWinTest, DirectStartIsHiddenWithExactlyTheSwitchesAfterABlank) {
    ASSERT_TRUE(plat::StartDetached(Installer.wstring(), Switches));
    const StartRecord record = WaitForStart();
    EXPECT_EQ(record.CommandLine, L" /S /PXUPGRADE");
    EXPECT_TRUE(record.Hidden);
}

TEST_F(ElevatedStartWinTest, ElevationRequestStartsThePathWithTheSwitches) {
    ASSERT_TRUE(plat::StartDetachedElevated(Installer.wstring(), Switches, L"pkexec"));
    const StartRecord record = WaitForStart();
    EXPECT_EQ(record.CommandLine, L"\"" + Installer.wstring() + L"\" /S /PXUPGRADE");
    EXPECT_FALSE(record.Hidden);
}

// A partial download or an error page saved under the installer's name is
// a failed start, whichever way it is started.
TEST_F(ElevatedStartWinTest, WhatCannotRunIsAFailedStartAndRunsNothing) {
    const fs::path page = Folder / L"page.exe";
    std::ofstream(page, std::ios::binary) << "<html><body>502 Bad Gateway</body></html>";
    const fs::path partial = Folder / L"partial.exe";
    {
        std::ifstream in(Installer, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::ofstream(partial, std::ios::binary) << bytes.substr(0, 700);
    }
    for (const fs::path& path : {page, partial, Folder / L"missing.exe", Folder}) {
        EXPECT_FALSE(plat::StartDetached(path.wstring(), Switches)) << path;
        EXPECT_FALSE(plat::StartDetachedElevated(path.wstring(), Switches, L"")) << path;
    }
    EXPECT_FALSE(plat::StartDetached(L"", Switches));
    EXPECT_FALSE(plat::StartDetachedElevated(L"", Switches, L""));
    Sleep(500);
    EXPECT_FALSE(fs::exists(Record));
}

TEST_F(ElevatedStartWinTest, AnyExistingFileCountsAsExecutable) {
    EXPECT_TRUE(plat::MakeExecutableForOwner(Installer.wstring()));
    EXPECT_FALSE(plat::MakeExecutableForOwner((Folder / L"missing.exe").wstring()));
    EXPECT_FALSE(plat::MakeExecutableForOwner(Folder.wstring()));
    EXPECT_FALSE(plat::MakeExecutableForOwner(L""));
}

// Wine gives every program an elevated token: the launcher there always
// takes the direct start, and the request is tried through the update's
// stand-in for its elevation instead.
TEST(ProcessElevationWinTest, WineRunsEveryProgramElevated) {
    EXPECT_TRUE(plat::IsProcessElevated());
}

} // namespace
