#include "update/UpdateDecision.h"

#include "app/GlobalModule.h"
#include "update/VersionCheck.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(IsVersionInRange, ReadsItemsAsTheDescriptorWritesThem) {
    struct Case {
        std::wstring Range;
        bool Matches;
    };
    // An empty range matches any version. Items are separated by commas, each being a single
    // version or a low-high pair, and one matching item is enough, as in "999,1000".
    const Case cases[] = {
        {L"", true},
        {L"900-1100", true},
        {L"1001-1100", false},
        {L"1000", true},
        {L"999,1000", true},
        {L"1000-", false},         // one part only
        {L"-1000", true},          // the empty low end reads as 0
        {L"900-1000-1100", false}, // three parts
        {L" 1000", true},          // ParseInt skips the blank
        {L"1.0.0.0", false},       // reads as 1
        {L"1000-1000", true},
        {L"1000,", true},
        {L",", false},
        {L"999,1001", false},
        {L"1100-900", false},
        {L"x,1000", true},
        {L"99999999999-2000", true}, // the overflowing low end reads as 0
        {L"900-99999999999", false}, // and so does the high end
        {L"1000--", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsVersionInRange(c.Range), c.Matches)
            << '"' << std::string(c.Range.begin(), c.Range.end()) << '"';
    }
}

TEST(IsVersionInRange, ThousandsOfItemsAreReadToTheEnd) {
    std::wstring range;
    for (int i = 0; i < 5000; ++i) {
        range += L"1-2,";
    }
    // 5000 items of "1-2" miss 1000. Appending "1000" must match, which shows the scan reaches the
    // last item.
    EXPECT_FALSE(IsVersionInRange(range));
    EXPECT_TRUE(IsVersionInRange(range + L"1000"));
    // With the version passed as 1, a match is expected.
    EXPECT_TRUE(IsVersionInRange(range + L"1", 1));
}

TEST(UpdateApplies, OffersOnlyANewerVersionInRangeThatWasNotStartedBefore) {
    struct Case {
        UpdateFacts Facts;
        bool Offered;
    };
    const Case cases[] = {
        {{L"1.0.0.1", L"", L""}, true},
        {{L"1.0.0.0", L"", L""}, false},
        {{L"1000", L"", L""}, false},
        {{L"2.0", L"", L""}, false}, // 20
        {{L"1001", L"", L""}, true},
        {{L"1.0.0.1", L"", L"1.0.0.1"}, false},
        {{L"1.0.0.2", L"", L"1.0.0.1"}, true},
        {{L"1.0.0.1", L"", L"1.0.0.2"}, false},
        {{L"1.0.0.1", L"900-1100", L""}, true},
        {{L"1.0.0.1", L"1001-1100", L""}, false},
        {{L"", L"", L""}, false},
        {{L"abc", L"", L""}, false},
        {{L"99999999999", L"", L""}, false}, // overflow reads as 0
        {{L"1.0.0.1", L"", L"99999999999"}, true},
        {{L" 1.0.0.1", L"", L""}, true},
        {{L"-1.0.0.1", L"", L""}, false},
    };
    for (const Case& c : cases) {
        const std::wstring& v = c.Facts.CurrentVersion;
        EXPECT_EQ(UpdateApplies(c.Facts), c.Offered)
            << std::string(v.begin(), v.end()) << " last "
            << std::string(c.Facts.LastUpgradeVersion.begin(), c.Facts.LastUpgradeVersion.end());
    }
}

TEST(UpdatePromptText, NamesTheOfferedVersionAsWritten) {
    // The version appears inside the brackets exactly as the descriptor wrote it.
    EXPECT_EQ(UpdatePromptText(L"1.0.0.1"), L"检测到最新版本[1.0.0.1]，确认更新！");
    EXPECT_STREQ(UPDATE_PROMPT_CAPTION, L"升级提醒");
}

} // namespace
