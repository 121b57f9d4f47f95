/*
 * End-to-end tests of the launcher's service modes and show-desktop mode, judged from outside by
 * exit code, windows on the private display, the posting tool's exit code and RunCount in a seeded
 * settings file. Seeding RunCount=5 makes an increment visible: show-desktop and setup leave it at
 * 5, and uninstall raises it to 6. Service modes are started, waited on until a post is taken,
 * then closed by a posted message or by a delete-window request to each of the launcher's windows.
 */
#include "tests/launcher_run/LauncherRun.h"

#include <filesystem>

using namespace std::chrono_literals;

namespace {

constexpr char SEEDED_SETTINGS[] = "[Common]\nRunCount=5\n";
constexpr int SEEDED_RUN_COUNT = 5;

} // namespace

TEST_F(CLauncherRunTest, ShowDesktopTogglesOnceShowsNothingAndEndsByItself) {
    WriteSettings(SEEDED_SETTINGS);
    ASSERT_FALSE(Display.IsShowingDesktop());
    StartLauncher({"/ShowDeskTop"});
    EXPECT_EQ(WaitForExit(60s), 0);
    // Give a late second toggle the chance to show up before counting.
    Display.WaitUntil([] { return false; }, 500ms);
    EXPECT_TRUE(Display.IsShowingDesktop());
    EXPECT_EQ(Display.ShowingDesktopRequests(), 1);
    EXPECT_TRUE(Display.MappedWindows().empty());
    EXPECT_EQ(ReadRunCount(), SEEDED_RUN_COUNT);
}

TEST_F(CLauncherRunTest, WithoutADisplayEndsAtOnceInsteadOfWaitingForever) {
    std::vector<std::string> env = Environment();
    // An empty DISPLAY value leaves the launcher no display to open.
    env.push_back("DISPLAY=");
    const int code = RunToEnd({KELVO_LAUNCHER_PATH, "/setupsucc"}, env, 30s);
    // -1 would mean the launcher did not end, or did not start, within 30 s.
    EXPECT_NE(code, -1) << "still running";
    EXPECT_NE(code, 0);
}

TEST_F(CLauncherRunTest, KelvoPostTellsUsageErrorsFromAbsentLaunchers) {
    // Each entry must give exit code 2. 4294967296 is one past the largest 32-bit unsigned value,
    // and -2147483649 is one below the smallest 32-bit signed value; the other entries have
    // missing, non-numeric, extra or mixed arguments.
    const std::vector<std::vector<std::string>> malformed{{},
                                                          {"abc"},
                                                          {"-1"},
                                                          {"4294967296"},
                                                          {"1225", "x"},
                                                          {"1225", "4294967296"},
                                                          {"1225", "0", "-2147483649"},
                                                          {"1225", "1", "2", "3"},
                                                          {"12x"}};
    for (const auto& args : malformed) {
        EXPECT_EQ(Post(args), 2) << (args.empty() ? "(none)" : args.front());
    }
    // Well formed, but nobody listens.
    EXPECT_EQ(Post({"1225", "4294967295", "-2147483648"}), 1);
}

struct ServiceCase {
    const char* Name;
    const char* Switch;
    int RunCountAfter;
    // The number after "post " is posted as the message; "delete" sends delete-window requests
    // instead.
    const char* Close; // "post 1225", "post 16" or "delete"
};

class ServiceModeTest : public CLauncherRunTest,
                        public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceModeTest, WaitsHiddenUntilClosedFromOutside) {
    const ServiceCase& c = GetParam();
    WriteSettings(SEEDED_SETTINGS);
    StartLauncher({c.Switch});
    ASSERT_TRUE(WaitUntilListening());
    // Still there a moment later, and still nothing on screen.
    EXPECT_FALSE(WaitForExit(1s).has_value());
    EXPECT_TRUE(Display.MappedWindows().empty());

    const std::string close = c.Close;
    if (close == "delete") {
        // The delete path needs at least one window of the launcher's process to address.
        const auto windows = Display.WindowsOfProcess(Launcher.Pid());
        ASSERT_FALSE(windows.empty());
        for (XWindowId window : windows) {
            Display.SendDeleteWindow(window);
        }
    } else {
        // substr(5) drops "post ", so "post 16" posts "16".
        EXPECT_EQ(Post({close.substr(5)}), 0);
    }
    EXPECT_EQ(WaitForExit(30s), 0);
    Display.Pump();
    EXPECT_TRUE(Display.MappedWindows().empty());
    EXPECT_EQ(ReadRunCount(), c.RunCountAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ServiceModeTest,
    ::testing::Values(
        ServiceCase{"SetupByCloseForm", "/setupsucc", SEEDED_RUN_COUNT, "post 1225"},
        ServiceCase{"SetupByDeleteWindow", "/setupsucc", SEEDED_RUN_COUNT, "delete"},
        ServiceCase{"UninstallByCloseForm", "/uninstallsucc", SEEDED_RUN_COUNT + 1, "post 1225"},
        ServiceCase{"UninstallByPostedClose", "/uninstallsucc", SEEDED_RUN_COUNT + 1, "post 16"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Posting 1230 raises a question found by its title. Return takes the default, which must leave
// the launcher running; then shift+Tab moves focus to the other button and space presses it, which
// must end the launcher with 0.
TEST_F(CLauncherRunTest, ConfirmQuitAsksWithNoAsDefaultAndEndsOnlyOnYes) {
    StartLauncher({"/setupsucc"});
    ASSERT_TRUE(WaitUntilListening());

    // Polls up to 30 s; the assignment inside the predicate keeps the found window, and the result
    // is empty on timeout.
    const auto waitForQuestion = [&] {
        std::optional<XWindowId> dialog;
        Display.WaitUntil([&] { return (dialog = Display.FindViewableClient("提示")).has_value(); },
                          30s);
        return dialog;
    };

    // Enter takes the default answer.
    ASSERT_EQ(Post({"1230"}), 0);
    auto dialog = waitForQuestion();
    ASSERT_TRUE(dialog.has_value()) << "no question was shown";
    // Activating the dialog with --sync first makes the keys reach it; --clearmodifiers releases
    // held modifiers before pressing.
    ASSERT_EQ(XdoTool({"windowactivate", "--sync", std::to_string(*dialog)}), 0);
    ASSERT_EQ(XdoTool({"key", "--clearmodifiers", "Return"}), 0);
    EXPECT_TRUE(Display.WaitUntil([&] { return !Display.FindViewableClient("提示"); }, 10s));
    EXPECT_FALSE(WaitForExit(1500ms).has_value()) << "No must leave the launcher running";

    // The other button is the way out.
    ASSERT_EQ(Post({"1230"}), 0);
    dialog = waitForQuestion();
    ASSERT_TRUE(dialog.has_value());
    ASSERT_EQ(XdoTool({"windowactivate", "--sync", std::to_string(*dialog)}), 0);
    ASSERT_EQ(XdoTool({"key", "--clearmodifiers", "shift+Tab", "space"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);
}
