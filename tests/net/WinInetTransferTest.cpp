// The Windows build's WinINet transport, run under Wine, held to the same
// server table as the Linux transport. The servers run here, natively; the
// Windows program that makes one download (net_transfer_child.exe) fetches
// from them over the loopback interface and prints every notification.
#include "DownloadTestSupport.h"
#include "FullListener.h"
#include "ServerCases.h"
#include "TestHttpServer.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace servercases;

// Holds what RunChild read from the child's output.
struct ChildRun {
    bool Finished = false;
    // INT32_MIN and -1 mark a finish line or timing line that never came.
    int32_t Result = INT32_MIN;
    std::string FinishedPath;
    std::vector<intptr_t> Progress;
    long long TookMs = -1;
    std::string Output;
};

const char* ChildProgram() {
    const char* path = std::getenv("KELVO_WIN_TRANSFER_CHILD");
    // An empty value counts as unset, which makes the tests skip.
    return path != nullptr && *path != '\0' ? path : nullptr;
}

// Wine shows the Linux root as drive Z:.
std::string WindowsPath(const std::string& path) {
    return "Z:" + path;
}

// Runs the Windows program through the Wine launcher, passing url and the destination as a Z:
// path, or an empty argument when no destination is wanted. It parses the printed lines once the
// child ends.
ChildRun RunChild(const std::wstring& url, const std::string& destination,
                  const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {KELVO_WINE_RUN, ChildProgram(), Narrow(url),
                                          destination.empty() ? "" : WindowsPath(destination)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // argv points into the strings of arguments, so those strings must not change before execv.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    ChildRun run;
    if (::pipe(pipeFds) != 0) {
        return run;
    }
    // The child's stdout goes to the pipe, and exit code 127 means execv failed.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // Reads until every write end is closed, that is, until the child and anything it started have
    // finished.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.Output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);

    std::istringstream lines(run.Output);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines from the Windows build may end in CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "took") {
            words >> run.TookMs;
        } else if (word == "event") {
            int code = 0;
            int result = 0;
            words >> code >> result;
            std::string value;
            // The rest of the line: a percentage for progress, or the destination path for the
            // finish.
            std::getline(words >> std::ws, value);
            if (code == DL_PROGRESS) {
                run.Progress.push_back(std::atoll(value.c_str()));
            } else if (code == DL_FINISHED) {
                run.Finished = true;
                run.Result = result;
                run.FinishedPath = value;
            }
        }
    }
    return run;
}

class WinInetTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        if (ChildProgram() == nullptr) {
            GTEST_SKIP() << "KELVO_WIN_TRANSFER_CHILD names no Windows build to run";
        }
    }
};

// Like WinInetTransfer, it skips every test when no Windows program is named.
class WinInetServerBehaviour : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        if (ChildProgram() == nullptr) {
            GTEST_SKIP() << "KELVO_WIN_TRANSFER_CHILD names no Windows build to run";
        }
    }
};

TEST_P(WinInetServerBehaviour, GivesItsCodeAndLeavesNoFailedFile) {
    const ServerCase& c = GetParam();
    std::unique_ptr<CTestHttpServer> server;
    // The handler reads server through the capture. No request arrives before RunChild, by which
    // time server is set.
    server = std::make_unique<CTestHttpServer>([&](int fd, const CTestHttpServer::Request& r) {
        // Takes the path from the request line: for "GET /file.bin HTTP/1.1", from is 4 and the
        // path is "/file.bin".
        const std::string line = r.Head.substr(0, r.Head.find("\r\n"));
        const size_t from = line.find(' ') + 1;
        c.Respond(fd, line.substr(from, line.find(' ', from) - from), *server);
    });
    const int32_t expected = c.Expected;
    const std::optional<std::string> stored = c.Stored;

    CScratchFolder folder;
    const std::string destination = folder.Path + "/out.bin";
    const ChildRun run = RunChild(server->Url("/file.bin"), c.Store ? destination : std::string());
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.Result, expected);
    EXPECT_LT(run.TookMs, 5000);

    if (stored) {
        EXPECT_EQ(ReadFile(destination), *stored);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bin"});
    } else {
        EXPECT_TRUE(folder.Names().empty());
    }
    EXPECT_EQ(server->Requests().size(), c.Requests);
    // Progress stays within 0 to 100 and never goes back.
    for (size_t i = 0; i < run.Progress.size(); ++i) {
        EXPECT_GE(run.Progress[i], 0);
        EXPECT_LE(run.Progress[i], 100);
        if (i > 0) {
            EXPECT_GE(run.Progress[i], run.Progress[i - 1]);
        }
    }
    if (expected == DL_OK && stored && !stored->empty()) {
        // There is one progress notification per 10240 bytes, rounded up: 25000 bytes give (25000
        // + 10239) / 10240 = 3, 50000 give 5, and "fine" gives 1. The last one must be 100.
        EXPECT_EQ(run.Progress.size(), (stored->size() + 10239) / 10240);
        ASSERT_FALSE(run.Progress.empty());
        EXPECT_EQ(run.Progress.back(), 100);
    }
    // Frees the handler of StalledBodyWithoutDestination.
    server->Release();
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Table, WinInetServerBehaviour, ::testing::ValuesIn(SERVER_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WinInetTransfer, SilenceAndUnansweredConnectsEndInErrorsThatRetry) {
    // Reads the request and never answers.
    CTestHttpServer silent([&](int, const CTestHttpServer::Request&) { silent.WaitForRelease(); });
    CTestHttpServer stalling([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                         LARGE_BODY.substr(0, 15000));
        stalling.WaitForRelease();
    });
    // Connects to this port are neither accepted nor refused.
    CFullListener full;
    const std::string unanswered = "http://127.0.0.1:" + std::to_string(full.Port) + "/x";
    // Refused at once, since nothing listens on this port.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(CTestHttpServer::ClosedPort()) + "/x";
    const struct {
        const char* Name;
        std::wstring Url;
        CTestHttpServer* Server;
        int32_t Expected;
        long long AtLeastMs;
    } cases[] = {
        {"no answer at all", silent.Url("/x"), &silent, DL_ERR_READ, 1500},
        {"silent in the body", stalling.Url("/x"), &stalling, DL_ERR_READ, 1500},
        {"connection never accepted", std::wstring(unanswered.begin(), unanswered.end()), nullptr,
         DL_ERR_CONNECT, 1500},
        {"connection refused", std::wstring(refused.begin(), refused.end()), nullptr,
         DL_ERR_CONNECT, 900},
    };
    // With one retry there are two attempts. Silence gives 2 × 400 ms idle + 1000 ms pause = 1800
    // ms; never accepted gives 2 × 300 + 1000 = 1600; refused gives about 1000, since each connect
    // fails at once. Hence the bounds of 1500 and 900.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CScratchFolder folder;
        const ChildRun run =
            RunChild(c.Url, folder.Path + "/out.bin",
                     {"--retries", "1", "--connect-ms", "300", "--idle-ms", "400"});
        ASSERT_TRUE(run.Finished) << run.Output;
        EXPECT_EQ(run.Result, c.Expected);
        // Two attempts with the one-second pause between them.
        EXPECT_GE(run.TookMs, c.AtLeastMs);
        EXPECT_LT(run.TookMs, 4000);
        if (c.Server != nullptr) {
            // Each server saw both attempts.
            EXPECT_EQ(c.Server->Requests().size(), 2u);
        }
        // A failed download leaves no file behind.
        EXPECT_TRUE(folder.Names().empty());
    }
    silent.Release();
    stalling.Release();
}

TEST_F(WinInetTransfer, AStopEndsABlockedConnectOrReadPromptlyAndLeavesNothing) {
    CTestHttpServer stalling([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                         LARGE_BODY.substr(0, 15000));
        stalling.WaitForRelease();
    });
    CFullListener full;
    const std::string unanswered = "http://127.0.0.1:" + std::to_string(full.Port) + "/x";
    for (const std::wstring& url :
         {stalling.Url("/x"), std::wstring(unanswered.begin(), unanswered.end())}) {
        SCOPED_TRACE(Narrow(url));
        CScratchFolder folder;
        // The default limits (30 s to connect, 60 s of silence) are far away.
        const ChildRun run = RunChild(url, folder.Path + "/out.bin", {"--stop-after-ms", "500"});
        // A stopped download sends no finish notification.
        EXPECT_FALSE(run.Finished) << run.Output;
        // The stop at 500 ms, with some slack for timers, must end the run well before 2.5 s.
        EXPECT_GE(run.TookMs, 400);
        EXPECT_LT(run.TookMs, 2500);
        EXPECT_TRUE(folder.Names().empty());
    }
    stalling.Release();
}

TEST_F(WinInetTransfer, PostSendsTheAgentTheFormHeaderAndTheBodyUnchanged) {
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "ok"));
    });
    CScratchFolder folder;
    const ChildRun run =
        RunChild(server.Url("/form"), folder.Path + "/out.bin", {"--post", "a=1&b=2"});
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.Result, DL_OK);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0].Head;
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /form HTTP/1.1");
    EXPECT_NE(head.find("\r\nUser-Agent: HTTPDownloader\r\n"), std::string::npos) << head;
    // The header must match exactly, trailing semicolon included.
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded; charset=UTF-8;\r\n"),
              std::string::npos)
        << head;
    EXPECT_EQ(requests[0].Body, "a=1&b=2");
}

TEST_F(WinInetTransfer, NothingIsAnsweredFromOrKeptInTheCache) {
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        // The response is cacheable in every way: a one-day max-age, a Last-Modified and an ETag.
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                                     "Cache-Control: max-age=86400\r\n"
                                     "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT\r\n"
                                     "ETag: \"same\"\r\n\r\nfresh");
    });
    for (int round = 0; round < 2; ++round) {
        CScratchFolder folder;
        const ChildRun run = RunChild(server.Url("/app.ini"), folder.Path + "/out.bin");
        ASSERT_TRUE(run.Finished) << run.Output;
        EXPECT_EQ(run.Result, DL_OK);
        EXPECT_EQ(ReadFile(folder.Path + "/out.bin"), "fresh");
    }
    // Both went to the server, and unconditionally: nothing was kept to ask about.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        // No If-Modified-Since, If-None-Match or any other If- header may be sent.
        EXPECT_EQ(request.Head.find("If-"), std::string::npos) << request.Head;
    }
}

} // namespace
