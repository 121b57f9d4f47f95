// The ways back to a working login screen, through the real launcher against
// loopback sites on a private display: an enter address that also sends the
// player back, a login page that fails to load after the game, and the retry
// label taken anywhere inside its rectangle.
#include "tests/launcher_run/LoopbackLauncher.h"

#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t PAGE_COLOUR = 0x1F4E79;
constexpr std::uint32_t GAME_COLOUR = 0x6A1B9A;
constexpr std::uint32_t LABEL_COLOUR = 0xFFFF00;

constexpr int BROWSER_LEFT = 398;
constexpr int BROWSER_TOP = 196;
// The retry label's rectangle (right and bottom exclusive).
constexpr int LABEL_LEFT = 503;
constexpr int LABEL_TOP = 376;
constexpr int LABEL_RIGHT = 823;
constexpr int LABEL_BOTTOM = 402;

std::string Hex(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof(text), "#%06X", colour);
    return text;
}

// A page of one colour; a link filling its top 60 pixels when href is given.
std::string Page(std::uint32_t colour, const std::string& href = {},
                 const std::string& script = {}) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
           "html,body{margin:0;height:100%;background:" +
           Hex(colour) +
           "}a{position:absolute;left:0;top:0;width:100%;height:60px;display:block;"
           "background:#fff}</style></head><body>" +
           (href.empty() ? "" : "<a href='" + href + "'>go</a>") +
           (script.empty() ? "" : "<script>" + script + "</script>") + "</body></html>";
}

class LoginReturnTest : public CLoopbackLauncherTest {
protected:
    ScreenRect Where(std::optional<XWindowId> window) {
        const auto rect = window ? Display.Geometry(*window) : std::nullopt;
        return rect.value_or(ScreenRect{-1, -1, -1, -1});
    }

    // Launcher windows other than the login window and the backdrop that
    // are on screen.
    bool GameWindowShown() {
        const auto login = LoginWindow();
        const auto back = Backdrop();
        for (XWindowId window : Display.ClientsOfClass("Mydexil")) {
            if (window != login && window != back && Display.IsWindowViewable(window)) {
                return true;
            }
        }
        return false;
    }

    bool WaitForGameStage() {
        return Display.WaitUntil(
            [&] {
                const auto login = LoginWindow();
                return login && !Display.IsWindowViewable(*login) && GameWindowShown();
            },
            60s);
    }

    // The label's pixels in the login window's client coordinates: true
    // where its yellow shows.
    std::vector<std::vector<bool>> LabelInk() {
        const ScreenRect login = Where(LoginWindow());
        const auto pixels = Display.Screenshot();
        std::vector<std::vector<bool>> ink(LABEL_BOTTOM - LABEL_TOP,
                                           std::vector<bool>(LABEL_RIGHT - LABEL_LEFT, false));
        for (int y = LABEL_TOP; y < LABEL_BOTTOM && !pixels.empty(); ++y) {
            for (int x = LABEL_LEFT; x < LABEL_RIGHT; ++x) {
                const int sx = login.X + x;
                const int sy = login.Y + y;
                if (sx >= 0 && sy >= 0 && sx < Display.Width() && sy < Display.Height()) {
                    ink[y - LABEL_TOP][x - LABEL_LEFT] =
                        pixels[static_cast<std::size_t>(sy) * Display.Width() + sx] == LABEL_COLOUR;
                }
            }
        }
        return ink;
    }

    static bool AnyInk(const std::vector<std::vector<bool>>& ink) {
        for (const auto& row : ink) {
            for (bool on : row) {
                if (on) {
                    return true;
                }
            }
        }
        return false;
    }

    bool WaitForLabel() {
        return Display.WaitUntil([&] { return AnyInk(LabelInk()); }, 30s);
    }

    // A point of the label's ink, in client coordinates.
    std::optional<std::pair<int, int>> InkPoint() {
        const auto ink = LabelInk();
        for (int y = 0; y < LABEL_BOTTOM - LABEL_TOP; ++y) {
            for (int x = 1; x + 1 < LABEL_RIGHT - LABEL_LEFT; ++x) {
                if (ink[y][x - 1] && ink[y][x] && ink[y][x + 1]) {
                    return std::make_pair(LABEL_LEFT + x, LABEL_TOP + y);
                }
            }
        }
        return std::nullopt;
    }

    // A point between the label's strokes: no ink within 3 pixels, but ink
    // on both sides along its row. That is where the backdrop shows.
    std::optional<std::pair<int, int>> GapPoint() {
        const auto ink = LabelInk();
        const int h = LABEL_BOTTOM - LABEL_TOP;
        const int w = LABEL_RIGHT - LABEL_LEFT;
        const auto clear = [&](int cx, int cy) {
            for (int y = cy - 3; y <= cy + 3; ++y) {
                for (int x = cx - 3; x <= cx + 3; ++x) {
                    if (y < 0 || y >= h || x < 0 || x >= w || ink[y][x]) {
                        return false;
                    }
                }
            }
            return true;
        };
        for (int y = 3; y < h - 3; ++y) {
            bool inkLeft = false;
            for (int x = 3; x < w - 3; ++x) {
                inkLeft = inkLeft || ink[y][x - 3];
                if (!inkLeft || !clear(x, y)) {
                    continue;
                }
                for (int right = x + 4; right < w; ++right) {
                    if (ink[y][right]) {
                        return std::make_pair(LABEL_LEFT + x, LABEL_TOP + y);
                    }
                }
            }
        }
        return std::nullopt;
    }

    // Login page requests, not counting the game addresses on the same path.
    std::size_t LoginPageLoads() {
        std::size_t count = 0;
        for (const std::string& target : Sites.TargetsOf(ESite::Game, "/client")) {
            count += target.rfind("/client?refer=", 0) == 0 ? 1 : 0;
        }
        return count;
    }
    bool WaitForLoginPageLoads(std::size_t count, std::chrono::milliseconds timeout) {
        return Display.WaitUntil([&] { return LoginPageLoads() >= count; }, timeout);
    }

    void MoveLoginScreen(int x, int y) {
        ASSERT_EQ(XdoTool({"windowmove", "--sync", std::to_string(*Backdrop()), std::to_string(x),
                           std::to_string(y)}),
                  0);
        ASSERT_TRUE(Display.WaitUntil(
            [&] { return Where(LoginWindow()).X == x && Where(LoginWindow()).Y == y; }, 30s))
            << "the login window follows the backdrop";
    }
};

} // namespace

TEST_F(LoginReturnTest, EnterAddressThatAlsoSendsThePlayerBackEndsOnTheLoginScreen) {
    Sites.SetPage(ESite::Game, "/client",
                  Page(PAGE_COLOUR, "/client?entergame=1&wd_server=s12&next=wd_returnlogin=1"));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100, PAGE_COLOUR));

    ClickLogin(BROWSER_LEFT + 100, BROWSER_TOP + 30);
    // The way back reloads the login page at its own address.
    ASSERT_TRUE(WaitForLoginPageLoads(2, 60s)) << "the login page was not loaded again";
    EXPECT_FALSE(WaitForExit(3s).has_value()) << "the launcher ended";
    EXPECT_TRUE(WaitForLoginScreen());
    EXPECT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100, PAGE_COLOUR));
    EXPECT_FALSE(GameWindowShown());

    // The one game form was freed once, and the launcher still ends cleanly.
    EXPECT_EQ(Post({"1225"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);
}

TEST_F(LoginReturnTest, AfterTheGameAFailingLoginPageShowsTheRetryLabelInPlace) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR, "/game?entergame=1"));
    // The game page sends the player back once the test says so.
    Sites.SetPage(ESite::Game, "/game",
                  Page(GAME_COLOUR, {},
                       "setInterval(function(){fetch('/go').then(function(r){"
                       "if(r.ok)location.href='/back?wd_returnlogin=1'})},300)"));
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100, PAGE_COLOUR));
    MoveLoginScreen(10, 20);

    ClickLogin(BROWSER_LEFT + 100, BROWSER_TOP + 30);
    ASSERT_TRUE(WaitForGameStage()) << "the game window did not take over";
    Sites.SetLoginPageFailing(true);
    Sites.SetPage(ESite::Game, "/go", "go");

    ASSERT_TRUE(WaitForLoginPageLoads(2, 60s));
    ASSERT_TRUE(WaitForLoginScreen());
    EXPECT_TRUE(WaitForLabel()) << "no retry label after the failed reload";
    EXPECT_NE(LoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100), PAGE_COLOUR);
    EXPECT_EQ(Where(Backdrop()), (ScreenRect{10, 20, 1164, 704}));
    EXPECT_EQ(Where(LoginWindow()), (ScreenRect{10, 20, 1164, 704}));

    Sites.SetLoginPageFailing(false);
    const auto ink = InkPoint();
    ASSERT_TRUE(ink.has_value());
    ClickLogin(ink->first, ink->second);
    ASSERT_TRUE(WaitForLoginPageLoads(3, 30s)) << "the retry did not reload the page";
    EXPECT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100, PAGE_COLOUR))
        << "the reloaded page did not come back into place";
    EXPECT_EQ(Where(Backdrop()), (ScreenRect{10, 20, 1164, 704}));
    EXPECT_EQ(Where(LoginWindow()), (ScreenRect{10, 20, 1164, 704}));
}

TEST_F(LoginReturnTest, RetryLabelTakesClicksBetweenItsStrokesOnlyWhileItOffersARetry) {
    Sites.SetPage(ESite::Game, "/client", Page(PAGE_COLOUR));
    Sites.SetLoginPageFailing(true);
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());
    ASSERT_TRUE(WaitForLabel()) << "no retry label";
    const auto gap = GapPoint();
    ASSERT_TRUE(gap.has_value()) << "no clear point between the label's strokes";

    Sites.SetLoginPageFailing(false);
    Sites.HoldLoginPage();
    const ScreenRect before = Where(Backdrop());
    ClickLogin(gap->first, gap->second);
    EXPECT_TRUE(WaitForLoginPageLoads(2, 30s)) << "a click inside the label did not retry";
    EXPECT_EQ(Where(Backdrop()), before);

    // The waiting text offers nothing: the same point takes no retry.
    ASSERT_TRUE(Display.WaitUntil([&] { return GapPoint() != gap || !AnyInk(LabelInk()); }, 30s));
    ClickLogin(gap->first, gap->second);
    EXPECT_FALSE(WaitForLoginPageLoads(3, 1500ms));
    Sites.ReleaseLoginPage();
    EXPECT_TRUE(WaitForLoginPixel(BROWSER_LEFT + 2, BROWSER_TOP + 100, PAGE_COLOUR));
}
