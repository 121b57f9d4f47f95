// Which addresses a page may hand to the desktop's browser, and how often.
#include "browser/ExternalOpenGate.h"

#include <gtest/gtest.h>

namespace {

// The scheme check ignores case ("HTTPS" passes) but needs exactly http or https followed by "://"
// at the very start, so a leading blank, "httpx" or a bare "http" is refused.
TEST(ExternalOpenGateTest, OnlyWebAddressesLeave) {
    const struct {
        const wchar_t* Url;
        bool Web;
    } cases[] = {
        {L"http://a.example/", true},
        {L"HTTPS://a.example/x.exe", true},
        {L"file:///etc/passwd", false},
        {L"data:text/html,x", false},
        {L"mailto:a@b.example", false},
        {L"kelvo-custom://x", false},
        {L"javascript:alert(1)", false},
        {L"httpx://a.example/", false},
        {L"http", false},
        {L"", false},
        {L" http://a.example/", false},
    };
    for (const auto& c : cases) {
        // A fresh gate for each case, so an earlier allowed address cannot use up this case's one
        // allowance.
        CExternalOpenGate gate;
        EXPECT_EQ(CExternalOpenGate::IsWebAddress(c.Url), c.Web) << c.Url;
        EXPECT_EQ(gate.Allow(c.Url, 1), c.Web) << c.Url;
    }
}

TEST(ExternalOpenGateTest, APageOnItsOwnHandsOutOncePerLoadedPage) {
    CExternalOpenGate gate;
    const std::wstring url = L"http://a.example/";
    // Action 0 gives one allowance, used up by the first call until Renew restores it.
    EXPECT_TRUE(gate.Allow(url, 0));
    EXPECT_FALSE(gate.Allow(url, 0));
    // A refused scheme spends nothing.
    gate.Renew();
    EXPECT_FALSE(gate.Allow(L"file:///x", 0));
    EXPECT_TRUE(gate.Allow(url, 0));
    EXPECT_FALSE(gate.Allow(url, 0));
}

TEST(ExternalOpenGateTest, EachActionOfThePlayersHandsOutOnce) {
    CExternalOpenGate gate;
    const std::wstring url = L"https://a.example/";
    // Each new action number gets its own single allowance: 7 passes once, then 8 and later 9
    // pass.
    EXPECT_TRUE(gate.Allow(url, 7));
    EXPECT_FALSE(gate.Allow(url, 7));
    EXPECT_TRUE(gate.Allow(url, 8));
    // The page's own one is apart from the player's.
    EXPECT_TRUE(gate.Allow(url, 0));
    EXPECT_FALSE(gate.Allow(url, 0));
    EXPECT_TRUE(gate.Allow(url, 9));
}

} // namespace
