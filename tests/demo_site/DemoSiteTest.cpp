/*
 * Runs the demo site program as a child process and checks it over HTTP on the loopback ports
 * 47801 to 47804: page contents and status codes, the request lines it prints, the login-page
 * failure switch driven by an endpoint and by SIGUSR1/SIGUSR2, the update offer in app.ini, the
 * installer script it serves, and its exit codes. DemoSiteProcess spawns the program with stdout
 * and stderr sent to files, and the tests poll those files for whole lines because the child
 * writes them while the test runs. Each test waits for the "ready" line before fetching, and the
 * child is killed and its folder removed when the object goes out of scope.
 */
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reads the whole file as bytes, so each poll below sees whatever the child has written so far.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The site as a separate program, its output collected in files.
class DemoSiteProcess {
public:
    explicit DemoSiteProcess(const std::vector<std::string>& args = {}) {
        // The folder is named after this test process's id, so test programs running side by side
        // keep their output apart.
        Folder = fs::temp_directory_path() / ("kelvo-demo-site-test." + std::to_string(getpid()));
        fs::create_directories(Folder);
        // argv[0] is the program itself; the caller's arguments follow it unchanged.
        std::vector<std::string> argv{KELVO_DEMO_SITE_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& arg : argv) {
            // The pointers point into the strings of argv, which lives until after posix_spawn has
            // copied them.
            raw.push_back(arg.data());
        }
        // posix_spawn needs the argument array to end in a null pointer.
        raw.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Standard input comes from /dev/null, so the child never waits on the terminal.
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        // Truncated at each spawn, so the polls only see this run's output.
        posix_spawn_file_actions_addopen(&files, 1, (Folder / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (Folder / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // On failure Pid stays -1: Finish then returns -1 at once, the destructor kills nothing,
        // and WaitReady runs out its time.
        if (posix_spawn(&Pid, raw[0], &files, nullptr, raw.data(), environ) != 0) {
            Pid = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    // SIGKILL and then waitpid, so the child is reaped and does not outlive the test.
    ~DemoSiteProcess() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        fs::remove_all(Folder);
    }

    std::string Out() const { return ReadFile(Folder / "out"); }
    std::string Err() const { return ReadFile(Folder / "err"); }

    // Polls the output for a whole line until the deadline.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds limit = 10s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // A newline is put in front so that the first line matches too, and one is required
            // after it so that a half-written line does not: output "ready\n" becomes "\nready\n",
            // which contains "\nready\n".
            if (("\n" + Out()).find("\n" + line + "\n") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Every test waits for this line before it sends a request.
    bool WaitReady() const { return WaitForLine("ready"); }
    // How often a whole line has been printed so far: a switch's line may
    // stand in the output already from an earlier switch.
    int CountLines(const std::string& line) const {
        // Same framing as WaitForLine: only lines ended by a newline count.
        const std::string out = "\n" + Out();
        int count = 0;
        // Each search starts one past the last match, so neighbouring equal lines share their
        // newline and both count: "\nA\nA\n" matches at 0 and at 2, giving 2.
        for (size_t at = out.find("\n" + line + "\n"); at != std::string::npos;
             at = out.find("\n" + line + "\n", at + 1)) {
            ++count;
        }
        return count;
    }
    // Waits until the count rises above one taken before the action, since the same line may
    // already be in the output.
    bool WaitForMoreLines(const std::string& line, int before,
                          std::chrono::milliseconds limit = 10s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (CountLines(line) > before) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The exit code, or -1 when it did not end in time.
    int Finish(std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // WNOHANG lets the loop keep checking the deadline instead of blocking in waitpid.
        while (Pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                // A child ended by a signal reports 128 plus its number, e.g. SIGKILL (9) gives
                // 137; Pid is cleared so the destructor does not signal it again.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // Sends to the running child; used for SIGTERM, SIGUSR1 and SIGUSR2.
    void Signal(int signal) const { kill(Pid, signal); }

private:
    pid_t Pid = -1;
    fs::path Folder;
};

struct Fetched {
    int Status = 0;
    std::string Body;
};

// Five-second connect and read limits; a request that gets no response gives Status 0 and an empty
// body, so the status checks fail instead of throwing.
Fetched Get(int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto result = client.Get(target.c_str());
    return result ? Fetched{result->status, result->body} : Fetched{};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(DemoSiteTest, ServesEveryPageOfTheFourSitesAndLogsEachRequest) {
    DemoSiteProcess site;
    ASSERT_TRUE(site.WaitReady()) << site.Err();
    struct Case {
        int Port;
        std::string Target;
        int Status;
        std::vector<std::string> Parts;
    };
    // Each case names a port, a target, the expected status and text parts the body must contain.
    const Case cases[] = {
        // The query is shown as received, order kept, and never as markup.
        {47801,
         "/client?refer=a%20b&uid=<x>&version=1000",
         200,
         {"refer=a%20b&amp;uid=&lt;x&gt;&amp;version=1000", "id=\"login-form\"", "action=\"/game\"",
          "name=\"entergame\" value=\"1\"", "name=\"wd_server\"", "id=\"popup-link\"",
          "window.open(", "id=\"blank-link\"", "target=\"_blank\"",
          "id=\"exe-link\" href=\"http://127.0.0.1:47802/kelvo_vhld.exe\""}},
        {47801,
         "/game?entergame=1&wd_server=s12&account=%3Cb%3E",
         200,
         {"<title>kelvoVarnhold · 十二区 · 霜原</title>", "&lt;b&gt;", "<canvas id=\"game-canvas\"",
          "id=\"return-login\" href=\"/?wd_returnlogin=1\""}},
        {47801, "/", 200, {"立即登录"}},
        {47802, "/app.ini", 200, {"[version]\r\ncurrentversion=1000\r\n"}},
        {47802, "/kelvo_vhld.exe", 200, {"#!/bin/sh\n"}},
        {47802, "/service.html", 200, {"客服中心"}},
        {47803, "/?game=vhld", 200, {"充值中心"}},
        {47804, "/", 200, {"玩家论坛"}},
        {47804, "/no-such-page", 404, {"页面不存在"}},
    };
    // The trace names port and target, so a failing part can be traced to its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Port) + c.Target);
        const Fetched page = Get(c.Port, c.Target);
        EXPECT_EQ(page.Status, c.Status);
        for (const std::string& part : c.Parts) {
            EXPECT_TRUE(Contains(page.Body, part)) << part;
        }
    }
    // Without --offer-update the version file has no upgraderange line.
    EXPECT_FALSE(Contains(Get(47802, "/app.ini").Body, "upgraderange"));
    // The form sends the marker first and the server right after it.
    const std::string login = Get(47801, "/client").Body;
    EXPECT_LT(login.find("name=\"entergame\""), login.find("name=\"wd_server\""));
    EXPECT_LT(login.find("name=\"wd_server\""), login.find("name=\"account\""));

    // Request lines read "<site> <method> <target> <status>", the target with its query exactly as
    // sent.
    EXPECT_TRUE(site.WaitForLine("game GET /client?refer=a%20b&uid=<x>&version=1000 200"));
    EXPECT_TRUE(site.WaitForLine("forum GET /no-such-page 404"));
    // SIGTERM ends the site with exit code 0.
    site.Signal(SIGTERM);
    EXPECT_EQ(site.Finish(), 0);
}

TEST(DemoSiteTest, LoginPageFailsAndComesBackByEndpointAndBySignal) {
    DemoSiteProcess site({"--client-fail"});
    ASSERT_TRUE(site.WaitReady()) << site.Err();
    // --client-fail makes the login page answer 503 from the start.
    EXPECT_EQ(Get(47801, "/client?x=1").Status, 503);
    EXPECT_EQ(Get(47801, "/game?entergame=1").Status, 200) << "only the login page fails";

    // on=0 and on=1 switch the failure, any other value is refused with 400, and no value reports
    // the current state.
    EXPECT_EQ(Get(47801, "/__demo/client-fail?on=0").Body, "client-fail off\n");
    EXPECT_EQ(Get(47801, "/client?x=1").Status, 200);
    EXPECT_EQ(Get(47801, "/__demo/client-fail?on=1").Body, "client-fail on\n");
    EXPECT_EQ(Get(47801, "/client").Status, 503);
    EXPECT_EQ(Get(47801, "/__demo/client-fail?on=yes").Status, 400);
    EXPECT_EQ(Get(47801, "/__demo/client-fail").Body, "client-fail on\n");

    // The endpoint's switches above printed the same lines already.
    const std::string back = "switch: the login page /client is back";
    const std::string fails = "switch: the login page /client now fails (503)";
    // Counted before the signal, so only a line printed after it satisfies the wait.
    const int backBefore = site.CountLines(back);
    // SIGUSR2 brings the login page back and SIGUSR1 makes it fail again.
    site.Signal(SIGUSR2);
    ASSERT_TRUE(site.WaitForMoreLines(back, backBefore));
    EXPECT_EQ(Get(47801, "/client").Status, 200);
    const int failsBefore = site.CountLines(fails);
    site.Signal(SIGUSR1);
    ASSERT_TRUE(site.WaitForMoreLines(fails, failsBefore));
    EXPECT_EQ(Get(47801, "/client").Status, 503);
}

TEST(DemoSiteTest, OffersAnUpdateWhenAsked) {
    // The offered version and range appear in app.ini in place of the default version.
    DemoSiteProcess site({"--offer-update", "1.0.0.1", "--upgrade-range", "900-1100"});
    ASSERT_TRUE(site.WaitReady()) << site.Err();
    EXPECT_EQ(Get(47802, "/app.ini").Body,
              "[version]\r\ncurrentversion=1.0.0.1\r\nupgraderange=900-1100\r\n");
}

TEST(DemoSiteTest, InstallerOnlyRecordsItsArgumentsInTheDataFolder) {
    DemoSiteProcess site;
    ASSERT_TRUE(site.WaitReady()) << site.Err();
    // A separate data folder stands for the game's data folder, with the installer in its Upgrade
    // subfolder.
    const fs::path data =
        fs::temp_directory_path() / ("kelvo-demo-data." + std::to_string(getpid()));
    fs::create_directories(data / "Upgrade");
    const fs::path installer = data / "Upgrade" / "PexoDexilUpgrade.exe";
    // The body served as the installer starts with "#!/bin/sh\n", so it can be run as a script.
    std::ofstream(installer, std::ios::binary) << Get(47802, "/kelvo_vhld.exe").Body;
    // owner_all gives the owner read, write and execute, which std::system needs to run it.
    fs::permissions(installer, fs::perms::owner_all);
    // The path is quoted and stderr is discarded; the two switches are passed as separate
    // arguments.
    const std::string command = "'" + installer.string() + "' /S /PXUPGRADE 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string log = ReadFile(data / "demo-installer.log");
    EXPECT_TRUE(Contains(log, " args: [/S] [/PXUPGRADE]\n")) << log;
    // Exactly two entries: the Upgrade folder and demo-installer.log.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 2)
        << "nothing but its log beside the upgrade folder";
    fs::remove_all(data);
}

TEST(DemoSiteTest, TakenPortOrWrongCommandLineEndsWithItsOwnCode) {
    {
        // Someone else on the pay site's port: named, and nothing is served.
        const int holder = socket(AF_INET, SOCK_STREAM, 0);
        // SO_REUSEADDR lets the bind succeed even if an earlier test's socket on this port is
        // still lingering.
        int yes = 1;
        setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(47803);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(holder, 1), 0);
        DemoSiteProcess site;
        // A port already held ends the site with exit code 3, before it prints "ready".
        EXPECT_EQ(site.Finish(), 3);
        EXPECT_TRUE(Contains(site.Err(), "127.0.0.1:47803 (pay site)")) << site.Err();
        EXPECT_FALSE(Contains(site.Out(), "ready"));
        close(holder);
    }
    {
        // A second site started while the first is running finds its ports taken and also ends
        // with 3.
        DemoSiteProcess first;
        ASSERT_TRUE(first.WaitReady()) << first.Err();
        DemoSiteProcess second;
        EXPECT_EQ(second.Finish(), 3);
        EXPECT_TRUE(Contains(second.Err(), "port is taken")) << second.Err();
    }
    // An unknown flag, a flag missing its value, and an upgrade range given without an offered
    // update each end with exit code 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--offer-update"}, {"--upgrade-range", "1-2"}}) {
        DemoSiteProcess site(args);
        EXPECT_EQ(site.Finish(), 2) << args[0];
    }
}

} // namespace
