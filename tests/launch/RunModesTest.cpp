// The switches are looked for in the real command line of the process, so
// each case starts the probe program with the arguments under test.
#include "TestHome.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProbeResult {
    std::string Modes; // "setup=.. uninstall=.. desktop=.. runcount=.."
    std::string Url;
    std::string CommandLine;
    std::string Executable;
};

// Runs the probe with argv[0] = programName and the given arguments;
// beforeStart runs in the child just before the probe replaces it.
ProbeResult RunProbe(const std::string& programName, const std::vector<std::string>& args,
                     const std::function<void()>& beforeStart = {}) {
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    // Opened before the child may give up its rights: a probe started as
    // another user could not reach the file by its path when a folder above
    // the checkout is closed to others.
    const int probe = open(KELVO_LAUNCH_PROBE, O_RDONLY | O_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(programName.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (beforeStart) {
            beforeStart();
        }
        fexecve(probe, argv.data(), environ);
        _exit(127);
    }
    close(probe);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    ProbeResult result;
    for (std::string* field :
         {&result.Modes, &result.Url, &result.CommandLine, &result.Executable}) {
        const size_t newline = text.find('\n');
        *field = text.substr(0, newline);
        text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
    }
    return result;
}

std::string ModesOnly(const std::string& modes) {
    return modes.substr(0, modes.find(" runcount"));
}

using RunModesTest = SettingsFileTest;

TEST_F(RunModesTest, SwitchesAreCaseSensitiveSubstringsOfTheWholeCommandLine) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        const char* modes;
    };
    const std::string plain = KELVO_LAUNCH_PROBE;
    const std::vector<Case> cases = {
        {plain, {}, "setup=0 uninstall=0 desktop=0"},
        {plain, {"/autorun"}, "setup=0 uninstall=0 desktop=0"},
        {plain, {"/setupsucc"}, "setup=1 uninstall=0 desktop=0"},
        {plain, {"/uninstallsucc"}, "setup=0 uninstall=1 desktop=0"},
        {plain, {"/ShowDeskTop"}, "setup=0 uninstall=0 desktop=1"},
        {plain, {"/setupsucc", "/ShowDeskTop"}, "setup=1 uninstall=0 desktop=1"},
        {plain, {"/SETUPSUCC", "/showdesktop"}, "setup=0 uninstall=0 desktop=0"},
        {plain, {"/setupsuccess"}, "setup=1 uninstall=0 desktop=0"},
        {plain, {"x/setupsucc"}, "setup=1 uninstall=0 desktop=0"},
        // Arguments are joined by single spaces, so a switch split across two
        // of them is not found.
        {plain, {"/setup", "succ"}, "setup=0 uninstall=0 desktop=0"},
        {"/opt/games/ShowDeskTop/launcher", {}, "setup=0 uninstall=0 desktop=1"},
    };
    for (const Case& c : cases) {
        std::string label = c.program;
        for (const std::string& arg : c.args) {
            label += " " + arg;
        }
        EXPECT_EQ(ModesOnly(RunProbe(c.program, c.args).Modes), c.modes) << label;
    }
}

TEST_F(RunModesTest, CommandLineJoinsProgramAndArgumentsWithSingleSpaces) {
    const ProbeResult result = RunProbe("/opt/游戏/launcher", {"a b", "", "/autorun"});
    EXPECT_EQ(result.CommandLine, "/opt/游戏/launcher a b  /autorun");
    // The executable is the file really running, whatever the caller named it.
    EXPECT_EQ(result.Executable, std::filesystem::canonical(KELVO_LAUNCH_PROBE).string());
}

TEST_F(RunModesTest, InstallerStartsAreNotCountedButStillRecordInstallTime) {
    for (const char* sw : {"/setupsucc", "/ShowDeskTop"}) {
        std::filesystem::remove(SettingsPath());
        const ProbeResult result = RunProbe(KELVO_LAUNCH_PROBE, {sw});
        EXPECT_NE(result.Modes.find("runcount=0"), std::string::npos) << sw;
        EXPECT_NE(result.Url.find("&runcount=0&"), std::string::npos) << sw << " " << result.Url;
        EXPECT_EQ(result.Url.find("regtimes"), std::string::npos) << sw;
        EXPECT_EQ(Settings().ReadString(L"Common", L"RunCount", L"absent"), L"absent") << sw;
        EXPECT_NE(Settings().ReadString(L"Install", L"InstallTime", L""), L"") << sw;
    }

    Settings().WriteString(L"Common", L"RunCount", L"5");
    RunProbe(KELVO_LAUNCH_PROBE, {"/setupsucc"});
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 5);

    // The uninstaller's start is an ordinary one as far as counting goes.
    const ProbeResult uninstall = RunProbe(KELVO_LAUNCH_PROBE, {"/uninstallsucc"});
    EXPECT_NE(uninstall.Url.find("&runcount=6&"), std::string::npos) << uninstall.Url;
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 6);
}

// Launchers started together, as a double click on a slow desktop does,
// each count their own start.
TEST_F(RunModesTest, PairsOfStartsAtTheSameMomentEachCountOnce) {
    constexpr int PAIRS = 20;
    Settings().WriteString(L"Common", L"RunCount", L"7");
    const int probe = open(KELVO_LAUNCH_PROBE, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    for (int pair = 0; pair < PAIRS; ++pair) {
        // Both wait at the gate until it opens, then start at once.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                close(gate[1]);
                char c;
                (void)read(gate[0], &c, 1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                char* argv[] = {const_cast<char*>(KELVO_LAUNCH_PROBE), nullptr};
                fexecve(probe, argv, environ);
                _exit(127);
            }
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
        }
    }
    close(probe);
    EXPECT_EQ(Settings().ReadInt(L"Common", L"RunCount", 0), 7 + 2 * PAIRS);
}

// Without any way to find the user's folders the launcher must still start,
// with the default settings, and must not write anywhere else instead.
TEST_F(RunModesTest, WithoutAnyUserFolderStartsOnDefaultsAndWritesNothing) {
    constexpr uid_t STRANGER = 54321; // an account without an entry
    if (geteuid() != 0 || getpwuid(STRANGER) != nullptr) {
        GTEST_SKIP() << "needs root and a user id without an account entry";
    }
    const std::string workFolder = TestHomeFolder() + "/stranger";
    std::filesystem::create_directory(workFolder);
    // Writable for the stranger, so anything it tried to write would land here.
    std::filesystem::permissions(workFolder, std::filesystem::perms::all);

    const ProbeResult result = RunProbe(KELVO_LAUNCH_PROBE, {}, [&] {
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        // The leak checker's list of known library leaks sits in the checkout,
        // which the stranger may not be able to read; leaks are checked in
        // the other starts of the probe.
        if (getenv("LSAN_OPTIONS") != nullptr) {
            unsetenv("LSAN_OPTIONS");
            setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        }
        if (chdir(workFolder.c_str()) != 0 || setgid(STRANGER) != 0 || setuid(STRANGER) != 0) {
            _exit(126);
        }
    });
    EXPECT_EQ(result.Modes, "setup=0 uninstall=0 desktop=0 runcount=1");
    EXPECT_NE(result.Url.find("?refer=pexorincom&uid=kelvo_vhld&version=1000&installtime="),
              std::string::npos)
        << result.Url;
    EXPECT_TRUE(std::filesystem::is_empty(workFolder));
    EXPECT_FALSE(std::filesystem::exists("/Upgrade"));
    EXPECT_FALSE(std::filesystem::exists("/Dexil.ini"));
}

} // namespace
