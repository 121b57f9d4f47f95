#include "app/Router.h"

#include "app/GlobalModule.h"
#include "app/Launcher.h"
#include "app/LauncherMessages.h"
#include "forms/FormGame.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "support/TestHome.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings written by the application object go to a folder of our own;
// set before anything asks for it.
const fs::path TestRoot = TestHomeFolder();

constexpr wchar_t TEST_WINDOW_CLASS[] = L"MydexilRouterTest";
constexpr int DRAINED = 77;

// Every message the class procedure saw, with what the router answered and
// whether the target's form knew its window at that moment.
struct Seen {
    HWND Hwnd;
    UINT Message;
    bool OwnerKnown;
    LRESULT Result;
};
std::vector<Seen> Log;

bool IsFormWindow(HWND hwnd) {
    CGlobalModule& module = GlobalModule();
    return hwnd == module.FormLogin.GetHwnd() || hwnd == module.FormBack.GetHwnd() ||
           (module.FormGame != nullptr && hwnd == module.FormGame->GetHwnd());
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool known = IsFormWindow(hwnd);
    const LRESULT result = LauncherWndProc(hwnd, message, wParam, lParam);
    Log.push_back({hwnd, message, known, result});
    return result;
}

class RouterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(plat::InitializePlatform());
        plat::WindowClassInfo info;
        info.Name = TEST_WINDOW_CLASS;
        info.Style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        info.Procedure = RecordingProc;
        plat::RegisterWndClass(info);
    }

    void SetUp() override {
        Module = std::make_unique<CGlobalModule>();
        Module->WindowClass = TEST_WINDOW_CLASS;
        Module->Title = L"kelvoVarnhold";
        Log.clear();
    }

    void TearDown() override {
        if (Module->FormGame != nullptr) {
            Module->FormGame->Close();
        }
        plat::DestroyWindow(Module->FormLogin.GetHwnd());
        plat::DestroyWindow(Module->FormBack.GetHwnd());
        Drain();
        ReleaseFinishedGameForms();
        Module.reset();
    }

    void StartLoginStage() {
        BuildLoginStage(*Module);
        ASSERT_TRUE(plat::IsWindow(Login()));
        ASSERT_TRUE(plat::IsWindow(Back()));
    }

    // Runs the launcher's own loop until everything posted so far has been
    // handled. The quit message comes from another thread a little later, so
    // a quit asked for by the launcher itself shows as a code other than
    // DRAINED.
    int Drain() {
        std::thread later([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            plat::PostQuitMessage(DRAINED);
        });
        const int code = RunMessageLoop();
        later.join();
        return code;
    }

    HWND Login() { return Module->FormLogin.GetHwnd(); }
    HWND Back() { return Module->FormBack.GetHwnd(); }

    std::unique_ptr<CGlobalModule> Module;
};

class EnterGameTargetTest : public RouterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EnterGameTargetTest, OpensTheGameFullScreenAndHidesTheLoginStage) {
    StartLoginStage();
    const std::wstring url = L"http://game.example/play?entergame=1&wd_server=s12";
    Module->FormLogin.GameUrl = url;
    ASSERT_TRUE(plat::PostWindowMessage(GetParam() ? Login() : Back(), UM_ENTER_GAME, 0, 0));
    EXPECT_EQ(Drain(), DRAINED);

    ASSERT_NE(Module->FormGame, nullptr);
    const HWND game = Module->FormGame->GetHwnd();
    EXPECT_TRUE(plat::IsWindowVisible(game));
    EXPECT_EQ(Module->FormGame->GameUrl, url);
    EXPECT_TRUE(Module->FormGame->FullScreen);
    RECT work{};
    RECT placed{};
    ASSERT_TRUE(plat::GetWorkArea(&work));
    ASSERT_TRUE(plat::GetWindowRect(game, &placed));
    EXPECT_EQ(placed.right - placed.left, work.right);
    EXPECT_EQ(placed.bottom - placed.top, work.bottom);
    EXPECT_FALSE(plat::IsWindowVisible(Login()));
    EXPECT_FALSE(plat::IsWindowVisible(Back()));
}

INSTANTIATE_TEST_SUITE_P(PostedTo, EnterGameTargetTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Login" : "Backdrop"; });

TEST_F(RouterTest, EnterGameAgainBringsTheSameGameWindowBack) {
    StartLoginStage();
    plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0);
    Drain();
    ASSERT_NE(Module->FormGame, nullptr);
    CFormGame* first = Module->FormGame;
    const HWND firstWindow = first->GetHwnd();
    plat::ShowWindow(firstWindow, SW_MINIMIZE);
    Drain();

    plat::PostWindowMessage(Back(), UM_ENTER_GAME, 0, 0);
    Drain();
    EXPECT_EQ(Module->FormGame, first);
    EXPECT_EQ(Module->FormGame->GetHwnd(), firstWindow);
    EXPECT_TRUE(plat::IsWindowVisible(firstWindow));
    EXPECT_FALSE(plat::IsIconic(firstWindow));
    // Still only one game window routed to a form: nothing else was built.
    int created = 0;
    for (const Seen& seen : Log) {
        created += seen.Message == WM_CREATE ? 1 : 0;
    }
    EXPECT_EQ(created, 3) << "backdrop, login and one game window";
}

TEST_F(RouterTest, DestroyingTheGameWindowReturnsToLoginAndAllowsANewGame) {
    StartLoginStage();
    plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0);
    Drain();
    ASSERT_NE(Module->FormGame, nullptr);
    const HWND oldGame = Module->FormGame->GetHwnd();

    Module->FormGame->Close();
    EXPECT_EQ(Module->FormGame, nullptr);
    EXPECT_FALSE(plat::IsWindow(oldGame));
    EXPECT_TRUE(plat::IsWindowVisible(Back()));
    EXPECT_TRUE(plat::IsWindowVisible(Login()));
    EXPECT_TRUE(Module->FormLogin.ReturnedFromGame);
    // The game's end is not the launcher's end.
    EXPECT_EQ(Drain(), DRAINED);
    // Its last messages, after the form let go of it, got default answers.
    bool lateMessage = false;
    for (const Seen& seen : Log) {
        lateMessage |= seen.Hwnd == oldGame && seen.Message == WM_NCDESTROY && !seen.OwnerKnown;
    }
    EXPECT_TRUE(lateMessage);

    plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0);
    Drain();
    ASSERT_NE(Module->FormGame, nullptr);
    EXPECT_NE(Module->FormGame->GetHwnd(), oldGame);
    EXPECT_TRUE(plat::IsWindowVisible(Module->FormGame->GetHwnd()));
    EXPECT_FALSE(plat::IsWindowVisible(Login()));
}

TEST_F(RouterTest, AGameWindowThatCannotBeCreatedLeavesTheLoginStageUp) {
    StartLoginStage();
    plat::ShowWindow(Login(), SW_SHOWNA);
    plat::ShowWindow(Back(), SW_SHOWNA);
    // No such class: the game window cannot be built.
    Module->WindowClass = L"NoSuchWindowClass";
    plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0);
    EXPECT_EQ(Drain(), DRAINED);
    EXPECT_EQ(Module->FormGame, nullptr);
    EXPECT_TRUE(plat::IsWindowVisible(Login()));
    EXPECT_TRUE(plat::IsWindowVisible(Back()));
}

TEST_F(RouterTest, MessagesDuringCreationGetTheDefaultAnswer) {
    StartLoginStage();
    plat::PostWindowMessage(Login(), UM_ENTER_GAME, 0, 0);
    Drain();
    ASSERT_NE(Module->FormGame, nullptr);
    for (HWND window : {Back(), Login(), Module->FormGame->GetHwnd()}) {
        int creationMessages = 0;
        for (const Seen& seen : Log) {
            if (seen.Hwnd == window &&
                (seen.Message == WM_NCCREATE || seen.Message == WM_CREATE ||
                 seen.Message == WM_NCCALCSIZE || seen.Message == WM_GETMINMAXINFO)) {
                ++creationMessages;
                EXPECT_FALSE(seen.OwnerKnown) << "message " << seen.Message;
                EXPECT_EQ(seen.Result, plat::DefWindowProcedure(window, seen.Message, 0, 0))
                    << "message " << seen.Message;
            }
        }
        EXPECT_GE(creationMessages, 2);
    }
}

TEST_F(RouterTest, CloseRequestsActOnlyOnTheLoginWindow) {
    StartLoginStage();
    HWND stranger =
        plat::CreateWindowHandle(0, TEST_WINDOW_CLASS, L"other", WS_POPUP, 0, 0, 10, 10, nullptr);
    ASSERT_TRUE(plat::IsWindow(stranger));
    // Not a launcher message there: the backdrop and a window of no form
    // pass it on to the default procedure, which ignores it.
    plat::SendWindowMessage(Back(), UM_CLOSE_FORM, 0, 0);
    plat::SendWindowMessage(stranger, UM_CLOSE_FORM, 0, 0);
    EXPECT_TRUE(plat::IsWindow(Back()));
    EXPECT_TRUE(plat::IsWindow(stranger));
    EXPECT_TRUE(plat::IsWindow(Login()));
    EXPECT_EQ(Drain(), DRAINED);
    plat::DestroyWindow(stranger);

    // From a worker thread, as the updater does: the loop ends with 0.
    std::thread worker([login = Login()] { plat::PostWindowMessage(login, UM_CLOSE_FORM, 0, 0); });
    worker.join();
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(plat::IsWindow(Login()));
}

// Positions are read right after the filter ran, with no event handled in
// between: the window manager's late answers to earlier moves cannot mix in.
TEST_F(RouterTest, ClicksPutTheBackdropUnderTheVisibleLoginWindowOnly) {
    StartLoginStage();
    Drain();
    POINT origin{0, 0};
    RECT back{};
    MSG click{Login(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};

    // Moving the login window alone leaves the backdrop behind.
    plat::SetWindowPos(Login(), HWND_TOP, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(Module->PreTranslateMessage(&click)) << "the click itself is dispatched";
    plat::ClientToScreen(Login(), &origin);
    plat::GetWindowRect(Back(), &back);
    EXPECT_EQ(back.left, origin.x);
    EXPECT_EQ(back.top, origin.y);

    plat::ShowWindow(Login(), SW_HIDE);
    plat::SetWindowPos(Login(), HWND_TOP, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const RECT before = back;
    EXPECT_FALSE(Module->PreTranslateMessage(&click));
    plat::GetWindowRect(Back(), &back);
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    // With no game form either, the application object wants nothing.
    MSG key{Login(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_FALSE(Module->PreTranslateMessage(&key));
}

TEST_F(RouterTest, TheLoopAsksTheApplicationObjectBeforeDispatching) {
    StartLoginStage();
    Drain();
    plat::SetWindowPos(Login(), HWND_TOP, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    Log.clear();
    // A right press: a left one on the login window's background would
    // start a drag of its own.
    plat::PostWindowMessage(Login(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    Drain();
    // The backdrop was moved by the filter just before the click reached the
    // login window's procedure.
    const auto click = std::find_if(Log.begin(), Log.end(), [&](const Seen& seen) {
        return seen.Hwnd == Login() && seen.Message == WM_RBUTTONDOWN;
    });
    ASSERT_NE(click, Log.end());
    ASSERT_NE(click, Log.begin());
    const Seen& justBefore = *std::prev(click);
    EXPECT_EQ(justBefore.Hwnd, Back());
}

} // namespace
