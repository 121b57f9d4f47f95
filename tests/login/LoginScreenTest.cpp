// The login screen of the real launcher against loopback operator sites, on
// a private display with a window manager and a compositor, watched only
// from outside: the requests the sites receive, the windows on the display,
// the pixels on the screen, the settings file and what the desktop was
// asked to open.
#include "tests/launcher_run/LoopbackLauncher.h"
#include "tests/support/WebProcesses.h"

#include <algorithm>
#include <csignal>
#include <regex>

using namespace std::chrono_literals;

namespace {

// The page's own colour; the launcher's artwork never has it.
constexpr std::uint32_t PAGE_COLOUR = 0x1F4E79;
constexpr std::uint32_t OTHER_PAGE_COLOUR = 0x2E7D32;
constexpr std::uint32_t LABEL_COLOUR = 0xFFFF00;

// The browser's place in the login window, and the retry label's.
constexpr int BROWSER_LEFT = 398;
constexpr int BROWSER_TOP = 196;
constexpr int BROWSER_RIGHT = 929; // exclusive
constexpr int BROWSER_BOTTOM = 583;
constexpr int LABEL_LEFT = 503;
constexpr int LABEL_TOP = 376;
constexpr int LABEL_BOTTOM = 402;

// Centres of the login window's buttons.
constexpr int CLOSE_X = 994, CLOSE_Y = 132;
constexpr int MINIMIZE_X = 959, MINIMIZE_Y = 133;
constexpr int HOME_X = 413, PAY_X = 534, FORUM_X = 812, SERVICE_X = 930, BUTTON_Y = 172;

std::string Hex(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof(text), "#%06X", colour);
    return text;
}

std::string Page(std::uint32_t colour, const std::string& inner = {},
                 const std::string& script = {}) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
           "html,body{margin:0;height:100%;background:" +
           Hex(colour) +
           ";font:16px sans-serif}"
           "a.block{position:absolute;left:0;width:100%;height:60px;display:block;"
           "background:#fff}"
           "input{position:absolute;left:20px;width:200px;height:30px}"
           "</style></head><body>" +
           inner + (script.empty() ? "" : "<script>" + script + "</script>") + "</body></html>";
}

const std::regex FIRST_LOGIN_QUERY("/client\\?refer=pexorincom&uid=kelvo_vhld&version=1000"
                                   "&installtime=[0-9]{8}&runcount=1&curtime=[0-9]{14}"
                                   "&showlogintype=3&regtimes=1");
const std::regex SECOND_LOGIN_QUERY("/client\\?refer=pexorincom&uid=kelvo_vhld&version=1000"
                                    "&installtime=[0-9]{8}&runcount=2&curtime=[0-9]{14}"
                                    "&showlogintype=3");

class LoginScreenTest : public CLoopbackLauncherTest {
protected:
    ScreenRect Where(std::optional<XWindowId> window) {
        const auto rect = window ? Display.Geometry(*window) : std::nullopt;
        return rect.value_or(ScreenRect{-1, -1, -1, -1});
    }

    // A point of the label's text: only its ink takes clicks, the rest of
    // the label is the colour key and lets them through to the backdrop.
    std::optional<std::pair<int, int>> LabelInkPoint() {
        const ScreenRect login = Where(LoginWindow());
        const auto pixels = Display.Screenshot();
        const auto yellow = [&](int x, int y) {
            const int sx = login.X + x;
            const int sy = login.Y + y;
            return sx >= 0 && sy >= 0 && sx < Display.Width() && sy < Display.Height() &&
                   pixels[static_cast<std::size_t>(sy) * Display.Width() + sx] == LABEL_COLOUR;
        };
        for (int y = LABEL_TOP; y < LABEL_BOTTOM && !pixels.empty(); ++y) {
            for (int x = LABEL_LEFT + 1; x < BROWSER_RIGHT; ++x) {
                if (yellow(x - 1, y) && yellow(x, y) && yellow(x + 1, y)) {
                    return std::make_pair(x, y);
                }
            }
        }
        return std::nullopt;
    }

    // Yellow pixels of the label's band, as a row of x positions: two texts
    // of different lengths never give the same row.
    std::vector<int> LabelInk() {
        const ScreenRect login = Where(LoginWindow());
        const auto pixels = Display.Screenshot();
        std::vector<int> columns;
        for (int x = 0; x < BROWSER_RIGHT - LABEL_LEFT + 100 && !pixels.empty(); ++x) {
            for (int y = LABEL_TOP; y < LABEL_BOTTOM; ++y) {
                const int sx = login.X + LABEL_LEFT + x;
                const int sy = login.Y + y;
                if (sx >= 0 && sy >= 0 && sx < Display.Width() && sy < Display.Height() &&
                    pixels[static_cast<std::size_t>(sy) * Display.Width() + sx] == LABEL_COLOUR) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    }

    // The page fills exactly the browser's rectangle.
    void ExpectPageInBrowserRect(std::uint32_t colour) {
        ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 2, colour))
            << "the page never showed";
        EXPECT_TRUE(WaitForLoginPixel(BROWSER_RIGHT - 1, BROWSER_BOTTOM - 1, colour));
        EXPECT_TRUE(WaitForLoginPixel(BROWSER_LEFT, BROWSER_TOP, colour));
        EXPECT_NE(LoginPixel(BROWSER_LEFT - 1, BROWSER_TOP + 100), colour);
        EXPECT_NE(LoginPixel(BROWSER_RIGHT, BROWSER_TOP + 100), colour);
        EXPECT_NE(LoginPixel(BROWSER_LEFT + 100, BROWSER_TOP - 1), colour);
        EXPECT_NE(LoginPixel(BROWSER_LEFT + 100, BROWSER_BOTTOM), colour);
    }

    // Answers the quit question shown for the close button.
    void AnswerQuitQuestion(bool yes) {
        std::optional<XWindowId> dialog;
        ASSERT_TRUE(Display.WaitUntil(
            [&] { return (dialog = Display.FindViewableClient("提示")).has_value(); }, 30s))
            << "no question was shown";
        ASSERT_EQ(XdoTool({"windowactivate", "--sync", std::to_string(*dialog)}), 0);
        // No is the default; Yes is the other button.
        Keys(yes ? std::vector<std::string>{"shift+Tab", "space"}
                 : std::vector<std::string>{"Return"});
        EXPECT_TRUE(Display.WaitUntil([&] { return !Display.FindViewableClient("提示"); }, 30s));
    }
};

} // namespace

TEST_F(LoginScreenTest, StaysOutOfSightUntilThePageAnswersThenShowsBothCentred) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR));
    Sites.HoldLoginPage();
    StartLoopbackLauncher();
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/client", 1, 60s));
    const std::string first = Sites.TargetsOf(ESite::Game, "/client").front();
    EXPECT_TRUE(std::regex_match(first, FIRST_LOGIN_QUERY)) << first;

    // Longer than a window system takes to report a parked window's
    // stale place, which once pulled the login window into view.
    EXPECT_FALSE(Display.WaitUntil([&] { return AnythingShown(); }, 2500ms))
        << "a window showed before the login page answered";

    EXPECT_TRUE(Sites.TargetsOf(ESite::Main, "/app.ini").empty())
        << "the version check waits for the login page";

    Sites.ReleaseLoginPage();
    ASSERT_TRUE(WaitForLoginScreen());
    EXPECT_TRUE(Sites.WaitForTargets(ESite::Main, "/app.ini", 1, 30s))
        << "the arrived page starts the version check";
    const ScreenRect centred = CentredLoginRect();
    EXPECT_EQ(Where(Backdrop()), centred);
    EXPECT_EQ(Where(LoginWindow()), centred);
    const auto stacking = Display.Stacking();
    const auto login = std::find(stacking.begin(), stacking.end(), *LoginWindow());
    const auto back = std::find(stacking.begin(), stacking.end(), *Backdrop());
    EXPECT_TRUE(login != stacking.end() && back != stacking.end() && login > back)
        << "the login window lies above the backdrop";
    ExpectPageInBrowserRect(PAGE_COLOUR);
    EXPECT_TRUE(Display.WaitUntil([&] { return ReadSetting("Common", "ActiveCount") == "1"; }, 30s))
        << "the completed page marks the installation as activated";
    EXPECT_EQ(Post({"1225"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);

    // The second start counts on and is no longer the first.
    StartLoopbackLauncher();
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/client", 2, 60s));
    const std::string second = Sites.TargetsOf(ESite::Game, "/client").back();
    EXPECT_TRUE(std::regex_match(second, SECOND_LOGIN_QUERY)) << second;
    ASSERT_TRUE(WaitForLoginScreen());
    EXPECT_EQ(Post({"1225"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);
}

TEST_F(LoginScreenTest, FailingPageShowsTheRetryLabelAndARetryLoadsItInPlace) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR));
    Sites.SetLoginPageFailing(true);
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    EXPECT_EQ(Where(Backdrop()), CentredLoginRect());
    EXPECT_EQ(Where(LoginWindow()), CentredLoginRect());
    const auto requested = Sites.TargetsOf(ESite::Game, "/client");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(ReadSetting("Error", "ErrorUrl"), CLoopbackSites::Url(ESite::Game, requested[0]));

    std::vector<int> errorInk;
    ASSERT_TRUE(Display.WaitUntil([&] { return !(errorInk = LabelInk()).empty(); }, 30s))
        << "no retry label";
    EXPECT_NE(LoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 2), PAGE_COLOUR);
    EXPECT_TRUE(Sites.TargetsOf(ESite::Main, "/app.ini").empty())
        << "no version check without a login page";

    // Moved by the player: a retry shows everything where it is now.
    ASSERT_EQ(XdoTool({"windowmove", "--sync", std::to_string(*Backdrop()), "10", "20"}), 0);
    ASSERT_TRUE(Display.WaitUntil(
        [&] {
            return Where(LoginWindow()).X == 10 && Where(LoginWindow()).Y == 20 &&
                   Where(Backdrop()).X == 10;
        },
        30s))
        << "the login window follows the backdrop";

    Sites.SetLoginPageFailing(false);
    Sites.HoldLoginPage();
    const auto ink = LabelInkPoint();
    ASSERT_TRUE(ink.has_value());
    ClickLogin(ink->first, ink->second);
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/client", 2, 30s)) << "the retry loads the page";
    std::vector<int> waitingInk;
    EXPECT_TRUE(Display.WaitUntil(
        [&] {
            waitingInk = LabelInk();
            return !waitingInk.empty() && waitingInk != errorInk;
        },
        30s))
        << "the label shows the waiting text";

    // The waiting text takes no clicks.
    const auto waitingPoint = LabelInkPoint();
    ASSERT_TRUE(waitingPoint.has_value());
    ClickLogin(waitingPoint->first, waitingPoint->second);
    EXPECT_FALSE(Sites.WaitForTargets(ESite::Game, "/client", 3, 1500ms));

    Sites.ReleaseLoginPage();
    ExpectPageInBrowserRect(PAGE_COLOUR);
    EXPECT_EQ(Where(Backdrop()), (ScreenRect{10, 20, 1164, 704}));
    EXPECT_EQ(Where(LoginWindow()), (ScreenRect{10, 20, 1164, 704}));
}

TEST_F(LoginScreenTest, EndedPageProcessShowsTheRetryLabelAndARetryLoadsThePageAnew) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 2, PAGE_COLOUR));

    // The login page's process ends as under a crash or the memory killer.
    const std::vector<pid_t> processes = WebProcessesOf(Launcher.Pid());
    ASSERT_FALSE(processes.empty()) << "no page process under the launcher";
    for (const pid_t pid : processes) {
        ::kill(pid, SIGKILL);
    }
    ASSERT_TRUE(Display.WaitUntil([&] { return !LabelInk().empty(); }, 30s)) << "no retry label";
    EXPECT_NE(LoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 2), PAGE_COLOUR);
    EXPECT_EQ(Where(LoginWindow()), CentredLoginRect());
    const auto requested = Sites.TargetsOf(ESite::Game, "/client");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(ReadSetting("Error", "ErrorUrl"), CLoopbackSites::Url(ESite::Game, requested[0]));

    const auto ink = LabelInkPoint();
    ASSERT_TRUE(ink.has_value());
    ClickLogin(ink->first, ink->second);
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/client", 2, 30s))
        << "the retry did not load the page anew";
    EXPECT_EQ(Sites.TargetsOf(ESite::Game, "/client")[1], requested[0]);
    ExpectPageInBrowserRect(PAGE_COLOUR);
}

TEST_F(LoginScreenTest, EnterGameAddressGoesToTheGameWindowOnlyInItsExactCase) {
    // The login page moves on by itself: first to an address with the
    // marker in capitals, which is an ordinary page, then to the game.
    Sites.SetPage(
        ESite::Game, "/client",
        Page(PAGE_COLOUR, {}, "setTimeout(function(){location.href='/upper?ENTERGAME=1'},300)"));
    Sites.SetPage(
        ESite::Game, "/upper",
        Page(OTHER_PAGE_COLOUR, {},
             "setTimeout(function(){location.href='/game?entergame=1&wd_server=s12'},1500)"));
    // A game page that tells where it was opened, by its size.
    Sites.SetPage(
        ESite::Game, "/game",
        Page(PAGE_COLOUR, {}, "new Image().src='/seen?size='+innerWidth+'x'+innerHeight;"));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/upper", 1, 30s));
    EXPECT_EQ(Sites.TargetsOf(ESite::Game, "/upper").front(), "/upper?ENTERGAME=1");
    EXPECT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 2, OTHER_PAGE_COLOUR))
        << "the capitalised marker loads in the login view";

    // The game window takes over the screen from the login stage.
    ASSERT_TRUE(Display.WaitUntil(
        [&] {
            const auto login = LoginWindow();
            const auto back = Backdrop();
            if (!login || !back || Display.IsWindowViewable(*login) ||
                Display.IsWindowViewable(*back)) {
                return false;
            }
            for (XWindowId window : Display.ClientsOfClass("Mydexil")) {
                if (window != *login && window != *back && Display.IsWindowViewable(window)) {
                    return true;
                }
            }
            return false;
        },
        30s))
        << "no game window replaced the login screen";
    EXPECT_TRUE(Launcher.IsRunning());

    // The game address is never loaded in the login view; at most the game
    // window asks for it, exactly as the page gave it.
    Display.WaitUntil([&] { return !Sites.TargetsOf(ESite::Game, "/seen").empty(); }, 5s);
    for (const std::string& seen : Sites.TargetsOf(ESite::Game, "/seen")) {
        EXPECT_NE(seen, "/seen?size=531x387") << "the game page opened in the login view";
    }
    const auto game = Sites.TargetsOf(ESite::Game, "/game");
    EXPECT_LE(game.size(), 1u);
    for (const std::string& target : game) {
        EXPECT_EQ(target, "/game?entergame=1&wd_server=s12");
    }
}

TEST_F(LoginScreenTest, PopupsNewWindowsExecutablesAndShortcutsGoToTheDesktopsHandler) {
    const std::string popup = CLoopbackSites::Url(ESite::Forum, "/popup?x=1");
    const std::string blank = CLoopbackSites::Url(ESite::Forum, "/blank?y=2");
    const std::string exe = CLoopbackSites::Url(ESite::Main, "/kelvo_vhld.exe");
    Sites.SetPage(
        ESite::Game, "/client",
        Page(PAGE_COLOUR, "<a class=block style='top:0' href='#' onclick=\"window.open('" + popup +
                              "');return false\">popup</a>"
                              "<a class=block style='top:80px' target=_blank href='" +
                              blank +
                              "'>new window</a>"
                              "<a class=block style='top:160px' href='" +
                              exe + "'>installer</a>"));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 300, PAGE_COLOUR));

    const std::vector<std::pair<std::pair<int, int>, std::string>> clicks{
        {{BROWSER_LEFT + 100, BROWSER_TOP + 30}, popup},
        {{BROWSER_LEFT + 100, BROWSER_TOP + 110}, blank},
        {{BROWSER_LEFT + 100, BROWSER_TOP + 190}, exe},
        {{HOME_X, BUTTON_Y}, CLoopbackSites::Url(ESite::Game, "/")},
        {{PAY_X, BUTTON_Y}, CLoopbackSites::Url(ESite::Pay, "/?game=vhld")},
        {{FORUM_X, BUTTON_Y}, CLoopbackSites::Url(ESite::Forum, "/")},
        {{SERVICE_X, BUTTON_Y}, CLoopbackSites::Url(ESite::Main, "/service.html")},
    };
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        ClickLogin(clicks[i].first.first, clicks[i].first.second);
        ASSERT_TRUE(WaitForOpened(i + 1)) << "nothing was opened for " << clicks[i].second;
        EXPECT_EQ(OpenedAddresses()[i], clicks[i].second);
    }
    // The login page stayed, and nothing was fetched inside the launcher.
    EXPECT_EQ(LoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 300), PAGE_COLOUR);
    EXPECT_EQ(Sites.TargetsOf(ESite::Game, "/client").size(), 1u);
    for (const auto& request : Sites.Requests()) {
        EXPECT_TRUE(request.Target == "/app.ini" || request.Target.rfind("/client?", 0) == 0)
            << request.Target;
    }
    EXPECT_EQ(OpenedAddresses().size(), clicks.size());
}

TEST_F(LoginScreenTest, PressesKeepTheBackdropUnderMinimiseTakesBothCloseAsksFirst) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    const XWindowId login = *LoginWindow();
    const XWindowId back = *Backdrop();

    // The login window alone moved elsewhere; the next press anywhere on it
    // puts the backdrop back underneath.
    ASSERT_EQ(XdoTool({"windowmove", "--sync", std::to_string(login), "100", "60"}), 0);
    ASSERT_TRUE(Display.WaitUntil([&] { return Where(login).X == 100; }, 30s));
    ASSERT_NE(Where(back), Where(login));
    ClickLogin(HOME_X, BUTTON_Y, 3);
    EXPECT_TRUE(Display.WaitUntil([&] { return Where(back) == Where(login); }, 30s))
        << "the backdrop stayed at " << Where(back).X << "," << Where(back).Y;

    ClickLogin(CLOSE_X, CLOSE_Y);
    AnswerQuitQuestion(false);
    EXPECT_FALSE(WaitForExit(1500ms).has_value()) << "No keeps the launcher";
    EXPECT_TRUE(Display.IsWindowViewable(login));

    ClickLogin(MINIMIZE_X, MINIMIZE_Y);
    EXPECT_TRUE(
        Display.WaitUntil([&] { return Display.IsIconic(back) && Display.IsIconic(login); }, 30s))
        << "minimising takes both windows";
    ASSERT_EQ(XdoTool({"windowactivate", "--sync", std::to_string(back)}), 0);
    ASSERT_TRUE(WaitForLoginScreen());

    ClickLogin(CLOSE_X, CLOSE_Y);
    AnswerQuitQuestion(true);
    EXPECT_EQ(WaitForExit(30s), 0);
}

TEST_F(LoginScreenTest, TextFieldsTakeTypingAndEditingKeysButNoBrowserShortcuts) {
    Sites.SetPage(ESite::Game, "/client",
                  Page(PAGE_COLOUR, "<form action='/typed'><input name=a style='top:20px'>"
                                    "<input name=b style='top:80px'>"
                                    "<input type=submit style='top:140px'></form>"));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 300, PAGE_COLOUR));

    ClickLogin(BROWSER_LEFT + 60, BROWSER_TOP + 35);
    Type("hello");
    // Reload keys would lose the text and ask for the page again.
    Keys({"F5", "ctrl+r"});
    EXPECT_FALSE(Sites.WaitForTargets(ESite::Game, "/client", 2, 1500ms))
        << "a browser shortcut reloaded the page";

    // Cut from the first field, paste into the second, undo and paste
    // again, drop the first letter and submit.
    Keys({"shift+Home", "ctrl+c", "ctrl+x", "Tab", "ctrl+v", "ctrl+z", "ctrl+v", "Home", "Delete",
          "Return"});
    ASSERT_TRUE(Sites.WaitForTargets(ESite::Game, "/typed", 1, 30s)) << "Return did not submit";
    EXPECT_EQ(Sites.TargetsOf(ESite::Game, "/typed").front(), "/typed?a=&b=ello");
}
