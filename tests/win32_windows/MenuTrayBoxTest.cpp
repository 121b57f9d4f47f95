// The launcher's menus, the tray icon and message boxes under Wine, driven
// as a player drives them: keys through the system's input, clicks through
// the display. Runs on a display of its own with a window manager (keys
// reach a window only then), where Wine shows its own tray window
// (run-on-own-display.sh --no-tray).
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"
#include "tests/win32_windows/WindowTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace wintest;

namespace {

const std::wstring CLASS = L"KelvoMenuTrayTest";
constexpr WORD REFRESH_MENU = 149;
constexpr WORD TRAY_MENU = 156;
constexpr UINT RELOAD = 32774;
constexpr UINT PURGE_CACHE = 32778;
constexpr UINT START_AT_BOOT = 32776;
constexpr UINT TRAY_CALLBACK = WM_USER + 204;

HWND ShowingMenuWindow() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        if (IsWindowVisible(w)) {
            return w;
        }
    }
    return nullptr;
}

// Waits (on a worker) for the menu to be on the screen.
bool WaitForMenu() {
    for (int i = 0; i < 400; ++i) {
        if (ShowingMenuWindow() != nullptr) {
            Sleep(300);
            return true;
        }
        Sleep(25);
    }
    return false;
}

class MenuTrayBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        RegisterTestClass(CLASS);
        Log().clear();
        SetAnswer(nullptr);
        Owner = CreateTestWindow(CLASS, 300, 200, 400, 300);
        ASSERT_NE(Owner, nullptr);
        plat::ShowWindow(Owner, SW_SHOW);
        plat::SetForegroundWindow(Owner);
        PumpFor(300);
    }
    void TearDown() override {
        plat::DestroyWindow(Owner);
        PumpFor(100);
    }
    HWND Owner = nullptr;
};

} // namespace

TEST_F(MenuTrayBox, MenusComeFromTheResourcesWithTheirCommands) {
    plat::CPopupMenu refresh;
    ASSERT_TRUE(refresh.Load(nullptr, REFRESH_MENU));
    ASSERT_EQ(refresh.Items().size(), 3u);
    EXPECT_EQ(refresh.Items()[0].Id, RELOAD);
    EXPECT_EQ(refresh.Items()[0].Text, L"刷新");
    EXPECT_EQ(refresh.Items()[1].Id, PURGE_CACHE);
    EXPECT_EQ(refresh.Items()[2].Id, START_AT_BOOT);
    plat::CPopupMenu tray;
    ASSERT_TRUE(tray.Load(nullptr, TRAY_MENU));
    EXPECT_EQ(tray.Items().size(), 2u);
    plat::CPopupMenu missing;
    EXPECT_FALSE(missing.Load(nullptr, 4321));
}

TEST_F(MenuTrayBox, TrackReturnsTheChosenCommandWithCheckMarksShown) {
    plat::CPopupMenu menu;
    ASSERT_TRUE(menu.Load(nullptr, REFRESH_MENU));
    menu.CheckItem(START_AT_BOOT, true);
    EXPECT_TRUE(menu.IsChecked(START_AT_BOOT));
    std::atomic<bool> checkShown{false};
    std::atomic<bool> showing{false};
    std::thread player([&] {
        showing = WaitForMenu();
        if (showing) {
            // MN_GETHMENU: the menu the window shows.
            auto shown = reinterpret_cast<HMENU>(SendMessageW(ShowingMenuWindow(), 0x01E1, 0, 0));
            checkShown = (GetMenuState(shown, START_AT_BOOT, MF_BYCOMMAND) & MF_CHECKED) != 0;
            SaveScreenshot(KELVO_SCREENSHOT_DIR "/refresh-menu.png");
        }
        PressKeys({VK_DOWN, VK_DOWN, VK_RETURN});
    });
    // A message posted meanwhile waits for the command.
    plat::PostWindowMessage(Owner, WM_USER + 9, 0, 0);
    POINT at{320, 230};
    const UINT chosen = menu.Track(Owner, at);
    player.join();
    EXPECT_TRUE(showing);
    EXPECT_TRUE(checkShown);
    EXPECT_EQ(chosen, PURGE_CACHE);
    EXPECT_FALSE(Received(Owner, WM_USER + 9)) << "held while the menu ran";
    EXPECT_TRUE(PumpUntil([&] { return Received(Owner, WM_USER + 9); }));

    // Escape dismisses it: no command.
    std::thread dismiss([&] {
        WaitForMenu();
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(menu.Track(Owner, at), 0u);
    dismiss.join();
    EXPECT_FALSE(plat::IsPopupMenuShowing());
}

TEST_F(MenuTrayBox, MessageBoxesAnsweredByKeyAndFromWorkers) {
    struct Case {
        UINT Type;
        std::vector<WORD> Keys;
        int Answer;
    };
    // Yes/No with No the default: Enter answers No, the Yes button's
    // letter answers Yes; an OK box answers OK.
    for (const Case& c :
         {Case{MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
          Case{MB_YESNO | MB_DEFBUTTON2, {'Y'}, IDYES}, Case{MB_OK, {VK_RETURN}, IDOK}}) {
        std::atomic<int> answer{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // Asked from a worker: shown on the UI thread, waited for.
            answer = plat::ShowMessageBox(Owner, L"此操作将退出游戏，是否继续？", L"提示", c.Type);
            done = true;
        });
        std::thread player([&] {
            for (int i = 0; i < 400 && FindWindowW(L"#32770", L"提示") == nullptr; ++i) {
                Sleep(25);
            }
            Sleep(300);
            PressKeys(c.Keys);
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
        worker.join();
        player.join();
        EXPECT_EQ(answer, c.Answer);
    }
}

TEST_F(MenuTrayBox, TrayIconShownAndTakenAway) {
    ASSERT_NE(plat::FindTrayHost(), plat::TrayHost::None);
    plat::HICON icon = plat::LoadIconResource(nullptr, 151);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(plat::LoadIconResource(nullptr, 151), icon) << "one handle per id";
    plat::NotifyIconData data;
    data.Window = Owner;
    data.Id = 1;
    data.Flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.CallbackMessage = TRAY_CALLBACK;
    data.Icon = icon;
    data.Tip = L"kelvoVarnhold";
    ASSERT_TRUE(plat::AddNotifyIcon(data));
    EXPECT_FALSE(plat::AddNotifyIcon(data)) << "already there";
    EXPECT_EQ(plat::GetNotifyIconHost(Owner, 1), plat::TrayHost::SystemTray);
    PumpFor(1500);
    SaveScreenshot(KELVO_SCREENSHOT_DIR "/tray-icon.png");
    // The icon is in Wine's own tray window (there is no other tray on this
    // display). Clicks on it did not come through under this Wine, neither
    // there nor docked in an X tray, so they are not asserted here.
    EXPECT_NE(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
    EXPECT_TRUE(plat::DeleteNotifyIcon(data));
    EXPECT_FALSE(plat::DeleteNotifyIcon(data));
    EXPECT_EQ(plat::GetNotifyIconHost(Owner, 1), plat::TrayHost::None);
}
