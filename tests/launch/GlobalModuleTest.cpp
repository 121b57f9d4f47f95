/*
 * Tests the launcher's application object, which on construction reads the settings file, takes
 * the run counter, records the install time on a first start and composes the login address from
 * stored values. Each test inherits from SettingsFileTest, so it starts without a settings file
 * and construction sees a first start unless the test writes one beforehand. The checks cover the
 * composed address, what was written back to the settings, and the object's public fields.
 * Time-dependent parts are checked by their shape and against today's date rather than by fixing
 * the clock.
 */
#include "app/GlobalModule.h"

#include "TestHome.h"
#include "app/SiteAddresses.h"
#include "net/HTTPDownloader.h"
#include "platform/TextCodec.h"
#include "update/Counters.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <fstream>

namespace {

std::string Utf8(const std::wstring& text) {
    return plat::WideToUtf8(text);
}

// D stands for a decimal digit, every other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (shape[i] == 'D' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Today's local date as eight digits, for example "20140305"; the buffer of 16 holds those eight
// digits and the terminator.
std::string TodayDigits() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

// Missing parent folders are created first, and the file is written in binary mode so the newlines
// in the content stay single line feeds.
void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

using LaunchTest = SettingsFileTest;

TEST_F(LaunchTest, FirstStartWithoutSettingsComposesFirstRunAddressAndRecordsIt) {
    // The date is read both before and after construction so that a run crossing midnight still
    // passes: the install digits only have to equal one of the two.
    const std::string dayBefore = TodayDigits();
    CGlobalModule module;
    const std::string dayAfter = TodayDigits();

    // Constructing the object makes it the one GlobalModule() returns.
    EXPECT_EQ(&GlobalModule(), &module);
    const std::string url = Utf8(module.GetLoginUrl());
    const std::string head =
        Utf8(SITE_LOGIN_PAGE) + "?refer=pexorincom&uid=kelvo_vhld&version=1000&installtime=";
    ASSERT_EQ(url.substr(0, head.size()), head);
    const std::string tail = url.substr(head.size());
    // The install date has 8 digits and curtime has 14; regtimes=1 appears only on a first start,
    // as the second-start test shows.
    ASSERT_TRUE(HasShape(tail, "DDDDDDDD&runcount=1&curtime=DDDDDDDDDDDDDD"
                               "&showlogintype=3&regtimes=1"))
        << url;
    const std::string installDigits = tail.substr(0, 8);
    // The curtime value starts just after "curtime=", which is 8 characters, and is 14 digits
    // long; its date part must equal the install date because both come from the same start.
    const std::string curtime = tail.substr(tail.find("curtime=") + 8, 14);
    EXPECT_TRUE(installDigits == dayBefore || installDigits == dayAfter) << installDigits;
    EXPECT_EQ(curtime.substr(0, 8), installDigits);

    std::string installTime = Utf8(Settings().ReadString(L"Install", L"InstallTime", L""));
    EXPECT_TRUE(HasShape(installTime, "DDDD-DD-DD DD:DD:DD")) << installTime;
    // Removing the dashes from the stored "YYYY-MM-DD hh:mm:ss" gives, for example, "20140305
    // 12:00:00", whose first 8 characters must be the digits sent in the address.
    installTime.erase(std::remove(installTime.begin(), installTime.end(), '-'), installTime.end());
    EXPECT_EQ(installTime.substr(0, 8), installDigits);
    EXPECT_EQ(Settings().ReadString(L"Common", L"RunCount", L""), L"1");

    EXPECT_EQ(module.RunCount, 1);
    EXPECT_EQ(module.VersionCheckUrl, SITE_VERSION_DESCRIPTOR);
    EXPECT_EQ(module.InstallerUrl, SITE_INSTALLER);
    EXPECT_EQ(module.TopMost, 0);
    EXPECT_EQ(module.FormGame, nullptr);
    // The download service exists from construction but starts no worker yet.
    ASSERT_NE(module.Downloader, nullptr);
    EXPECT_FALSE(module.Downloader->Started);
    EXPECT_TRUE(module.Downloader->Workers.empty());
    EXPECT_TRUE(module.OfferedVersion.empty());
}

// The first object is destroyed at the end of the inner scope before the second is built; the
// second start reads the stored 1, sends 2 without regtimes, and leaves the install time
// untouched.
TEST_F(LaunchTest, SecondStartCountsOnWithoutRegistrationMarker) {
    std::wstring firstInstallTime;
    {
        CGlobalModule first;
        firstInstallTime = Settings().ReadString(L"Install", L"InstallTime", L"");
    }
    CGlobalModule second;
    const std::string url = Utf8(second.GetLoginUrl());
    EXPECT_NE(url.find("&runcount=2&"), std::string::npos) << url;
    EXPECT_EQ(url.find("regtimes"), std::string::npos) << url;
    EXPECT_EQ(Settings().ReadString(L"Install", L"InstallTime", L""), firstInstallTime);
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 2);
}

// Stored values go into the address unescaped, spaces and ampersand included; the stored count 41
// becomes 42, and the stored install time is sent as 20140305.
TEST_F(LaunchTest, PreparedSettingsGoIntoTheAddressVerbatim) {
    WriteFile(SettingsPath(), "[Common]\n"
                              "Refer=chan &x y\n"
                              "UID=abc-123\n"
                              "TopMost=1\n"
                              "VersionCheck=http://v.example/a.ini\n"
                              "VersionDownLoad=http://v.example/s.exe\n"
                              "RunCount=41\n"
                              "[Install]\n"
                              "InstallTime=2014-03-05 12:00:00\n");
    CGlobalModule module;
    const std::string url = Utf8(module.GetLoginUrl());
    EXPECT_EQ(url.rfind(Utf8(SITE_LOGIN_PAGE) +
                            "?refer=chan &x y&uid=abc-123&version=1000&installtime=20140305"
                            "&runcount=42&curtime=",
                        0),
              0u)
        << url;
    EXPECT_EQ(url.find("regtimes"), std::string::npos);
    EXPECT_EQ(module.TopMost, 1);
    EXPECT_EQ(module.VersionCheckUrl, L"http://v.example/a.ini");
    EXPECT_EQ(module.InstallerUrl, L"http://v.example/s.exe");
    EXPECT_EQ(Settings().ReadString(L"Install", L"InstallTime", L""), L"2014-03-05 12:00:00");
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 42);
}

// The stored text is cut to its first ten characters and then its dashes are dropped: "2014-3-5
// 9:00" becomes "2014-3-5 9" and then "201435 9", while "x", being shorter than ten characters, is
// sent unchanged.
TEST_F(LaunchTest, InstallTimeIsCutToTenCharactersBeforeDashesGo) {
    struct Case {
        const char* stored;
        const char* sent;
    };
    for (const Case& c : {Case{"2014-03-05 12:00:00", "20140305"},
                          Case{"2014-3-5 9:00", "201435 9"}, Case{"x", "x"}}) {
        WriteFile(SettingsPath(), std::string("[Install]\nInstallTime=") + c.stored + "\n");
        CGlobalModule module;
        const std::string url = Utf8(module.GetLoginUrl());
        EXPECT_NE(url.find(std::string("&installtime=") + c.sent + "&runcount="), std::string::npos)
            << c.stored << " -> " << url;
    }
}

// The base given to the constructor already contains '?', so the parameters are appended after '&'
// instead.
TEST_F(LaunchTest, BaseThatHoldsAQueryIsJoinedWithAmpersand) {
    CGlobalModule module(L"http://h.example/client?from=test");
    EXPECT_EQ(
        Utf8(module.GetLoginUrl()).rfind("http://h.example/client?from=test&refer=pexorincom&", 0),
        0u)
        << Utf8(module.GetLoginUrl());
}

// GetRunCount keeps returning the value taken at construction; it neither rereads nor rewrites the
// file, so the 100 written meanwhile stays in place.
TEST_F(LaunchTest, RunCounterIsTakenOncePerProcess) {
    CGlobalModule module;
    // Someone else changes the stored counter; this run keeps its own number
    // and writes nothing more.
    Settings().WriteString(L"Common", L"RunCount", L"100");
    EXPECT_EQ(GetRunCount(), 1);
    EXPECT_EQ(GetRunCount(), 1);
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 100);
}

// A stored INT_MAX is kept as INT_MAX rather than being incremented past the range of int.
TEST_F(LaunchTest, StoredCounterAtTheTopOfTheRangeDoesNotOverflow) {
    WriteFile(SettingsPath(), "[Common]\nRunCount=" + std::to_string(INT_MAX) + "\n");
    CGlobalModule module;
    EXPECT_EQ(module.RunCount, INT_MAX);
}

// A damaged stored counter starts counting again: this start is the first,
// counted once, and the address carries a consistent pair.
TEST_F(LaunchTest, NegativeOrUnreadableStoredCounterCountsAsAFirstStart) {
    // "-1", INT_MIN and the non-numeric "abc" each lead to a count of 1, which is written back as
    // "1" and sent together with regtimes=1, just as on a first start.
    for (const char* stored : {"-1", "-2147483648", "abc"}) {
        WriteFile(SettingsPath(), std::string("[Common]\nRunCount=") + stored + "\n");
        CGlobalModule module;
        const std::string url = Utf8(module.GetLoginUrl());
        EXPECT_EQ(module.RunCount, 1) << stored;
        EXPECT_EQ(GetRunCount(), 1) << stored;
        EXPECT_NE(url.find("&runcount=1&"), std::string::npos) << stored << " " << url;
        EXPECT_NE(url.find("&regtimes=1"), std::string::npos) << stored << " " << url;
        EXPECT_EQ(Settings().ReadString(L"Common", L"RunCount", L""), L"1") << stored;
    }
}

// Only a stored value of 1 counts as activated, with surrounding spaces ignored; "2", "0", "yes"
// and an absent key do not. After MarkActivated the key holds "1". Each case removes the settings
// file first so that no earlier case leaks into it.
TEST_F(LaunchTest, ActivationMarkerIsExactlyOne) {
    CGlobalModule module;
    struct Case {
        const wchar_t* stored; // null: key absent
        bool activated;
    };
    for (const Case& c : {Case{nullptr, false}, Case{L"1", true}, Case{L"2", false},
                          Case{L"0", false}, Case{L" 1 ", true}, Case{L"yes", false}}) {
        std::filesystem::remove(SettingsPath());
        if (c.stored != nullptr) {
            Settings().WriteString(L"Common", L"ActiveCount", c.stored);
        }
        EXPECT_EQ(IsActivated(), c.activated) << (c.stored ? Utf8(c.stored) : "absent");
        if (!IsActivated()) {
            MarkActivated();
        }
        EXPECT_EQ(Settings().ReadString(L"Common", L"ActiveCount", L""), L"1");
        EXPECT_TRUE(IsActivated());
    }
}

TEST(PayPage, IsThePaySiteGamePage) {
    const std::wstring url = GetPayPageUrl();
    EXPECT_EQ(url, SITE_PAY_PAGE);
    EXPECT_EQ(url.substr(0, 7), L"http://");
    EXPECT_TRUE(url.ends_with(L"/?game=vhld"));
}

TEST(FormatLocalTime, FormatsOrGivesEmptyText) {
    // The time zone is forced to UTC so that 1394020800 formats as 2014-03-05 12:00:00 on any
    // machine.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(CGlobalModule::FormatLocalTime(1394020800, L"%Y-%m-%d %H:%M:%S"),
              L"2014-03-05 12:00:00");
    EXPECT_EQ(CGlobalModule::FormatLocalTime(1394020800, L"%Y%m%d%H%M%S"), L"20140305120000");
    // 127 characters fit the buffer with its terminator, 128 do not.
    EXPECT_EQ(CGlobalModule::FormatLocalTime(0, std::wstring(127, L'x')).size(), 127u);
    EXPECT_EQ(CGlobalModule::FormatLocalTime(0, std::wstring(128, L'x')), L"");
    // A time outside the range that can be formatted also gives empty text.
    EXPECT_EQ(CGlobalModule::FormatLocalTime(INT64_MAX, L"%Y"), L"");
}

} // namespace
