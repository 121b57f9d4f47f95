// The game window as the player meets it: entering the game, the title bar
// at any width, the two modes, dragging, closing with and without a
// question, the page's title, and returning to the login screen.
#include "GameTestSupport.h"
#include "app/LauncherMessages.h"
#include "app/Router.h"
#include "platform/Desktop.h"
#include "platform/Window.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace gametest;

namespace {

const std::string TestRoot = TestHomeFolder();

class GameWindowTest : public ::testing::Test {
protected:
    // One application object per process, as in the launcher; each test is
    // a new visit to the game.
    static void SetUpTestSuite() {
        Site = new CGameSite();
        Stage = new CGameStage(*Site);
    }
    static void TearDownTestSuite() {
        delete Stage;
        delete Site;
    }
    void SetUp() override {
        Game = Stage->EnterGame(Site->Url("/game?entergame=1&wd_server=12"));
        ASSERT_NE(Game, nullptr);
    }
    void TearDown() override { Stage->EndVisit(); }

    RECT WindowRect() {
        RECT rect{};
        plat::GetWindowRect(Game->GetHwnd(), &rect);
        return rect;
    }
    RECT WorkArea() {
        RECT work{};
        plat::GetWorkArea(&work);
        return work;
    }
    // Waits until the window manager has put the window where it was asked.
    bool WaitForSize(int width, int height) {
        return PumpUntil([&] {
            const RECT r = WindowRect();
            return r.right - r.left == width && r.bottom - r.top == height;
        });
    }
    bool GameGone() { return Stage->Module->FormGame == nullptr; }

    static CGameSite* Site;
    static CGameStage* Stage;
    CFormGame* Game = nullptr;
};

CGameSite* GameWindowTest::Site = nullptr;
CGameStage* GameWindowTest::Stage = nullptr;

TEST_F(GameWindowTest, EnteringFillsTheWorkAreaAndHidesTheLoginStage) {
    const RECT work = WorkArea();
    EXPECT_TRUE(WaitForSize(work.right, work.bottom));
    EXPECT_TRUE(Game->FullScreen);
    EXPECT_FALSE(Game->FullScreenButton.Checked);
    EXPECT_FALSE(plat::IsWindowVisible(Stage->Login()));
    EXPECT_FALSE(plat::IsWindowVisible(Stage->Back()));
    // Asking again brings the same window back rather than a second one.
    plat::PostWindowMessage(Stage->Login(), UM_ENTER_GAME, 0, 0);
    PumpFor(300);
    EXPECT_EQ(Stage->Module->FormGame, Game);

    ASSERT_TRUE(Stage->WaitForGamePage(*Game)) << "the title label shows the page's title";
    EXPECT_GE(Site->Hits("/game"), 1);
    // The browser fills the frame below the title bar.
    RECT client{};
    plat::GetClientRect(Game->GetHwnd(), &client);
    EXPECT_EQ(Game->TitleBar.Rect.bottom, 27);
    EXPECT_EQ(Game->BottomBorder.Rect.top, client.bottom - 1);
    EXPECT_EQ(Game->RightBorder.Rect.left, client.right - 1);
    // The page shows across the work area, right up to the frame.
    EXPECT_TRUE(WaitForScreenColour(work.right / 2, work.bottom / 2, GAME_PAGE_COLOUR));
    EXPECT_TRUE(WaitForScreenColour(work.right - 3, work.bottom - 3, GAME_PAGE_COLOUR));
    Screenshot("game_fullscreen");
}

TEST_F(GameWindowTest, TitleBarControlsFollowTheRightEdge) {
    struct Expected {
        const char* Name;
        CPXBaseControl* Control;
        RECT At1250;
    };
    const Expected table[] = {
        {"close", &Game->CloseButton, {1222, 0, 1250, 27}},
        {"full screen", &Game->FullScreenButton, {1195, 0, 1222, 27}},
        {"minimise", &Game->MinimizeButton, {1167, 0, 1195, 27}},
        {"tray", &Game->TrayButton, {1140, 0, 1167, 27}},
        {"refresh", &Game->RefreshButton, {1082, 5, 1120, 23}},
        {"service", &Game->ServiceButton, {1039, 5, 1077, 23}},
        {"forum", &Game->ForumButton, {996, 5, 1034, 23}},
        {"home", &Game->HomeButton, {953, 5, 991, 23}},
        {"pay", &Game->PayButton, {910, 5, 948, 23}},
    };
    ASSERT_TRUE(Game->ExitFullScreen());
    ASSERT_TRUE(WaitForSize(1250, 700));
    Game->Layout();
    const RECT work = WorkArea();
    const RECT placed = WindowRect();
    EXPECT_EQ(placed.left, (work.right - 1250) / 2);
    EXPECT_EQ(placed.top, (work.bottom - 700) / 2);

    for (const int width : {1250, 1000, 1400}) {
        SCOPED_TRACE("width " + std::to_string(width));
        plat::SetWindowPos(Game->GetHwnd(), HWND_TOP, 0, 0, width, 700, SWP_NOMOVE);
        ASSERT_TRUE(WaitForSize(width, 700));
        Game->Layout();
        for (const Expected& row : table) {
            const CPXBaseControl& control = *row.Control;
            const int shift = width - 1250;
            EXPECT_EQ(control.Rect.left, row.At1250.left + shift) << row.Name;
            EXPECT_EQ(control.Rect.right, row.At1250.right + shift) << row.Name;
            EXPECT_EQ(control.Rect.top, row.At1250.top) << row.Name;
            EXPECT_EQ(control.Rect.bottom, row.At1250.bottom) << row.Name;
        }
        const RECT logo = Game->Logo.Rect;
        const RECT title = Game->TitleLabel.Rect;
        EXPECT_EQ(logo.left, 5);
        EXPECT_EQ(logo.top, 3);
        EXPECT_EQ(logo.right, 30);
        EXPECT_EQ(logo.bottom, 26);
        EXPECT_EQ(title.left, 40);
        EXPECT_EQ(title.top, 3);
        // The label keeps to its text, within the room it was given.
        EXPECT_LE(title.right, 340);
    }
}

TEST_F(GameWindowTest, FullScreenButtonShowsTheModeItLeftAndDoubleClickToggles) {
    const RECT work = WorkArea();
    ASSERT_TRUE(WaitForSize(work.right, work.bottom));
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));

    ClickAt(ScreenPointOf(*Game, Game->FullScreenButton.Rect));
    ASSERT_TRUE(WaitForSize(1250, 700));
    EXPECT_FALSE(Game->FullScreen);
    EXPECT_TRUE(Game->FullScreenButton.Checked);
    const RECT windowed = WindowRect();
    EXPECT_TRUE(WaitForScreenColour(windowed.left + 600, windowed.top + 400, GAME_PAGE_COLOUR));
    Screenshot("game_windowed");

    // The title label toggles like the title bar; the button is left as it was.
    ClickAt(ScreenPointOf(*Game, Game->TitleLabel.Rect), 2);
    ASSERT_TRUE(WaitForSize(work.right, work.bottom));
    EXPECT_TRUE(Game->FullScreen);
    EXPECT_TRUE(Game->FullScreenButton.Checked);
    const RECT bar = Game->TitleBar.Rect;
    ClickAt(ScreenPointOf(*Game, RECT{bar.left + 500, bar.top + 8, bar.left + 502, bar.top + 20}),
            2);
    ASSERT_TRUE(WaitForSize(1250, 700));
    EXPECT_FALSE(Game->FullScreen);

    // The button catches up: windowed now, so its click fills the work area.
    ClickAt(ScreenPointOf(*Game, Game->FullScreenButton.Rect));
    ASSERT_TRUE(WaitForSize(work.right, work.bottom));
    EXPECT_TRUE(Game->FullScreen);
    EXPECT_FALSE(Game->FullScreenButton.Checked);
}

TEST_F(GameWindowTest, TitleBarDragsOnlyAWindowedWindow) {
    const RECT work = WorkArea();
    ASSERT_TRUE(WaitForSize(work.right, work.bottom));
    auto drag = [&](const std::function<bool()>& arrived) {
        const POINT from = ScreenPointOf(*Game, RECT{600, 10, 602, 14});
        return XdotoolAside("mousemove --sync " + std::to_string(from.x) + " " +
                                std::to_string(from.y) +
                                " mousedown 1 sleep 0.3 mousemove_relative --sync 40 30 sleep 0.2 "
                                "mousemove_relative --sync 40 30 sleep 0.3 mouseup 1",
                            arrived);
    };
    const RECT before = WindowRect();
    drag([] { return true; });
    PumpFor(500);
    EXPECT_EQ(WindowRect().left, before.left);
    EXPECT_EQ(WindowRect().top, before.top);

    ASSERT_TRUE(Game->ExitFullScreen());
    ASSERT_TRUE(WaitForSize(1250, 700));
    const RECT windowed = WindowRect();
    EXPECT_TRUE(drag([&] {
        return WindowRect().left == windowed.left + 80 && WindowRect().top == windowed.top + 60;
    })) << "moved to "
        << WindowRect().left << "," << WindowRect().top;
}

} // namespace
