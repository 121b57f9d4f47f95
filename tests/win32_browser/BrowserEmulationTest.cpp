// The per-user document mode of the control for a program's file name.
#include "platform/win32/BrowserEmulation.h"

#include <gtest/gtest.h>

namespace {

using namespace plat::win32;

constexpr wchar_t FEATURE_KEY[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr wchar_t NAME[] = L"emulation-test-program.exe";

// RRF_RT_REG_DWORD makes the read fail for a value of another type, so a string left under the
// name reads as missing.
bool ReadMode(const wchar_t* name, DWORD& mode) {
    DWORD size = sizeof(mode);
    return ::RegGetValueW(HKEY_CURRENT_USER, FEATURE_KEY, name, RRF_RT_REG_DWORD, nullptr, &mode,
                          &size) == ERROR_SUCCESS;
}

TEST(BrowserEmulation, EachEngineGetsItsHighestForcedStandardsMode) {
    const struct {
        unsigned Major;
        DWORD Mode;
    } cases[] = {{0, 0}, {7, 0}, {8, 8888}, {9, 9999}, {10, 10001}, {11, 11001}, {12, 11001}};
    for (const auto& c : cases) {
        EXPECT_EQ(EmulationModeFor(c.Major), c.Mode) << c.Major;
    }
}

TEST(BrowserEmulation, TheValueIsWrittenWhenItDiffersAndLeftAloneWhenItIsRight) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, FEATURE_KEY, NAME);
    // The value was deleted just above, so this first call has to create it.
    ASSERT_TRUE(SetEmulationMode(NAME, 11001));
    DWORD mode = 0;
    ASSERT_TRUE(ReadMode(NAME, mode));
    EXPECT_EQ(mode, 11001u);

    // A setting of another kind (an old engine's, or damaged) is replaced.
    ::RegSetKeyValueW(HKEY_CURRENT_USER, FEATURE_KEY, NAME, REG_SZ, L"7000", 10);
    // The string written just above is ten bytes: four wide characters and their NUL; its type
    // alone must make the call rewrite it.
    ASSERT_TRUE(SetEmulationMode(NAME, 11001));
    ASSERT_TRUE(ReadMode(NAME, mode));
    EXPECT_EQ(mode, 11001u);

    // Right already: not written again.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, FEATURE_KEY, 0, KEY_NOTIFY, &key), ERROR_SUCCESS);
    HANDLE changed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Asynchronous notification of value writes on this key; the event stays unsignalled for 200
    // ms only if the call writes nothing.
    ASSERT_EQ(::RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE),
              ERROR_SUCCESS);
    EXPECT_TRUE(SetEmulationMode(NAME, 11001));
    EXPECT_EQ(::WaitForSingleObject(changed, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    ::CloseHandle(changed);
    ::RegCloseKey(key);

    // An empty program name and a zero mode are both refused.
    EXPECT_FALSE(SetEmulationMode(L"", 11001));
    EXPECT_FALSE(SetEmulationMode(NAME, 0));
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, FEATURE_KEY, NAME);
}

} // namespace
