/*
 * Adds to the launcher fixture the four loopback sites and a private desktop handler for http and
 * https addresses. That handler is a shell script that appends its argument to opened.txt; a
 * .desktop file registers it and mimeapps.list makes it the default, so every address the launcher
 * opens becomes a line the test can read back. The login window is the launcher-class client that
 * is transient for another window, and that owner is the backdrop. Pixel and pointer helpers take
 * points relative to the login window's geometry and turn them into screen coordinates.
 */
#include "tests/launcher_run/LoopbackLauncher.h"

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// Window class of the launcher's windows; LoginWindow and AnythingShown only look at clients of
// this class.
constexpr char LAUNCHER_CLASS[] = "Mydexil";

} // namespace

void CLoopbackLauncherTest::SetUp() {
    CLauncherRunTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this check keeps the
    // sites from starting without a display.
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(Sites.Start()) << "a loopback site port (47801-47804) is taken";

    // The desktop's handler for web addresses only writes down what it was
    // given, one address a line.
    const auto recorder = Root / "record-opened";
    // printf '%s\n' writes the address as plain text on its own line, even when it holds % signs.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                            << (Root / "opened.txt").string() << "'\n";
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(Root / "data" / "applications");
    // %u hands the address to the script as its single argument, which the script reads as $1.
    std::ofstream(Root / "data" / "applications" / "kelvo-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(Root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=kelvo-test-recorder.desktop\n"
           "x-scheme-handler/https=kelvo-test-recorder.desktop\n";
}

void CLoopbackLauncherTest::TearDown() {
    // The launcher first, so that no connection of its keeps a site busy.
    Launcher.Stop();
    Sites.Stop();
    CLauncherRunTest::TearDown();
}

void CLoopbackLauncherTest::StartLoopbackLauncher(const std::vector<std::string>& args) {
    StartLauncher(args, KELVO_LOOPBACK_LAUNCHER_PATH);
}

std::optional<XWindowId> CLoopbackLauncherTest::LoginWindow() {
    for (XWindowId window : Display.ClientsOfClass(LAUNCHER_CLASS)) {
        // The first launcher window with a nonzero transient-for owner is taken as the login
        // window.
        if (Display.TransientFor(window) != 0) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<XWindowId> CLoopbackLauncherTest::Backdrop() {
    const auto login = LoginWindow();
    if (!login) {
        return std::nullopt;
    }
    return Display.TransientFor(*login);
}

bool CLoopbackLauncherTest::WaitForLoginScreen(std::chrono::milliseconds timeout) {
    return Display.WaitUntil(
        [&] {
            const auto login = LoginWindow();
            const auto back = Backdrop();
            return login && back && Display.IsWindowViewable(*login) &&
                   Display.IsWindowViewable(*back);
        },
        timeout);
}

ScreenRect CLoopbackLauncherTest::CentredLoginRect() {
    const ScreenRect work = Display.WorkArea();
    constexpr int width = 1164;
    constexpr int height = 704;
    // With a work area at 0,0 of size 1920x1080, x = (1920 − 1164) / 2 = 378 and y = (1080 − 704)
    // / 2 = 188.
    return {(work.X + work.Width - width) / 2, (work.Y + work.Height - height) / 2, width, height};
}

bool CLoopbackLauncherTest::AnythingShown() {
    Display.Pump();
    if (!Display.MappedManagedWindows().empty()) {
        return true;
    }
    for (XWindowId window : Display.ClientsOfClass(LAUNCHER_CLASS)) {
        if (Display.IsWindowViewable(window)) {
            return true;
        }
    }
    return false;
}

// Returns 0xFFFFFFFF when there is no login window or geometry, the point is off screen, or the
// screenshot is empty. For geometry at (378,188) and point (10,20), the result is screen pixel
// (388,208), read row by row at index 208 × Width + 388.
std::uint32_t CLoopbackLauncherTest::LoginPixel(int x, int y) {
    const auto login = LoginWindow();
    const auto where = login ? Display.Geometry(*login) : std::nullopt;
    if (!where) {
        return 0xFFFFFFFFu;
    }
    const int sx = where->X + x;
    const int sy = where->Y + y;
    if (sx < 0 || sy < 0 || sx >= Display.Width() || sy >= Display.Height()) {
        return 0xFFFFFFFFu;
    }
    const auto pixels = Display.Screenshot();
    return pixels.empty() ? 0xFFFFFFFFu
                          : pixels[static_cast<std::size_t>(sy) * Display.Width() + sx];
}

bool CLoopbackLauncherTest::WaitForLoginPixel(int x, int y, std::uint32_t colour,
                                              std::chrono::milliseconds timeout) {
    return Display.WaitUntil([&] { return LoginPixel(x, y) == colour; }, timeout);
}

void CLoopbackLauncherTest::ClickLogin(int x, int y, int button) {
    const auto login = LoginWindow();
    // A failed ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(login.has_value());
    const auto where = Display.Geometry(*login);
    ASSERT_TRUE(where.has_value());
    // --sync waits until the pointer has arrived, so the click lands at that point.
    ASSERT_EQ(XdoTool({"mousemove", "--sync", std::to_string(where->X + x),
                       std::to_string(where->Y + y)}),
              0);
    ASSERT_EQ(XdoTool({"click", std::to_string(button)}), 0);
}

void CLoopbackLauncherTest::Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(XdoTool(args), 0);
}

void CLoopbackLauncherTest::Type(const std::string& text) {
    ASSERT_EQ(XdoTool({"type", "--delay", "60", text}), 0);
}

std::vector<std::string> CLoopbackLauncherTest::OpenedAddresses() {
    std::vector<std::string> lines;
    // Before the handler has run, the file does not exist and the list is empty.
    std::ifstream in(Root / "opened.txt");
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool CLoopbackLauncherTest::WaitForOpened(std::size_t count, std::chrono::milliseconds timeout) {
    return Display.WaitUntil([&] { return OpenedAddresses().size() >= count; }, timeout);
}
