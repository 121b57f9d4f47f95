// The game window as the player meets it: entering the game, the title bar
// at any width, the two modes, dragging, closing with and without a
// question, the page's title, and returning to the login screen.
#include "GameTestSupport.h"
#include "app/Launcher.h"
#include "app/LauncherMessages.h"
#include "app/Router.h"
#include "platform/Desktop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "support/TestHome.h"
#include "support/WebProcesses.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace gametest;

namespace {

const std::string TestRoot = TestHomeFolder();

class GameWindowTest : public CGameVisitTest {
protected:
    void SetUp() override { EnterGame("/game?entergame=1&wd_server=12"); }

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

    // The game page's notifications, counted after the form has had them;
    // kept until the visit's end frees the view.
    struct CNotifyCounter {
        std::map<unsigned, int> Counts;
        // Documents completed before the latest navigation: one completed
        // later belongs to that navigation, not to a page before it.
        int DocumentsBeforeNavigation = 0;
        void OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender) {
            ++Counts[code];
            if (code == WN_BEFORE_NAVIGATE) {
                DocumentsBeforeNavigation = Counts[WN_DOCUMENT_COMPLETE];
            }
        }
        // The page of the latest navigation has completed.
        bool NavigationCompleted() {
            return Counts[WN_BEFORE_NAVIGATE] > 0 &&
                   Counts[WN_DOCUMENT_COMPLETE] > DocumentsBeforeNavigation;
        }
    } PageEvents;
};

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

// However long the page's title, the label keeps its place in the title bar
// and is cut to it; every button still takes its own clicks, at any width.
TEST_F(GameWindowTest, LongTitleIsCutToItsPlaceAndButtonsStayClickable) {
    CPXButton* const buttons[] = {
        &Game->CloseButton, &Game->FullScreenButton, &Game->MinimizeButton,
        &Game->TrayButton,  &Game->RefreshButton,    &Game->ServiceButton,
        &Game->ForumButton, &Game->HomeButton,       &Game->PayButton};
    ASSERT_TRUE(Game->ExitFullScreen());
    ASSERT_TRUE(WaitForSize(1250, 700));
    for (const int length : {2, 40, 400}) {
        SCOPED_TRACE("title of " + std::to_string(length * 2) + " characters");
        std::wstring title;
        for (int i = 0; i < length; ++i) {
            title += L"勇者";
        }
        ASSERT_TRUE(Game->View.Navigate(Site->Url("/titled?n=" + std::to_string(length))));
        ASSERT_TRUE(PumpUntil([&] { return Game->TitleLabel.Text == title; }));
        for (const int width : {1250, 1000, 700, 420}) {
            SCOPED_TRACE("width " + std::to_string(width));
            plat::SetWindowPos(Game->GetHwnd(), HWND_TOP, 0, 0, width, 700, SWP_NOMOVE);
            ASSERT_TRUE(WaitForSize(width, 700));
            Game->Layout();
            PumpFor(300); // drawn, which is where a label would fit itself to its text
            const RECT label = Game->TitleLabel.Rect;
            EXPECT_EQ(label.left, 40);
            EXPECT_EQ(label.top, 3);
            EXPECT_EQ(label.bottom, 23);
            EXPECT_LE(label.right, 340);
            if (width >= 1000) {
                EXPECT_EQ(label.right, 340);
            }
            for (CPXButton* button : buttons) {
                RECT r = button->Rect;
                POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                EXPECT_EQ(Game->FindControlAt(&middle), button)
                    << "a click at " << middle.x << "," << middle.y << " goes elsewhere";
            }
        }
    }
    // And for real, under the longest title: the refresh button opens its menu.
    plat::SetWindowPos(Game->GetHwnd(), HWND_TOP, 0, 0, 1250, 700, SWP_NOMOVE);
    ASSERT_TRUE(WaitForSize(1250, 700));
    Game->Layout();
    ASSERT_TRUE(WaitUntilOnScreen(*Game));
    CMenuKeys menu("key Escape");
    ClickAt(ScreenPointOf(*Game, Game->RefreshButton.Rect));
    EXPECT_TRUE(PumpUntil([&] { return menu.Typed(); })) << "no menu opened";
    Screenshot("game_long_title");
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

TEST_F(GameWindowTest, PageFullScreenCoversTheMonitorAndEscapeRestoresTheLayout) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    ClickAt(ScreenPointOf(*Game, Game->FullScreenButton.Rect));
    ASSERT_TRUE(WaitForSize(1250, 700));
    const RECT windowed = WindowRect();
    // The page shows its own size in its title: inside the frame, below
    // the title bar.
    ASSERT_TRUE(Game->View.Navigate(Site->Url("/fullscreen")));
    ASSERT_TRUE(PumpUntil([&] { return Game->TitleLabel.Text == L"1248x672"; }));

    RECT monitor{};
    ASSERT_TRUE(plat::GetMonitorArea(&monitor));
    const int width = monitor.right - monitor.left;
    const int height = monitor.bottom - monitor.top;
    ClickAt(POINT{windowed.left + 600, windowed.top + 400});
    ASSERT_TRUE(WaitForSize(width, height)) << "the window covers the whole monitor";
    const RECT full = WindowRect();
    EXPECT_EQ(full.left, monitor.left);
    EXPECT_EQ(full.top, monitor.top);
    const std::wstring fullSize = std::to_wstring(width) + L"x" + std::to_wstring(height);
    EXPECT_TRUE(PumpUntil([&] { return Game->TitleLabel.Text == fullSize; }))
        << "the page fills the monitor";
    EXPECT_FALSE(Game->FullScreen) << "the window's own mode is kept for afterwards";

    Xdotool("key Escape");
    ASSERT_TRUE(WaitForSize(1250, 700)) << "Escape leaves the page's full screen";
    EXPECT_TRUE(PumpUntil([&] {
        const RECT now = WindowRect();
        return now.left == windowed.left && now.top == windowed.top;
    }));
    EXPECT_TRUE(PumpUntil([&] { return Game->TitleLabel.Text == L"1248x672"; }))
        << "the page is back inside the frame";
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

TEST_F(GameWindowTest, CloseButtonAndCloseRequestAskFirst) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    ASSERT_TRUE(WaitUntilOnScreen(*Game));
    {
        CBoxAnswerer no(GTK_RESPONSE_NO);
        ClickAt(ScreenPointOf(*Game, Game->CloseButton.Rect));
        ASSERT_TRUE(PumpUntil([&] { return no.Texts.size() == 1; }));
        EXPECT_EQ(no.Texts[0], "正在游戏中，确认退出？");
        plat::PostWindowMessage(Game->GetHwnd(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return no.Texts.size() == 2; }));
        EXPECT_EQ(no.Texts[1], "此操作将退出游戏，是否继续？");
        PumpFor(200);
        EXPECT_FALSE(GameGone());
        EXPECT_TRUE(plat::IsWindowVisible(Game->GetHwnd()));
    }
    CBoxAnswerer yes(GTK_RESPONSE_YES);
    plat::PostWindowMessage(Game->GetHwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return GameGone(); }));
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Login()));
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Back()));

    // A new visit works after the old one is gone; its close button says Yes.
    Game = Stage->EnterGame(Site->Url("/game?entergame=1&visit=2"));
    ASSERT_NE(Game, nullptr);
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    PumpFor(500); // the title bar drawn; the page is not looked at here
    ClickAt(ScreenPointOf(*Game, Game->CloseButton.Rect));
    ASSERT_TRUE(PumpUntil([&] { return GameGone(); }));
    EXPECT_EQ(yes.Texts.size(), 2U);
}

TEST_F(GameWindowTest, PageThatReturnsToLoginClosesWithoutAQuestion) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    CFormLogin& form = Stage->Module->FormLogin;
    const std::wstring status = form.StatusLabel.Text;
    // The login page exactly as it was asked for at start.
    const std::wstring& login = Stage->Module->LoginUrl;
    const std::string loginRequest(login.begin() + login.find(L"/client"), login.end());
    auto loginRequests = [&] {
        int count = 0;
        for (const std::string& request : Site->Requests()) {
            count += request == loginRequest ? 1 : 0;
        }
        return count;
    };
    // The login view's own request may still be on its way when the game
    // page has arrived.
    ASSERT_TRUE(PumpUntil([&] { return loginRequests() >= 1; })) << loginRequest;
    // While the game is played, the login page behind it keeps no process.
    EXPECT_TRUE(PumpUntil([] { return WebProcessesOf(getpid()).size() == 1; }))
        << WebProcessesOf(getpid()).size() << " page processes";
    const int before = loginRequests();
    CBoxAnswerer boxes(GTK_RESPONSE_NO);
    // The page's own navigation: the form is closed inside the browser event.
    Game->View.Navigate(Site->Url("/leave"));
    ASSERT_TRUE(PumpUntil([&] { return GameGone(); }));
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Login()));
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Back()));
    EXPECT_TRUE(Stage->Module->FormLogin.ReturnedFromGame);
    EXPECT_TRUE(PumpUntil([&] { return loginRequests() == before + 1; }));
    // The page that was let go is no failure to the form: no retry label.
    PumpFor(500);
    EXPECT_EQ(form.StatusLabel.Text, status);
}

// An alert the player has not answered yet is the page waiting for the
// player: the game page is not loaded again under it, however long it waits.
TEST_F(GameWindowTest, GamePageWaitingForAnAnswerIsLeftAsItIs) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    ASSERT_TRUE(WaitUntilOnScreen(*Game));
    ASSERT_TRUE(Game->View.Navigate(Site->Url("/alerting")));
    ASSERT_TRUE(PumpUntil([&] { return Site->Hits("/alerting") == 1; }));
    PumpFor(8000);
    EXPECT_EQ(Site->Hits("/alerting"), 1) << "loaded again under its alert";
    EXPECT_NE(Game->TitleLabel.Text, L"answered");
    // The player answers; the page goes on where it was.
    plat::SetForegroundWindow(Game->GetHwnd());
    Xdotool("key Return");
    EXPECT_TRUE(PumpUntil([&] { return Game->TitleLabel.Text == L"answered"; }));
    EXPECT_EQ(Site->Hits("/alerting"), 1);
}

// A second handler on the game page's notifications, called right after
// the form's own: it keeps the event going (a nested loop that runs posted
// work) after the form has closed its window, then still uses the form.
struct CLingeringHandler {
    CFormGame* Game = nullptr;
    bool Ran = false;
    std::wstring UrlAfter;
    void OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender) {
        if (code != WN_BEFORE_NAVIGATE || Ran ||
            Game->View.GetUrl().find(L"wd_returnlogin=1") == std::wstring::npos) {
            return;
        }
        Ran = true;
        bool later = false;
        plat::PostToUiThread([&] { later = true; });
        PumpUntil([&] { return later; }, 5000);
        PumpFor(200);
        UrlAfter = Game->View.GetUrl(); // freed memory, were the form gone
        // The launcher's loop ends once it is idle again.
        plat::PostToUiThreadWhenIdle([] { plat::PostQuitMessage(0); });
    }
};

TEST_F(GameWindowTest, GameClosedInsideABrowserEventIsFreedOnlyAfterIt) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    CLingeringHandler lingering;
    lingering.Game = Game;
    Game->View.Notify.AddHandler(&lingering, &CLingeringHandler::OnWebNotify);
    Game->View.Navigate(Site->Url("/leave"));
    // The launcher's own loop, which frees finished game forms once idle;
    // ended from outside should the page never get there.
    static bool limitReached = false;
    limitReached = false;
    const guint limit = g_timeout_add_seconds(
        30,
        [](gpointer) {
            limitReached = true;
            plat::PostQuitMessage(1);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_EQ(RunMessageLoop(), 0);
    if (!limitReached) {
        g_source_remove(limit);
    }
    EXPECT_TRUE(lingering.Ran);
    EXPECT_NE(lingering.UrlAfter.find(L"wd_returnlogin=1"), std::wstring::npos);
    EXPECT_TRUE(GameGone());
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Login()));
}

TEST_F(GameWindowTest, EndedPageProcessReloadsTheGamePageAtMostOnceAMinute) {
    ASSERT_TRUE(Stage->WaitForGamePage(*Game));
    Game->View.Notify.AddHandler(&PageEvents, &CNotifyCounter::OnWebNotify);
    // The form's clock, moved on by hand: nobody waits a minute.
    auto now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    Game->PageReloadClock = [now] {
        return *now;
    };

    struct Step {
        const char* What;
        std::chrono::seconds After; // since the step before
        bool Reloads;               // at once; otherwise once the minute is over
        bool PlayerRefreshes;       // meanwhile, which makes that reload moot
    };
    const Step steps[] = {
        {"the first failure", std::chrono::seconds(0), true, false},
        {"a minute after the last reload", std::chrono::seconds(61), true, false},
        {"within a minute of the last reload", std::chrono::seconds(57), false, false},
        {"within a minute of the reload that came late", std::chrono::seconds(58), false, false},
        {"within a minute, refreshed by the player", std::chrono::seconds(57), false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        *now += step.After;
        const int failures = PageEvents.Counts[WN_PAGE_FAILED];
        const int navigations = PageEvents.Counts[WN_BEFORE_NAVIGATE];
        const int hits = Site->Hits("/game");
        // Every page process of this program: the game's, and the hidden
        // login view's, which must not bring the login screen up mid-game.
        const std::vector<pid_t> processes = WebProcessesOf(getpid());
        ASSERT_FALSE(processes.empty()) << "no page process to end";
        for (const pid_t pid : processes) {
            ::kill(pid, SIGKILL);
        }
        ASSERT_TRUE(PumpUntil([&] { return PageEvents.Counts[WN_PAGE_FAILED] == failures + 1; }))
            << "the ended process was not reported";
        if (step.Reloads) {
            EXPECT_TRUE(PumpUntil([&] { return Site->Hits("/game") == hits + 1; }))
                << "the site never saw the game page again";
            // In a working process again, so the next step can end it (the
            // old page may have completed just before it was ended).
            ASSERT_TRUE(PumpUntil([&] { return PageEvents.NavigationCompleted(); }));
        } else {
            PumpFor(1500);
            EXPECT_EQ(Site->Hits("/game"), hits) << "reloaded a second time within a minute";
            EXPECT_EQ(PageEvents.Counts[WN_BEFORE_NAVIGATE], navigations) << "a load was started";
            if (step.PlayerRefreshes) {
                Game->View.Refresh();
                EXPECT_TRUE(PumpUntil([&] { return Site->Hits("/game") == hits + 1; }));
            }
            // The rest of the minute passes: the page is not left blank.
            *now += std::chrono::seconds(60) - step.After;
            EXPECT_TRUE(PumpUntil([&] { return Site->Hits("/game") == hits + 1; }, 20000))
                << "the failed page was never loaded again";
            if (step.PlayerRefreshes) {
                PumpFor(5000); // longer than the rest of the minute
                EXPECT_EQ(Site->Hits("/game"), hits + 1) << "the refreshed page was loaded again";
            }
            ASSERT_TRUE(PumpUntil([&] { return PageEvents.NavigationCompleted(); }));
        }
        EXPECT_TRUE(plat::IsWindowVisible(Game->GetHwnd()));
        EXPECT_FALSE(plat::IsWindowVisible(Stage->Login()));
        EXPECT_FALSE(plat::IsWindowVisible(Stage->Back()));
    }
}

} // namespace
