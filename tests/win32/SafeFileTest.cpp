// Whole-file reads, atomic replacement and the lock, with real processes:
// writers that run side by side and writers killed in the middle.
#include "platform/SafeFile.h"

#include "Win32TestSupport.h"
#include "state/IniFile.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace win32test;

TEST(Win32SafeFile, ReadsTellMissingFromPresentAndReplacementKeepsMarks) {
    CTempFolder folder(L"safe");
    const std::wstring path = folder / L"游戏.ini";
    std::string bytes = "left over";
    EXPECT_EQ(plat::ReadWholeFile(path, bytes), plat::FileReadResult::FILE_READ_MISSING);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(plat::ReadWholeFile(folder / L"no\\such\\folder", bytes),
              plat::FileReadResult::FILE_READ_MISSING);

    ASSERT_TRUE(plat::ReplaceFileAtomically(path, std::string("one\0two", 7)));
    EXPECT_EQ(plat::ReadWholeFile(path, bytes), plat::FileReadResult::FILE_READ_OK);
    EXPECT_EQ(bytes, std::string("one\0two", 7));

    // Hidden stays hidden; a read-only file is refused and left as it was.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(plat::ReplaceFileAtomically(path, "three"));
    EXPECT_EQ(ReadBytes(path), "three");
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(plat::ReplaceFileAtomically(path, "four"));
    EXPECT_EQ(ReadBytes(path), "three");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_FALSE(plat::ReplaceFileAtomically(folder / L"missing\\x.ini", "x"));
    // No temporary file is left behind by either outcome.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// Another program (a scanner, an editor) holding the file open without
// sharing it for a moment delays a read or a replacement, but fails
// neither.
TEST(Win32SafeFile, BriefExclusiveOpenByAnotherProgramIsWaitedOut) {
    CTempFolder folder(L"busy");
    const std::wstring path = folder / L"Dexil.ini";
    WriteBytes(path, "old");
    for (const bool replace : {false, true}) {
        HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
        std::thread release([exclusive] {
            Sleep(300);
            CloseHandle(exclusive);
        });
        std::string bytes;
        if (replace) {
            EXPECT_TRUE(plat::ReplaceFileAtomically(path, "new"));
        } else {
            EXPECT_EQ(plat::ReadWholeFile(path, bytes), plat::FileReadResult::FILE_READ_OK);
            EXPECT_EQ(bytes, "old");
        }
        release.join();
    }
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST(Win32SafeFile, LockExcludesOtherHoldersAndDiesWithItsProcess) {
    CTempFolder folder(L"lock");
    const std::wstring lock = folder / L"x.lock";
    const std::wstring signal = folder / L"held";
    HANDLE holder = StartHelper(L"hold-lock \"" + lock + L"\" \"" + signal + L"\"");
    ASSERT_NE(holder, nullptr);
    for (int i = 0; i < 3000 && !fs::exists(signal); ++i) {
        Sleep(10);
    }
    ASSERT_TRUE(fs::exists(signal)) << "the helper never took the lock";

    // Taken on a thread of its own: it must wait while the helper holds it.
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter([&] {
        plat::CFileLock mine(lock);
        EXPECT_TRUE(mine.IsHeld());
        SetEvent(taken);
    });
    EXPECT_EQ(WaitForSingleObject(taken, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(holder, 9);
    EXPECT_EQ(WaitForSingleObject(taken, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    waiter.join();
    CloseHandle(taken);
    CloseHandle(holder);
}

// Two launchers writing the same settings file at once keep each other's
// keys; a writer killed at any moment leaves a whole file, with its keys
// written so far, and its lock free for the other.
TEST(Win32SafeFile, ConcurrentWritersLoseNothingEvenWhenOneIsKilled) {
    CTempFolder folder(L"writers");
    const std::wstring path = folder / L"Dexil.ini";
    constexpr int KEYS = 40;
    for (const DWORD killAfterMs : {DWORD{0}, DWORD{150}}) {
        fs::remove(path);
        HANDLE a = StartHelper(L"ini-writer \"" + path + L"\" a " + std::to_wstring(KEYS));
        HANDLE b = StartHelper(L"ini-writer \"" + path + L"\" b " + std::to_wstring(KEYS));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        if (killAfterMs > 0) {
            Sleep(killAfterMs);
            TerminateProcess(b, 9);
        }
        EXPECT_EQ(WaitForExit(a), 0);
        const long bExit = WaitForExit(b);
        CloseHandle(a);
        CloseHandle(b);

        const CIniFile ini(path);
        for (int i = 0; i < KEYS; ++i) {
            const std::wstring key = L"a" + std::to_wstring(i);
            EXPECT_EQ(ini.ReadString(L"w", key, L""), key) << "kill after " << killAfterMs;
        }
        // The killed writer's keys are a run from the first: never a gap, so
        // no finished write was lost.
        int written = 0;
        while (written < KEYS && ini.ReadString(L"w", L"b" + std::to_wstring(written), L"") ==
                                     L"b" + std::to_wstring(written)) {
            ++written;
        }
        for (int i = written; i < KEYS; ++i) {
            EXPECT_EQ(ini.ReadString(L"w", L"b" + std::to_wstring(i), L"-"), L"-");
        }
        if (killAfterMs == 0) {
            EXPECT_EQ(bExit, 0);
            EXPECT_EQ(written, KEYS);
        }
        std::set<std::wstring> leftovers;
        for (const auto& entry : fs::directory_iterator(folder.Path)) {
            leftovers.insert(entry.path().filename().wstring());
        }
        // A killed writer may leave its temporary file, never a torn target.
        leftovers.erase(L"Dexil.ini");
        leftovers.erase(L"Dexil.ini.lock");
        for (const std::wstring& name : leftovers) {
            EXPECT_NE(name.find(L".tmp."), std::wstring::npos);
            fs::remove(folder.Path / name);
        }
    }
}
