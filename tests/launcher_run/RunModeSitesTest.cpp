// Which run mode the whole command line selects, seen from outside: the
// normal mode asks for the login page and shows the login screen once it
// has answered; the service modes never ask for it and show nothing.
#include "tests/launcher_run/LoopbackLauncher.h"

#include <filesystem>

using namespace std::chrono_literals;

namespace {

constexpr char SEEDED_SETTINGS[] = "[Common]\nRunCount=5\n";
constexpr int SEEDED_RUN_COUNT = 5;

enum class EMode { Setup, Uninstall, Normal };

struct RunModeCase {
    const char* Name;
    std::vector<std::string> Args;
    // Started through a link in a folder of this name, when not empty.
    const char* ProgramFolder;
    EMode Mode;
};

class RunModeTableTest : public CLoopbackLauncherTest,
                         public ::testing::WithParamInterface<RunModeCase> {};

} // namespace

TEST_P(RunModeTableTest, ChoosesTheModeFromTheWholeCommandLine) {
    const RunModeCase& c = GetParam();
    WriteSettings(SEEDED_SETTINGS);
    Sites.SetPage(ESite::Game, "/client", "<html><body>login</body></html>");
    std::string program = KELVO_LOOPBACK_LAUNCHER_PATH;
    if (*c.ProgramFolder) {
        const auto folder = Root / c.ProgramFolder;
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(KELVO_LOOPBACK_LAUNCHER_PATH, folder / "kelvoVarnhold");
        program = (folder / "kelvoVarnhold").string();
    }
    StartLauncher(c.Args, program);
    ASSERT_TRUE(WaitUntilListening());

    if (c.Mode == EMode::Normal) {
        EXPECT_TRUE(Sites.WaitForTargets(ESite::Game, "/client", 1, 30s));
        EXPECT_TRUE(WaitForLoginScreen()) << "normal mode shows the login screen";
    } else {
        EXPECT_FALSE(WaitForExit(1s).has_value());
        EXPECT_FALSE(AnythingShown());
        EXPECT_TRUE(Sites.Requests().empty()) << "a service mode never loads a page";
    }
    EXPECT_EQ(Post({"1225"}), 0);
    EXPECT_EQ(WaitForExit(30s), 0);
    EXPECT_FALSE(Display.IsShowingDesktop()) << "only the show-desktop mode toggles the desktop";
    EXPECT_EQ(ReadRunCount(), c.Mode == EMode::Setup ? SEEDED_RUN_COUNT : SEEDED_RUN_COUNT + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, RunModeTableTest,
    ::testing::Values(
        RunModeCase{"FirstMatchingSwitchWins", {"/setupsucc", "/ShowDeskTop"}, "", EMode::Setup},
        RunModeCase{"OtherLetterCaseIsNoSwitch", {"/SETUPSUCC"}, "", EMode::Normal},
        RunModeCase{"LongerArgument", {"/setupsuccess"}, "", EMode::Setup},
        RunModeCase{"SwitchInsideArgument", {"x/setupsucc"}, "", EMode::Setup},
        RunModeCase{"SwitchInProgramPath", {}, "uninstallsucc", EMode::Uninstall},
        RunModeCase{"AutoRunIsNormal", {"/autorun"}, "", EMode::Normal}),
    [](const auto& info) { return std::string(info.param.Name); });
