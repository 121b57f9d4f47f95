// The real prompt: a message box owned by the login window, shown on the UI
// thread for the download worker that waits for it, and closed by a key
// press of a player.
#include "UpdateFlowFixture.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace updatetest;

namespace {

// In a process group of its own with a time limit, so neither it nor what
// it starts can outlive the test.
pid_t StartPlayer(const std::string& command) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string limited = "exec timeout 60 sh -c '" + command + "'";
    const char* argv[] = {"sh", "-c", limited.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sh", &files, &attributes, const_cast<char* const*>(argv), environ) !=
        0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

class UpdatePromptTest : public CUpdateFlowTest {
protected:
    void TearDown() override {
        if (Player > 0) {
            kill(-Player, SIGKILL);
            waitpid(Player, nullptr, 0);
        }
        CUpdateFlowTest::TearDown();
    }
    pid_t Player = -1;
};

TEST_F(UpdatePromptTest, TheUpdateGoesOnOnceThePlayerHasClosedTheBox) {
    CurrentUpdateSettings().ShowPrompt = nullptr;
    Offer("1.0.0.1");
    StartLoginStage();
    std::atomic<bool> boxGoneAtInstallerRequest{false};
    Site->OnRequest("/kelvo_vhld.exe", [&] {
        boxGoneAtInstallerRequest =
            std::system("xdotool search --onlyvisible --name '升级提醒' >/dev/null 2>&1") != 0;
    });
    // Typed for real once the box is up and has the keyboard; Return takes
    // its one button. The search is tried again and again: it gives up for
    // good when a window vanishes while it looks.
    Player = StartPlayer("until [ \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = "
                         "升级提醒 ]; do xdotool search --onlyvisible --name 升级提醒 "
                         "windowactivate 2>/dev/null; sleep 0.2; done; xdotool key Return");

    StartVersionCheck();
    EXPECT_EQ(RunLoopUntil([] { return false; }), 0);

    int status = -1;
    ASSERT_EQ(waitpid(Player, &status, 0), Player);
    Player = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box never came up";
    EXPECT_TRUE(boxGoneAtInstallerRequest) << "the installer came before the box was closed";
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 1);
    EXPECT_FALSE(WaitForInstallerRecord().empty());
    EXPECT_EQ(LastUpgradeRecord(), L"1.0.0.1");
}

} // namespace
