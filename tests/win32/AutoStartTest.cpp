// Start at login through the per-user Run key, read back with the registry
// calls another program would use.
#include "platform/AutoStart.h"

#include "platform/CommandLine.h"
#include "platform/win32/Win32.h"
#include "state/SystemIntegration.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring RunValue() {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, L"kelvoVarnhold", RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS) {
        return L"<none>";
    }
    return buffer;
}

} // namespace

TEST(Win32AutoStart, RunKeyValueQuotesTheProgramAndAddsTheSwitch) {
    RemoveAutoStart();
    EXPECT_FALSE(IsAutoStartEnabled());
    EXPECT_FALSE(RemoveAutoStart()) << "nothing was there to remove";

    ASSERT_TRUE(SetAutoStart(true));
    EXPECT_TRUE(IsAutoStartEnabled());
    EXPECT_EQ(RunValue(), L"\"" + plat::GetExecutablePath() + L"\" /autorun");

    ASSERT_TRUE(AddAutoStart(L"C:\\Program Files\\kelvo游戏\\kelvoVarnhold.exe"));
    EXPECT_EQ(RunValue(), L"\"C:\\Program Files\\kelvo游戏\\kelvoVarnhold.exe\" /autorun");
    // What the value could not carry leaves the entry as it was.
    for (const wchar_t* bad : {L"", L"C:\\a\"b.exe", L"C:\\two\nlines.exe"}) {
        EXPECT_FALSE(AddAutoStart(bad)) << bad;
    }
    EXPECT_EQ(RunValue(), L"\"C:\\Program Files\\kelvo游戏\\kelvoVarnhold.exe\" /autorun");

    EXPECT_TRUE(SetAutoStart(false));
    EXPECT_FALSE(IsAutoStartEnabled());
    EXPECT_EQ(RunValue(), L"<none>");
}

// Any value under the name counts, so a hand-made one can be removed.
TEST(Win32AutoStart, ForeignValueCountsAsEnabled) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 1;
    RegSetValueExW(key, L"kelvoVarnhold", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(key);
    EXPECT_TRUE(IsAutoStartEnabled());
    EXPECT_TRUE(RemoveAutoStart());
    EXPECT_FALSE(IsAutoStartEnabled());
}
