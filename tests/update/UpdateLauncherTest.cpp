// The update road of the real launcher, end to end: the loopback launcher
// against loopback sites on a private display. The player closes the box
// with a key press; the launcher hides, fetches and starts the installer,
// records the version and ends.
#include "tests/launcher_run/LoopbackLauncher.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UpdateLauncherTest : public CLoopbackLauncherTest {
protected:
    fs::path UpgradeFolder() const {
        return Root / "data" / "kelvo游戏" / "kelvo_vhld" / "Upgrade";
    }
};

TEST_F(UpdateLauncherTest, StartsTheOfferedInstallerAndEnds) {
    // Not as root the launcher asks the desktop for a password, which
    // nobody could answer here; the unelevated road is covered in-process.
    if (geteuid() != 0) {
        GTEST_SKIP() << "the installer starts without a prompt only for root";
    }
    const fs::path record = Root / "installer.record";
    Sites.SetPage(ESite::Game, "/client", "<html><body>login</body></html>");
    Sites.SetPage(ESite::Main, "/app.ini", "[version]\ncurrentversion=1.0.0.1\n");
    Sites.SetPage(ESite::Main, "/kelvo_vhld.exe",
                  "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + ".tmp'\nmv '" +
                      record.string() + ".tmp' '" + record.string() + "'\n");
    StartLoopbackLauncher();
    ASSERT_TRUE(WaitForLoginScreen());

    ASSERT_TRUE(Display.WaitUntil(
        [&] {
            return XdoTool({"search", "--onlyvisible", "--name", "升级提醒"}) == 0;
        },
        30s))
        << "no update box";
    EXPECT_TRUE(Sites.TargetsOf(ESite::Main, "/kelvo_vhld.exe").empty())
        << "the installer came before the player agreed";
    ASSERT_EQ(
        XdoTool({"search", "--onlyvisible", "--name", "升级提醒", "windowactivate", "--sync"}), 0);
    Keys({"Return"});

    EXPECT_EQ(WaitForExit(30s), std::optional<int>(0));
    EXPECT_EQ(Sites.TargetsOf(ESite::Main, "/kelvo_vhld.exe").size(), 1u);
    ASSERT_TRUE(Display.WaitUntil([&] { return fs::exists(record); }, 10s))
        << "the installer did not run";
    const fs::path installer = UpgradeFolder() / "PexoDexilUpgrade.exe";
    const std::string args = ReadText(record);
    EXPECT_NE(args.find("PexoDexilUpgrade.exe\n/S\n/PXUPGRADE\n"), std::string::npos) << args;
    EXPECT_TRUE((fs::status(installer).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_NE(
        ReadText(UpgradeFolder() / "LastUpgrade.ini").find("[version]\nlastUpgradeVer=1.0.0.1"),
        std::string::npos);
}

} // namespace
