// One HTTP attempt and the attempts around it, against a local server that
// answers exactly as each case needs.
#include "DownloadTestSupport.h"
#include "FullListener.h"
#include "ServerCases.h"
#include "TestHttpServer.h"
#include "net/DownloadWorker.h"
#include "net/HttpSession.h"
#include "net/ProxyChoice.h"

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
using namespace servercases;

void ClearProxies() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
}

// Runs a task the way a worker does, on the calling thread.
int32_t RunTask(const DownloadTask& task, DownloadRecorder& recorder,
                const TransferOptions& options = {}) {
    CDownloadWorker worker(nullptr, options);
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

std::string RequestPath(const std::string& head) {
    const std::string line = RequestLine(head);
    const size_t from = line.find(' ') + 1;
    return line.substr(from, line.find(' ', from) - from);
}

class ServerBehaviour : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override { ClearProxies(); }
};

TEST_P(ServerBehaviour, GivesItsCodeAndLeavesNoFailedFile) {
    const ServerCase& c = GetParam();
    std::unique_ptr<CTestHttpServer> server;
    server = std::make_unique<CTestHttpServer>([&](int fd, const CTestHttpServer::Request& r) {
        c.Respond(fd, RequestPath(r.Head), *server);
    });
    CScratchFolder folder;
    DownloadRecorder recorder;
    const std::string destination = folder.Path + "/out.bin";
    DownloadTask task = TaskFor(server->Url("/file.bin"),
                                c.Store ? folder.Wide("out.bin") : std::wstring(), recorder);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTask(task, recorder), c.Expected);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

    // The body's temporary file is gone either way.
    if (c.Stored) {
        EXPECT_EQ(ReadFile(destination), *c.Stored);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bin"});
    } else {
        EXPECT_TRUE(folder.Names().empty());
    }
    EXPECT_EQ(server->Requests().size(), c.Requests);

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
    explicit CChildProcess(std::vector<std::string> argv, const std::string& folder = "/") {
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
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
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

TEST(DownloadTransfer, HttpsNeverRedirectsDownToHttp) {
    ClearProxies();
    const std::string openssl = "/usr/bin/openssl";
    if (!Exists(openssl)) {
        GTEST_SKIP() << "no openssl command to run a TLS server with";
    }
    CTestHttpServer plain([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "plain text"));
    });
    CScratchFolder folder;
    const std::string key = folder.Path + "/key.pem";
    const std::string cert = folder.Path + "/cert.pem";
    ASSERT_EQ(
        std::system((openssl + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1" +
                     " -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" +
                     " -keyout " + key + " -out " + cert + " >/dev/null 2>&1")
                        .c_str()),
        0);
    // -HTTP serves each file as a complete answer, head included.
    const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain.Port()) + "/x";
    std::ofstream(folder.Path + "/down")
        << "HTTP/1.0 302 Found\r\nLocation: " << plainUrl << "\r\n\r\n";
    std::ofstream(folder.Path + "/up") << "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecure";
    std::ofstream(folder.Path + "/stay") << "HTTP/1.0 302 Found\r\nLocation: /up\r\n\r\n";
    const uint16_t port = CTestHttpServer::ClosedPort();
    CChildProcess server({openssl, "s_server", "-quiet", "-HTTP", "-accept",
                          "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key},
                         folder.Path);
    ASSERT_TRUE(WaitUntilListening(port));
    // The one certificate authority this test trusts.
    ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
    const std::string https = "https://127.0.0.1:" + std::to_string(port);

    DownloadRecorder down;
    EXPECT_EQ(RunTask(TaskFor(std::wstring(https.begin(), https.end()) + L"/down",
                              folder.Wide("out.bin"), down),
                      down),
              DL_ERR_STATUS);
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_FALSE(Exists(folder.Path + "/out.bin"));

    DownloadRecorder stay;
    EXPECT_EQ(RunTask(TaskFor(std::wstring(https.begin(), https.end()) + L"/stay",
                              folder.Wide("out.bin"), stay),
                      stay),
              DL_OK);
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(ReadFile(folder.Path + "/out.bin"), "secure");
}

TEST(DownloadTransfer, RedirectedPostsAndCredentialsGoWhereTheyBelong) {
    ClearProxies();
    CTestHttpServer other([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "elsewhere"));
    });
    const std::string otherUrl = "http://127.0.0.1:" + std::to_string(other.Port());
    CTestHttpServer server([&](int fd, const CTestHttpServer::Request& request) {
        const std::string path = RequestPath(request.Head);
        CTestHttpServer::SendAll(fd, path == "/see-other" ? Redirect(302, "/result")
                                     : path == "/repeat"  ? Redirect(307, "/repeated")
                                     : path == "/away"    ? Redirect(301, otherUrl + "/away")
                                                          : CTestHttpServer::Response(200, "ok"));
    });
    const auto post = [&](const std::wstring& url) {
        DownloadRecorder recorder;
        DownloadTask task = TaskFor(url, L"", recorder);
        task.PostData = "a=1";
        task.PostLength = 3;
        return RunTask(task, recorder);
    };
    EXPECT_EQ(post(server.Url("/see-other")), DL_OK);
    EXPECT_EQ(post(server.Url("/repeat")), DL_OK);
    const std::string port = std::to_string(server.Port());
    const std::wstring withUser =
        L"http://someone:secret@127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/away";
    DownloadRecorder recorder;
    EXPECT_EQ(RunTask(TaskFor(withUser, L"", recorder), recorder), DL_OK);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // 302 fetches the new address with a plain GET; 307 repeats the POST.
    EXPECT_EQ(RequestLine(requests[1].Head), "GET /result HTTP/1.1");
    EXPECT_EQ(HeaderLines(requests[1].Head)
                  .count("Content-Type: application/x-www-form-urlencoded; charset=UTF-8;"),
              0u);
    EXPECT_TRUE(requests[1].Body.empty());
    EXPECT_EQ(RequestLine(requests[3].Head), "POST /repeated HTTP/1.1");
    EXPECT_EQ(requests[3].Body, "a=1");
    // The address's credentials stay with its own server.
    EXPECT_NE(requests[4].Head.find("Authorization: Basic"), std::string::npos);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Head.find("Authorization"), std::string::npos);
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

TEST(DownloadTransfer, AKilledTransferLeavesNothingUnderTheFinalName) {
    ClearProxies();
    CTestHttpServer server([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd,
                                 "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + LARGE_BODY);
        server.WaitForRelease();
    });
    CScratchFolder folder;
    const std::string destination = folder.Path + "/out.bin";
    const std::string url = Narrow(server.Url("/x"));
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(NET_TRANSFER_CHILD, NET_TRANSFER_CHILD, url.c_str(), destination.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Kill it once part of the body is on disk.
    const uintmax_t onDisk = DL_READ_BLOCK_SIZE;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    uintmax_t written = 0;
    while (written < onDisk && std::chrono::steady_clock::now() < deadline) {
        written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path)) {
            written += entry.file_size();
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    server.Release();
    EXPECT_GE(written, onDisk);
    EXPECT_FALSE(Exists(destination));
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

// A body of several write blocks, most of it in one burst that fills blocks
// with chunks that do not fit them evenly, then a pause in the middle of a
// block: every byte lands once and in order.
TEST(DownloadTransfer, BodiesOfManyWriteBlocksArriveWholeWithOrWithoutPauses) {
    ClearProxies();
    const std::string body = PatternBody(3 * DL_WRITE_BUFFER_SIZE + 12345);
    const std::string answer = CTestHttpServer::Response(200, body);
    const size_t cut = answer.size() - DL_WRITE_BUFFER_SIZE / 2 - 777;
    CTestHttpServer server([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, std::string_view(answer).substr(0, cut));
        std::this_thread::sleep_for(50ms);
        CTestHttpServer::SendAll(fd, std::string_view(answer).substr(cut));
    });
    CScratchFolder folder;
    DownloadRecorder recorder;
    EXPECT_EQ(RunTask(TaskFor(server.Url("/big.bin"), folder.Wide("big.bin"), recorder), recorder),
              DL_OK);

    const std::string stored = ReadFile(folder.Path + "/big.bin");
    ASSERT_EQ(stored.size(), body.size());
    const auto wrong = std::mismatch(stored.begin(), stored.end(), body.begin()).first;
    EXPECT_EQ(wrong - stored.begin(), static_cast<std::ptrdiff_t>(stored.size()))
        << "first wrong byte";
    const auto progress = recorder.Of(DL_PROGRESS);
    EXPECT_EQ(progress.size(), (body.size() + DL_READ_BLOCK_SIZE - 1) / DL_READ_BLOCK_SIZE);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().Value, 100);
    server.Release();
}

TEST(DownloadTransfer, NegativeRetryCountStillMakesOneAttempt) {
    ClearProxies();
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(503, "busy"));
    });
    DownloadRecorder recorder;
    DownloadTask task = TaskFor(server.Url("/x"), L"", recorder);
    task.RetryCount = -3;
    EXPECT_EQ(RunTask(task, recorder), DL_ERR_STATUS);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(DownloadTimeLimits, SilenceAndUnansweredConnectsEndInErrorsThatRetry) {
    ClearProxies();
    TransferOptions options;
    options.ConnectLimit = 300ms;
    options.IdleLimit = 400ms;
    CTestHttpServer silent([&](int, const CTestHttpServer::Request&) { silent.WaitForRelease(); });
    CTestHttpServer stalling([&](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                         LARGE_BODY.substr(0, 15000));
        stalling.WaitForRelease();
    });
    CFullListener full;
    const std::string unanswered = "http://127.0.0.1:" + std::to_string(full.Port) + "/x";
    const struct {
        const char* Name;
        std::wstring Url;
        CTestHttpServer* Server;
        int32_t Expected;
    } cases[] = {
        {"no answer at all", silent.Url("/x"), &silent, DL_ERR_READ},
        {"silent in the body", stalling.Url("/x"), &stalling, DL_ERR_READ},
        {"connection never accepted", std::wstring(unanswered.begin(), unanswered.end()), nullptr,
         DL_ERR_CONNECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CScratchFolder folder;
        DownloadRecorder recorder;
        DownloadTask task = TaskFor(c.Url, folder.Wide("out.bin"), recorder);
        task.RetryCount = 1;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(RunTask(task, recorder, options), c.Expected);
        // Two attempts with the one-second pause between them.
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_GE(took, 1500ms);
        EXPECT_LT(took, 4s);
        if (c.Server != nullptr) {
            EXPECT_EQ(c.Server->Requests().size(), 2u);
        }
        EXPECT_TRUE(folder.Names().empty());
    }
    silent.Release();
    stalling.Release();
}

TEST(DownloadTimeLimits, ASlowButSteadyBodyIsNotSilence) {
    ClearProxies();
    TransferOptions options;
    options.IdleLimit = 300ms;
    CTestHttpServer server([](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n");
        for (size_t at = 0; at < SLOW_BODY.size(); at += 5000) {
            std::this_thread::sleep_for(100ms);
            CTestHttpServer::SendAll(fd, SLOW_BODY.substr(at, 5000));
        }
    });
    CScratchFolder folder;
    DownloadRecorder recorder;
    EXPECT_EQ(
        RunTask(TaskFor(server.Url("/x"), folder.Wide("out.bin"), recorder), recorder, options),
        DL_OK);
    EXPECT_EQ(ReadFile(folder.Path + "/out.bin"), SLOW_BODY);
}

TEST(ProxyChoice, TakesTheFirstEntryTheTransportSpeaks) {
    const struct {
        std::vector<std::string> Candidates;
        bool Usable;
        std::string Proxy;
    } cases[] = {
        {{}, true, ""},
        {{"direct://"}, true, ""},
        {{"http://proxy:3128", "direct://"}, true, "http://proxy:3128"},
        {{"socks://s:1080", "socks5://s:1080", "socks4a://s:1080"}, true, "socks5://s:1080"},
        {{"HTTPS://p:443"}, true, "HTTPS://p:443"},
        {{"ftp://p:21", "direct://"}, true, ""},
        {{"ftp://p:21"}, false, ""},
        {{"http://"}, false, ""},
        {{"nonsense"}, false, ""},
    };
    for (const auto& c : cases) {
        std::string proxy = "unset";
        EXPECT_EQ(ChooseProxy(c.Candidates, proxy), c.Usable);
        if (c.Usable) {
            EXPECT_EQ(proxy, c.Proxy);
        }
    }
}

} // namespace
