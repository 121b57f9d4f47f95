// One HTTP attempt and the attempts around it, against a local server that
// answers exactly as each case needs.
#include "DownloadTestSupport.h"
#include "TestHttpServer.h"
#include "net/DownloadWorker.h"
#include "net/HttpSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void ClearProxies() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
}

// Runs a task the way a worker does, on the calling thread.
int32_t RunTask(const DownloadTask& task, DownloadRecorder& recorder) {
    CDownloadWorker worker(nullptr);
    worker.Holder.StopFlag = 0;
    worker.ProcessTask(DownloadTask::MakeQueuedCopy(task));
    const auto finished = recorder.Of(DL_FINISHED);
    return finished.size() == 1 ? finished[0].Result : INT32_MIN;
}

DownloadTask TaskFor(const std::wstring& url, const std::wstring& filePath,
                     DownloadRecorder& recorder) {
    DownloadTask task;
    task.Url = url;
    task.FilePath = filePath;
    task.Callback = &DownloadRecorder::Callback;
    task.Context = &recorder;
    return task;
}

std::set<std::string> HeaderLines(const std::string& head) {
    std::set<std::string> lines;
    std::istringstream in(head.substr(head.find("\r\n") + 2));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.insert(line);
        }
    }
    return lines;
}

// 8-4-4-4-12 upper-case hex digits, then the suffix.
bool IsGuidThenName(const std::string& name, const std::string& suffix) {
    if (name.size() != 36 + suffix.size() || name.substr(36) != suffix) {
        return false;
    }
    for (size_t i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = name[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string RequestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

const std::string LARGE_BODY = PatternBody(25000);
const std::string SLOW_BODY = PatternBody(50000);

struct ServerCase {
    const char* Name;
    std::function<void(int fd, CTestHttpServer& server)> Respond;
    bool Store;
    int32_t Expected;
    // The destination's content afterwards; nullopt when none may be left.
    std::optional<std::string> Stored;
};

const ServerCase SERVER_CASES[] = {
    {"Ok200",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, LARGE_BODY));
     },
     true, DL_OK, LARGE_BODY},
    {"Status399",
     [](int fd, auto&) { CTestHttpServer::SendAll(fd, CTestHttpServer::Response(399, "fine")); },
     true, DL_OK, "fine"},
    {"RedirectNotFollowed",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n"
                                      "Content-Length: 5\r\n\r\nmoved");
     },
     true, DL_OK, "moved"},
    {"Status400",
     [](int fd, auto&) { CTestHttpServer::SendAll(fd, CTestHttpServer::Response(400, "bad")); },
     true, DL_ERR_STATUS, std::nullopt},
    {"Status500",
     [](int fd, auto&) { CTestHttpServer::SendAll(fd, CTestHttpServer::Response(500, "oops")); },
     true, DL_ERR_STATUS, std::nullopt},
    {"NoLengthWithDestination",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "body", false));
     },
     true, DL_ERR_STATUS, std::nullopt},
    {"NoLengthWithoutDestination",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "body", false));
     },
     false, DL_OK, std::nullopt},
    {"StalledBodyWithoutDestination",
     [](int fd, CTestHttpServer& server) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
         server.WaitForRelease();
     },
     false, DL_OK, std::nullopt},
    {"EmptyBody",
     [](int fd, auto&) { CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "")); }, true,
     DL_OK, ""},
    {"BodyCutShort",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 30000\r\n\r\n" +
                                          LARGE_BODY.substr(0, 12000));
     },
     true, DL_ERR_READ, std::nullopt},
    {"BodyLongerThanAnnounced",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" +
                                          std::string(40, 'x'));
     },
     true, DL_ERR_READ, std::nullopt},
    {"SlowBody",
     [](int fd, auto&) {
         CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n");
         for (size_t at = 0; at < SLOW_BODY.size(); at += 10000) {
             std::this_thread::sleep_for(30ms);
             CTestHttpServer::SendAll(fd, SLOW_BODY.substr(at, 10000));
         }
     },
     true, DL_OK, SLOW_BODY},
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.Name;
}

class ServerBehaviour : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override { ClearProxies(); }
};

TEST_P(ServerBehaviour, GivesItsCodeAndLeavesNoFailedFile) {
    const ServerCase& c = GetParam();
    std::unique_ptr<CTestHttpServer> server;
    server = std::make_unique<CTestHttpServer>(
        [&](int fd, const CTestHttpServer::Request&) { c.Respond(fd, *server); });
    CScratchFolder folder;
    DownloadRecorder recorder;
    const std::string destination = folder.Path + "/out.bin";
    DownloadTask task = TaskFor(server->Url("/file.bin"),
                                c.Store ? folder.Wide("out.bin") : std::wstring(), recorder);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTask(task, recorder), c.Expected);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

    if (c.Stored) {
        EXPECT_EQ(ReadFile(destination), *c.Stored);
    } else {
        EXPECT_FALSE(Exists(destination));
    }
    // A redirect is handed back, not followed.
    EXPECT_EQ(server->Requests().size(), 1u);

    const auto progress = recorder.Of(DL_PROGRESS);
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].Value, 0);
        EXPECT_LE(progress[i].Value, 100);
        if (i > 0) {
            EXPECT_GE(progress[i].Value, progress[i - 1].Value);
        }
    }
    if (c.Expected == DL_OK && c.Stored && !c.Stored->empty()) {
        // One notification per 10240-byte block, the last one at 100.
        EXPECT_EQ(progress.size(), (c.Stored->size() + 10239) / 10240);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().Value, 100);
    }
    server->Release();
}

INSTANTIATE_TEST_SUITE_P(Table, ServerBehaviour, ::testing::ValuesIn(SERVER_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DownloadTransfer, UnreachableOrUnsplittableAddressesFail) {
    ClearProxies();
    const std::string closed = "http://127.0.0.1:" + std::to_string(CTestHttpServer::ClosedPort());
    const struct {
        std::wstring Url;
        int32_t Expected;
    } cases[] = {
        {std::wstring(closed.begin(), closed.end()) + L"/x", DL_ERR_CONNECT},
        {L"not an address", DL_ERR_REQUEST},
        {L"http://", DL_ERR_REQUEST},
        {L"ftp://127.0.0.1/file", DL_ERR_REQUEST},
        {L"http://127.0.0.1:99999/file", DL_ERR_REQUEST},
        {L"http://127.0.0.1:/file", DL_ERR_REQUEST},
        {L"http://bad host/file", DL_ERR_REQUEST},
        {L"http://127.0.0.1/" + std::wstring(1100, L'a'), DL_ERR_REQUEST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.Url).substr(0, 60));
        CScratchFolder folder;
        DownloadRecorder recorder;
        EXPECT_EQ(RunTask(TaskFor(c.Url, folder.Wide("out.bin"), recorder), recorder), c.Expected);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(DownloadTransfer, PostSendsTheFormHeaderAndTheBodyUnchanged) {
    ClearProxies();
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "ok"));
    });
    DownloadRecorder recorder;
    char body[] = "a=1&b=2";
    DownloadTask task = TaskFor(server.Url("/form?x=1"), L"", recorder);
    task.PostData = body;
    task.PostLength = 7;
    std::unique_ptr<DownloadTask> queued = DownloadTask::MakeQueuedCopy(task);
    // The queue keeps its own body: the caller may reuse its buffer at once.
    std::fill(std::begin(body), std::end(body) - 1, '#');

    CDownloadWorker worker(nullptr);
    worker.Holder.StopFlag = 0;
    worker.ProcessTask(std::move(queued));

    ASSERT_EQ(server.Requests().size(), 1u);
    const CTestHttpServer::Request request = server.Requests()[0];
    EXPECT_EQ(RequestLine(request.Head), "POST /form?x=1 HTTP/1.1");
    const std::set<std::string> expected = {
        "Host: 127.0.0.1:" + std::to_string(server.Port()),
        "User-Agent: HTTPDownloader",
        "Content-Type: application/x-www-form-urlencoded; charset=UTF-8;",
        "Content-Length: 7",
    };
    EXPECT_EQ(HeaderLines(request.Head), expected);
    EXPECT_EQ(request.Body, "a=1&b=2");
    ASSERT_EQ(recorder.Of(DL_FINISHED).size(), 1u);
    EXPECT_EQ(recorder.Of(DL_FINISHED)[0].Result, DL_OK);
}

TEST(DownloadTransfer, BufferWithoutLengthIsSentAsPlainGet) {
    ClearProxies();
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "ok"));
    });
    DownloadRecorder recorder;
    DownloadTask task = TaskFor(server.Url("/get"), L"", recorder);
    task.PostData = "ignored";
    task.PostLength = 0;
    EXPECT_EQ(RunTask(task, recorder), DL_OK);

    ASSERT_EQ(server.Requests().size(), 1u);
    const CTestHttpServer::Request request = server.Requests()[0];
    EXPECT_EQ(RequestLine(request.Head), "GET /get HTTP/1.1");
    const std::set<std::string> expected = {
        "Host: 127.0.0.1:" + std::to_string(server.Port()),
        "User-Agent: HTTPDownloader",
    };
    EXPECT_EQ(HeaderLines(request.Head), expected);
    EXPECT_TRUE(request.Body.empty());
}

TEST(DownloadTransfer, BlanksAndWideCharactersAreEscapedOnTheWireButNotOnDisk) {
    ClearProxies();
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "ok"));
    });
    CScratchFolder folder;
    DownloadRecorder recorder;
    DownloadTask task =
        TaskFor(server.Url("/dir name") + L"/\u6587\u4ef6.ini", folder.Wide(), recorder);
    task.AppendUrlName = true;
    EXPECT_EQ(RunTask(task, recorder), DL_OK);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.Requests()[0].Head),
              "GET /dir%20name/%E6%96%87%E4%BB%B6.ini HTTP/1.1");
    EXPECT_EQ(ReadFile(folder.Path + "/\xE6\x96\x87\xE4\xBB\xB6.ini"), "ok");
}

TEST(DownloadTransfer, HttpsAddressesSpeakTlsAndHttpOnesDoNot) {
    ClearProxies();
    CTestHttpServer server([](int, const CTestHttpServer::Request&) {});
    const std::string https = "https://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    DownloadRecorder recorder;
    EXPECT_EQ(RunTask(TaskFor(std::wstring(https.begin(), https.end()), L"", recorder), recorder),
              DL_ERR_CONNECT);
    DownloadRecorder plainRecorder;
    RunTask(TaskFor(server.Url("/x"), L"", plainRecorder), plainRecorder);

    ASSERT_EQ(server.Requests().size(), 2u);
    // 0x16 opens a TLS handshake record.
    EXPECT_EQ(static_cast<unsigned char>(server.Requests()[0].Head.at(0)), 0x16);
    EXPECT_EQ(server.Requests()[1].Head.rfind("GET /x HTTP/1.1\r\n", 0), 0u);
}

// A program run for the length of a test, ended by its own id.
class CChildProcess {
public:
    explicit CChildProcess(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        Pid = ::fork();
        if (Pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~CChildProcess() {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
    }

private:
    pid_t Pid = -1;
};

bool WaitUntilListening(uint16_t port) {
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(DownloadTransfer, HttpsRefusesACertificateTheSystemDoesNotTrust) {
    ClearProxies();
    const std::string openssl = "/usr/bin/openssl";
    if (!Exists(openssl)) {
        GTEST_SKIP() << "no openssl command to run a TLS server with";
    }
    CScratchFolder folder;
    const std::string key = folder.Path + "/key.pem";
    const std::string cert = folder.Path + "/cert.pem";
    const std::string make =
        openssl + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1" +
        " -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" + " -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const uint16_t port = CTestHttpServer::ClosedPort();
    CChildProcess server({openssl, "s_server", "-quiet", "-www", "-accept",
                          "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key});
    ASSERT_TRUE(WaitUntilListening(port));
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    // The server itself works for a client that trusts this certificate.
    EXPECT_EQ(std::system(("curl -s -o /dev/null --cacert " + cert + " " + url).c_str()), 0);

    DownloadRecorder recorder;
    EXPECT_EQ(RunTask(TaskFor(std::wstring(url.begin(), url.end()), L"", recorder), recorder),
              DL_ERR_CONNECT);
}

class DestinationNaming : public ::testing::Test {
protected:
    void SetUp() override { ClearProxies(); }
    CTestHttpServer Server{[](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "[version]\n"));
    }};
    CScratchFolder Folder;
    DownloadRecorder Recorder;
};

TEST_F(DestinationNaming, AppendUrlNameAddsTheLastSegmentToTheFolder) {
    for (const std::wstring& folderPath : {Folder.Wide(), Folder.Wide() + L"/"}) {
        DownloadRecorder recorder;
        DownloadTask task = TaskFor(Server.Url("/update/app.ini"), folderPath, recorder);
        task.AppendUrlName = true;
        EXPECT_EQ(RunTask(task, recorder), DL_OK);
        EXPECT_EQ(recorder.Of(DL_FINISHED)[0].FilePath, Folder.Wide("app.ini"));
        EXPECT_EQ(ReadFile(Folder.Path + "/app.ini"), "[version]\n");
    }
}

TEST_F(DestinationNaming, AddressEndingInSlashCannotBeCreatedAndKeepsTheFolder) {
    DownloadTask task = TaskFor(Server.Url("/update/"), Folder.Wide(), Recorder);
    task.AppendUrlName = true;
    EXPECT_EQ(RunTask(task, Recorder), DL_ERR_CREATE_FILE);
    EXPECT_TRUE(std::filesystem::is_directory(Folder.Path));
}

TEST_F(DestinationNaming, UniqueNamePrefixesAGuid) {
    DownloadTask task = TaskFor(Server.Url("/update/app.ini"), Folder.Wide(), Recorder);
    task.UniqueName = true;
    EXPECT_EQ(RunTask(task, Recorder), DL_OK);
    const std::vector<std::string> names = Folder.Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(IsGuidThenName(names[0], "_app.ini")) << names[0];
    EXPECT_EQ(Recorder.Of(DL_FINISHED)[0].FilePath, Folder.Wide(names[0]));
}

TEST(DownloadTransfer, RetryReusesTheNameTheFirstAttemptChose) {
    ClearProxies();
    int served = 0;
    CTestHttpServer server([&](int fd, const CTestHttpServer::Request&) {
        if (served++ == 0) {
            CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
        } else {
            CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "whole"));
        }
    });
    CScratchFolder folder;
    DownloadRecorder recorder;
    DownloadTask task = TaskFor(server.Url("/app.ini"), folder.Wide(), recorder);
    task.AppendUrlName = true;
    task.RetryCount = 1;
    EXPECT_EQ(RunTask(task, recorder), DL_OK);
    EXPECT_EQ(recorder.Of(DL_FINISHED)[0].FilePath, folder.Wide("app.ini"));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(ReadFile(folder.Path + "/app.ini"), "whole");
}

TEST(DownloadTransfer, FailedWriteIsReportedAsWriteError) {
    ClearProxies();
    if (!Exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "last and only block"));
    });
    DownloadRecorder recorder;
    DownloadTask task = TaskFor(server.Url("/x"), L"/dev/full", recorder);
    CDownloadWorker worker(nullptr);
    worker.Holder.StopFlag = 0;
    // Transfer alone: the failure clean-up would unlink the device.
    EXPECT_EQ(worker.Transfer(task), DL_ERR_WRITE);
}

TEST(DownloadProgress, PercentagesStayExactBeyondFourGigabytes) {
    constexpr uint64_t GIB = 1ull << 30;
    constexpr uint64_t MAX = UINT64_MAX;
    const struct {
        uint64_t Length, Remaining;
        int32_t Percent;
    } cases[] = {
        {30720, 20480, 33},
        {5 * GIB, 5 * GIB, 0},
        {5 * GIB, 5 * GIB / 2, 50},
        {5 * GIB, 0, 100},
        // A 32-bit length would see 1 byte here and call it done.
        {4 * GIB + 1, 4 * GIB, 0},
        {4 * GIB + 1, 1, 99},
        {MAX, MAX / 2, 50},
        {MAX, 1, 99},
        {MAX, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Length) + " / " + std::to_string(c.Remaining));
        EXPECT_EQ(CDownloadWorker::ProgressPercent(c.Length, c.Remaining), c.Percent);
    }
}

// Hands out zero blocks until `Available` bytes are gone, without a network.
class CCountingSession : public IHttpSession {
public:
    explicit CCountingSession(uint64_t available) : Available(available) {}
    HttpStep Send(const HttpRequest&) override { return HttpStep::Ok; }
    bool QueryStatus(uint32_t& status) override { return status = 200, true; }
    bool QueryContentLength(uint64_t&) override { return false; }
    HttpStep Read(char*, size_t capacity, size_t& got) override {
        got = static_cast<size_t>(std::min<uint64_t>(capacity, Available));
        Available -= got;
        return HttpStep::Ok;
    }
    bool BodyOverran() const override { return false; }
    uint64_t Available;
};

struct ProgressTally {
    static void Callback(void* context, int32_t, int32_t event, int32_t, intptr_t value) {
        auto* self = static_cast<ProgressTally*>(context);
        if (event == DL_PROGRESS) {
            self->Count++;
            self->Monotonic = self->Monotonic && value >= self->Last && value <= 100;
            self->Last = value;
        }
    }
    uint64_t Count = 0;
    intptr_t Last = 0;
    bool Monotonic = true;
};

TEST(DownloadProgress, CopiesBodiesBeyondFourGigabytesToTheEnd) {
    constexpr uint64_t LENGTH = (5ull << 30) + 1234;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(sink, 0);
    CDownloadWorker worker(nullptr);
    worker.Holder.StopFlag = 0;

    ProgressTally whole;
    DownloadTask task;
    task.Callback = &ProgressTally::Callback;
    task.Context = &whole;
    CCountingSession complete(LENGTH);
    EXPECT_EQ(worker.CopyBody(complete, task, sink, LENGTH), DL_OK);
    EXPECT_EQ(complete.Available, 0u);
    EXPECT_EQ(whole.Count, (LENGTH + 10239) / 10240);
    EXPECT_EQ(whole.Last, 100);
    EXPECT_TRUE(whole.Monotonic);

    // A body that ends past the 4 GiB mark but before its length is no success.
    ProgressTally cut;
    task.Context = &cut;
    CCountingSession shorter((4ull << 30) + 7);
    EXPECT_EQ(worker.CopyBody(shorter, task, sink, LENGTH), DL_ERR_READ);
    EXPECT_LT(cut.Last, 100);
    ::close(sink);
}

} // namespace
