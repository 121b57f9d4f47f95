// The loopback launcher (the product's sources, its sites on the loopback
// ports) run against CLoopbackSites on a private display, with a private
// desktop handler for http and https addresses that only records what it
// was asked to open. For end-to-end tests of the login screen and the game
// window; such tests take the CTest resource lock "site-ports".
#pragma once

#include "tests/launcher_run/LauncherRun.h"
#include "tests/launcher_run/LoopbackSites.h"

#include <optional>
#include <string>
#include <vector>

class CLoopbackLauncherTest : public CLauncherRunTest {
protected:
    using ESite = CLoopbackSites::ESite;

    void SetUp() override;
    void TearDown() override;

    // The loopback launcher with these arguments.
    void StartLoopbackLauncher(const std::vector<std::string>& args = {});

    // The login window and the backdrop, once the launcher has created them
    // (shown or not). The login window is the one owned by the backdrop.
    std::optional<XWindowId> LoginWindow();
    std::optional<XWindowId> Backdrop();
    // Both on screen; false when that did not happen within timeout.
    bool WaitForLoginScreen(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Where the backdrop goes on the work area: its centre, without the
    // work area's own left and top.
    ScreenRect CentredLoginRect();
    // Any launcher window viewable, or any window the window manager showed.
    bool AnythingShown();

    // The colour on the screen at a point of the login window's client area.
    std::uint32_t LoginPixel(int x, int y);
    // Waits until the login window's pixel at (x, y) has colour.
    bool WaitForLoginPixel(int x, int y, std::uint32_t colour,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Pointer actions at a point of the login window's client area.
    void ClickLogin(int x, int y, int button = 1);
    // xdotool key names, one press each, to the focused window.
    void Keys(const std::vector<std::string>& keys);
    void Type(const std::string& text);

    // Addresses the desktop handler was asked to open, in order.
    std::vector<std::string> OpenedAddresses();
    bool WaitForOpened(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

    CLoopbackSites Sites;
};
