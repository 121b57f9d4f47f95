// Any program on the display can post to the launcher's windows. Apart
// from the few messages installers and scripts are meant to send, whatever
// arrives from outside, with whatever parameters, must change nothing.
#include "tests/launcher_run/LauncherRun.h"

using namespace std::chrono_literals;

namespace {

// Messages a stranger might post: window creation and painting records,
// quitting, system commands, input, the launcher's own internal messages,
// and numbers nobody uses. WM_QUIT (18) from outside would end the loop;
// WM_ERASEBKGND (20) and the creation records carry pointers from inside.
const char* const STRAY_MESSAGES[] = {"1",    "2",    "5",    "15",   "18",    "20",        "36",
                                      "129",  "131",  "274",  "513",  "514",   "675",       "1024",
                                      "1224", "1226", "1228", "1229", "49152", "4294967295"};

// wParam, lParam: small numbers that look like handles or commands, the
// widest values, and the system command that closes a window.
const std::pair<const char*, const char*> STRAY_PARAMETERS[] = {
    {"1", "1"}, {"4294967295", "-2147483648"}, {"61536", "2147483647"}};

struct StrayCase {
    const char* Name;
    const char* Switch; // empty: a normal start
};

class StrayMessagesTest : public CLauncherRunTest,
                          public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayMessagesTest, ChangeNothingAndTheLauncherStillEndsOnCloseForm) {
    const StrayCase& c = GetParam();
    StartLauncher(*c.Switch ? std::vector<std::string>{c.Switch} : std::vector<std::string>{});
    ASSERT_TRUE(WaitUntilListening());
    if (!*c.Switch) {
        ASSERT_TRUE(Display.WaitUntil([&] { return !Display.MappedWindows().empty(); }, 30s));
    }
    // What the launcher shows by itself, given a moment to appear.
    Display.WaitUntil([] { return false; }, 1s);
    const std::size_t shown = Display.MappedWindows().size();

    for (const char* message : STRAY_MESSAGES) {
        for (const auto& [wParam, lParam] : STRAY_PARAMETERS) {
            ASSERT_EQ(Post({message, wParam, lParam}), 0)
                << message << " " << wParam << " " << lParam << ": the launcher is gone";
        }
    }
    // Nothing may come of them: no end, no new window.
    EXPECT_FALSE(WaitForExit(1500ms).has_value()) << "a stray message ended the launcher";
    Display.Pump();
    EXPECT_EQ(Display.MappedWindows().size(), shown) << "a stray message opened a window";

    EXPECT_EQ(Post({"1225"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(RunModes, StrayMessagesTest,
                         ::testing::Values(StrayCase{"SetupFinished", "/setupsucc"},
                                           StrayCase{"UninstallFinished", "/uninstallsucc"},
                                           StrayCase{"Normal", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
