// Downloads through the proxy the desktop's settings name, resolved per
// address by the desktop's proxy resolver. The settings are the desktop's
// own (the GNOME proxy schema), kept in a private settings file.
#include "DownloadTestSupport.h"
#include "TestHttpServer.h"
#include "net/HTTPDownloader.h"
#include "platform/ProxyResolver.h"
#include "support/TestHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

std::string RequestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

class DesktopProxy : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            ::unsetenv(name);
        }
        // The settings file must be in place before the first lookup reads it.
        const std::string config = TestHomeFolder() + "/config";
        std::filesystem::create_directories(config + "/glib-2.0/settings");
        std::ofstream(config + "/glib-2.0/settings/keyfile")
            << "[system/proxy]\nmode='manual'\nignore-hosts=['localhost']\n\n"
            << "[system/proxy/http]\nhost='127.0.0.1'\nport=" << Proxy.Port() << "\n";
        ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    }

    // Answers every request itself, the way a caching proxy would.
    CTestHttpServer Proxy{[](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "from the proxy"));
    }};
    CTestHttpServer Origin{[](int fd, const CTestHttpServer::Request&) {
        CTestHttpServer::SendAll(fd, CTestHttpServer::Response(200, "from the origin"));
    }};
    CScratchFolder Folder;
    DownloadRecorder Recorder;
};

TEST_F(DesktopProxy, EachAddressGoesWhereTheDesktopSends) {
    const std::string port = std::to_string(Origin.Port());
    EXPECT_EQ(plat::LookUpProxies("http://127.0.0.1:" + port + "/", std::atomic<int32_t>{0}),
              std::vector<std::string>{"http://127.0.0.1:" + std::to_string(Proxy.Port())});

    CHTTPDownloader downloader;
    downloader.Options.FindProxies = &plat::LookUpProxies;
    ASSERT_TRUE(downloader.Start());
    DownloadTask task;
    task.Callback = &DownloadRecorder::Callback;
    task.Context = &Recorder;
    task.Url = Origin.Url("/app.ini");
    task.FilePath = Folder.Wide("proxied.ini");
    downloader.AddTask(task);
    // "localhost" is on the desktop's list of hosts reached directly.
    task.Url = L"http://localhost:" + std::wstring(port.begin(), port.end()) + L"/app.ini";
    task.FilePath = Folder.Wide("direct.ini");
    downloader.AddTask(task);
    ASSERT_TRUE(Recorder.WaitFor(DL_FINISHED, 2, 10s));
    downloader.StopAll();

    for (const auto& finished : Recorder.Of(DL_FINISHED)) {
        EXPECT_EQ(finished.Result, DL_OK);
    }
    EXPECT_EQ(ReadFile(Folder.Path + "/proxied.ini"), "from the proxy");
    EXPECT_EQ(ReadFile(Folder.Path + "/direct.ini"), "from the origin");
    ASSERT_EQ(Proxy.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(Proxy.Requests()[0].Head),
              "GET http://127.0.0.1:" + port + "/app.ini HTTP/1.1");
    EXPECT_EQ(Origin.Requests().size(), 1u);
}

} // namespace
