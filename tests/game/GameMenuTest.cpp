// The refresh menu under the title bar's refresh button: reload, clearing
// the browser cache, start at login with its check mark, and dismissing.
#include "GameTestSupport.h"
#include "app/Router.h"
#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "state/SystemIntegration.h"
#include "support/TestHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace gametest;

namespace {

const std::string TestRoot = TestHomeFolder();
const std::vector<std::string> REFRESH_ITEMS{"刷新", "清理缓存", "开机启动"};

class GameMenuTest : public CGameVisitTest {
protected:
    void SetUp() override {
        EnterGame("/game?entergame=1");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Stage->WaitForGamePage(*Game));
        PumpFor(300);
    }
    void TearDown() override {
        RemoveAutoStart();
        CGameVisitTest::TearDown();
    }

    // Clicks the refresh button and acts on the menu that opens.
    void UseRefreshMenu(CMenuKeys& menu) {
        ClickAt(ScreenPointOf(*Game, Game->RefreshButton.Rect));
        ASSERT_TRUE(PumpUntil([&] { return menu.Typed(); })) << "no menu opened";
        EXPECT_EQ(menu.Items, REFRESH_ITEMS);
        PumpFor(300);
    }
    bool AutoStartEntry() { return std::filesystem::exists(GetAutoStartEntryPath()); }
};

TEST_F(GameMenuTest, RefreshReloadsTheGamePageFromUnderTheButton) {
    const int before = Site->Hits("/game");
    CMenuKeys menu("key --delay 100 Down Return");
    menu.ScreenshotName = "refresh_menu_open";
    UseRefreshMenu(menu);
    EXPECT_TRUE(PumpUntil([&] { return Site->Hits("/game") == before + 1; }));
    // Dropped down from the button's bottom-left corner (the toolkit may
    // add a shadow margin around the menu).
    POINT anchor{Game->RefreshButton.Rect.left, Game->RefreshButton.Rect.bottom};
    plat::ClientToScreen(Game->GetHwnd(), &anchor);
    EXPECT_NEAR(menu.MenuRect.left, anchor.x, 12);
    EXPECT_NEAR(menu.MenuRect.top, anchor.y, 12);
}

TEST_F(GameMenuTest, StartAtLoginIsCheckedExactlyWhenTheEntryExistsAndFlips) {
    ASSERT_FALSE(AutoStartEntry());
    for (const bool enabledBefore : {false, true}) {
        SCOPED_TRACE(enabledBefore ? "enabled before" : "disabled before");
        CMenuKeys menu("key --delay 100 Down Down Down Return");
        UseRefreshMenu(menu);
        EXPECT_EQ(menu.Checked, enabledBefore ? std::vector<std::string>{"开机启动"}
                                              : std::vector<std::string>{});
        EXPECT_TRUE(PumpUntil([&] { return AutoStartEntry() != enabledBefore; }));
    }
}

TEST_F(GameMenuTest, ClearingTheCacheFetchesACachedResourceAgain) {
    // The game page's script is fresh for an hour: a second visit to a page
    // using it takes it from the cache.
    const int scripts = Site->Hits("/cached.js");
    Game->View.Navigate(Site->Url("/game2"));
    ASSERT_TRUE(PumpUntil([&] { return Site->Hits("/game2") >= 1; }));
    PumpFor(1500);
    ASSERT_EQ(Site->Hits("/cached.js"), scripts) << "the script did not come from the cache";

    CBoxAnswerer boxes(GTK_RESPONSE_OK);
    CMenuKeys menu("key --delay 100 Down Down Return");
    UseRefreshMenu(menu);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Texts.size() == 1; }));
    EXPECT_EQ(boxes.Texts[0], "缓存清理完毕！");

    Game->View.Navigate(Site->Url("/game2"));
    EXPECT_TRUE(PumpUntil([&] { return Site->Hits("/cached.js") == scripts + 1; }));
}

TEST_F(GameMenuTest, DismissingTheMenuChangesNothing) {
    for (const char* dismiss : {"key Escape", "mousemove 200 600 sleep 0.3 click 1"}) {
        SCOPED_TRACE(dismiss);
        const auto requests = Site->Requests().size();
        CBoxAnswerer boxes(GTK_RESPONSE_OK);
        CMenuKeys menu(dismiss);
        UseRefreshMenu(menu);
        ASSERT_TRUE(PumpUntil([] { return !plat::IsPopupMenuShowing(); }));
        PumpFor(700);
        EXPECT_EQ(Site->Requests().size(), requests);
        EXPECT_TRUE(boxes.Texts.empty());
        EXPECT_FALSE(AutoStartEntry());
        EXPECT_TRUE(plat::IsWindowVisible(Game->GetHwnd()));
    }
}

} // namespace
