// The game stage in this process: the launcher's router on a class of its
// own, the login stage, a local game site, and ways to act as the player
// (real pointer and keys through XTEST) and to answer message boxes.
#pragma once

#include "app/GlobalModule.h"
#include "forms/FormGame.h"

#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gametest {

// The game site: /client (login page), /game and /game2 (game pages that
// load the cacheable /cached.js), /fullscreen (a click asks for full screen),
// /leave (a page that sends the player back to the login screen), /titled
// (a game page with a title of n times "勇者"), /alerting (a game page that
// shows an alert, then titles itself "answered"). Every request's path and
// query is recorded.
class CGameSite {
public:
    CGameSite();
    ~CGameSite();
    std::wstring Url(const std::string& pathAndQuery) const;
    std::vector<std::string> Requests();
    int Hits(const std::string& path);

private:
    httplib::Server Server;
    int Port = 0;
    std::thread Thread;
    std::mutex Lock;
    std::vector<std::string> Seen;
};

// Answers every message box of the process as it appears with answer (a
// GTK response id), recording the texts it saw.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(int answer);
    ~CBoxAnswerer();
    void SetAnswer(int answer) { Answer = answer; }
    std::vector<std::string> Texts;

private:
    static int Tick(void* self);
    int Answer;
    unsigned Source = 0;
};

// While the next popup menu is on the screen, acts on it for real, once:
// action is xdotool's command line ("key Down Return", "click 1").
class CMenuKeys {
public:
    explicit CMenuKeys(std::string action);
    ~CMenuKeys();
    bool Typed() const { return Done; }
    std::string ScreenshotName; // taken while the menu shows, when set
    RECT MenuRect{};
    std::vector<std::string> Items;   // texts, in order
    std::vector<std::string> Checked; // texts of the checked items

private:
    static int Tick(void* self);
    std::string Keys;
    bool Done = false;
    unsigned Source = 0;
};

// Runs the main context (posted messages are dispatched as it runs) until
// done() or timeoutMs.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000);
void PumpFor(int ms);

// Real input through XTEST, at screen coordinates; waits for xdotool.
void Xdotool(const std::string& arguments);
void ClickAt(POINT screen, int count = 1);
// Runs xdotool while the UI thread goes on running, for input the launcher
// must answer while it lasts (drags); then waits until done() or timeoutMs.
bool XdotoolAside(const std::string& arguments, const std::function<bool()>& done,
                  int timeoutMs = 8000);
// A point of a control of the game window, in screen coordinates.
POINT ScreenPointOf(CFormGame& game, const RECT& clientRect);

class CGameStage {
public:
    // The application object with the login stage up, on the given site.
    explicit CGameStage(CGameSite& site);
    ~CGameStage();
    // Posts the request to enter the game at gameUrl and waits for the game
    // window to show.
    CFormGame* EnterGame(const std::wstring& gameUrl);
    // Ends the current visit (if any) at once and frees the game form, as
    // the launcher's loop would once idle.
    void EndVisit();
    // Waits until the game page (and its title) has arrived.
    bool WaitForGamePage(CFormGame& game);
    HWND Login() { return Module->FormLogin.GetHwnd(); }
    HWND Back() { return Module->FormBack.GetHwnd(); }
    std::unique_ptr<CGlobalModule> Module;
};

// A test of one visit to the game. The site and the stage are made once per
// test program, as the launcher makes its application object once; each
// test enters the game anew and leaves it at its end.
class CGameVisitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;
    // Enters the game at the site's pathAndQuery; a fatal failure when no
    // game window showed.
    void EnterGame(const std::string& pathAndQuery);

    static CGameSite* Site;
    static CGameStage* Stage;
    CFormGame* Game = nullptr;
};

// The game pages' background colour.
constexpr unsigned GAME_PAGE_COLOUR = 0x1d3b5a;
// Waits until the game window is really on the screen, showing its page.
bool WaitUntilOnScreen(CFormGame& game);
// The colour of one screen pixel (0xRRGGBB), read from the display.
unsigned ScreenPixel(int x, int y);
// Waits until the pixel shows colour (the page's background, say).
bool WaitForScreenColour(int x, int y, unsigned colour, int timeoutMs = 10000);
// Writes a screenshot of the whole display to the build's test folder.
void Screenshot(const std::string& name);

} // namespace gametest
