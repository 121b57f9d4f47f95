#include "app/Router.h"

#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "forms/FormGame.h"
#include "platform/UiThread.h"
#include "platform/Window.h"

#include <memory>
#include <vector>

namespace {

constexpr RECT GAME_WINDOW_RECT{0, 0, 1250, 700};

// Game forms whose windows have been destroyed. A form may still be on the
// stack when its window goes: its own close handler destroyed it, perhaps
// inside a message box's loop, or a browser event of its view did, and
// those reach the form without passing through a window procedure. So it
// is freed only when the message loop is back at its top, with nothing of
// the launcher running.
std::vector<std::unique_ptr<CFormGame>> FinishedGames;
bool ReleaseScheduled = false;

void ReleaseWhenIdle() {
    ReleaseScheduled = false;
    FinishedGames.clear();
}

void ScheduleRelease() {
    if (FinishedGames.empty() || ReleaseScheduled) {
        return;
    }
    // When the loop has ended, the entry point frees them instead.
    ReleaseScheduled = plat::PostToUiThreadWhenIdle(ReleaseWhenIdle);
}

void EnterGame(CGlobalModule& module) {
    const HWND login = module.FormLogin.GetHwnd();
    const HWND back = module.FormBack.GetHwnd();
    if (module.FormGame != nullptr) {
        // A second game window would leave the first one unreachable.
        module.FormGame->BringToFront();
    } else {
        auto game = std::make_unique<CFormGame>();
        CFormGame* const created = game.get();
        game->SetRect(&GAME_WINDOW_RECT);
        module.FormGame = created;
        game->InitWindow(module.FormLogin.GetGameUrl());
        if (module.FormGame != created) {
            // Its first address sent the player straight back: the window
            // was destroyed while it was being made, and the return to the
            // login stage has already taken the form, to free it when idle.
            game.release();
            return;
        }
        if (!plat::IsWindow(game->GetHwnd())) {
            // Hiding the login stage now would leave nothing on screen and
            // nothing to end the launcher with.
            module.FormGame = nullptr;
            return;
        }
        game.release();
        module.FormGame->EnterFullScreen();
    }
    plat::ShowWindow(login, SW_HIDE);
    plat::ShowWindow(back, SW_HIDE);
    module.FormLogin.ReleaseLoginPage();
}

} // namespace

LRESULT LauncherWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CGlobalModule& module = GlobalModule();
    if (message == UM_ENTER_GAME) {
        EnterGame(module);
        return 0;
    }
    // Until a form's window exists its handle is null, so the messages of
    // window creation fall through to the default procedure.
    if (hwnd == nullptr) {
        return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
    }
    if (hwnd == module.FormLogin.GetHwnd()) {
        return module.FormLogin.WindowProc(hwnd, message, wParam, lParam);
    }
    if (hwnd == module.FormBack.GetHwnd()) {
        return module.FormBack.WindowProc(hwnd, message, wParam, lParam);
    }
    if (module.FormGame != nullptr && hwnd == module.FormGame->GetHwnd()) {
        if (message == WM_DESTROY) {
            module.FormGame->WindowProc(hwnd, message, wParam, lParam);
            ReturnToLogin();
            return 0;
        }
        return module.FormGame->WindowProc(hwnd, message, wParam, lParam);
    }
    return plat::DefWindowProcedure(hwnd, message, wParam, lParam);
}

void ReturnToLogin() {
    CGlobalModule& module = GlobalModule();
    if (module.FormGame != nullptr) {
        FinishedGames.emplace_back(module.FormGame);
        module.FormGame = nullptr;
        ScheduleRelease();
    }
    module.FormLogin.ReloadLoginPage();
    const HWND back = module.FormBack.GetHwnd();
    const HWND login = module.FormLogin.GetHwnd();
    plat::SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    plat::ShowWindow(back, SW_SHOWNA);
    plat::ShowWindow(login, SW_SHOWNA);
    plat::SetForegroundWindow(login);
    module.FormLogin.RedrawControls(false);
}

void ReleaseFinishedGameForms() {
    FinishedGames.clear();
}
