// The update over TLS: certificates from a test authority that the
// downloader is told to trust through SSL_CERT_FILE.
#include "UpdateFlowFixture.h"

#include <cstdlib>

using namespace updatetest;

namespace {

// Paths to the generated TLS files, plus whether every openssl step succeeded.
struct TestAuthority {
    fs::path Folder;
    fs::path Authority;
    fs::path Certificate; // for 127.0.0.1, signed by the authority
    fs::path Key;
    fs::path Stranger; // self-signed for 127.0.0.1, trusted by nobody
    fs::path StrangerKey;
    bool Made = false;
};

// Runs through the shell with all output discarded; true only on a zero exit status.
bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Made once, before any thread exists, with the openssl command.
const TestAuthority& Authority() {
    // A function-local static, so the files are made and SSL_CERT_FILE is set exactly once, on
    // first use.
    static const TestAuthority made = [] {
        TestAuthority tls;
        tls.Folder = TestRoot() / "tls";
        fs::create_directories(tls.Folder);
        const std::string dir = tls.Folder.string();
        tls.Authority = tls.Folder / "authority.pem";
        tls.Certificate = tls.Folder / "server.pem";
        tls.Key = tls.Folder / "server.key";
        tls.Stranger = tls.Folder / "stranger.pem";
        tls.StrangerKey = tls.Folder / "stranger.key";
        // Each key is a P-256 EC key written without a passphrase (-nodes).
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        WriteText(tls.Folder / "san.cnf", "subjectAltName=IP:127.0.0.1\n");
        // The && chain stops at the first failing command and leaves Made false.
        tls.Made =
            Run("openssl req -x509" + ec + " -keyout " + dir + "/authority.key -out " +
                tls.Authority.string() + " -days 2 -subj /CN=KelvoTestAuthority") &&
            Run("openssl req" + ec + " -keyout " + tls.Key.string() + " -out " + dir +
                "/server.csr -subj /CN=127.0.0.1") &&
            Run("openssl x509 -req -in " + dir + "/server.csr -CA " + tls.Authority.string() +
                " -CAkey " + dir + "/authority.key -CAcreateserial -days 2 -extfile " + dir +
                "/san.cnf -out " + tls.Certificate.string()) &&
            Run("openssl req -x509" + ec + " -keyout " + tls.StrangerKey.string() + " -out " +
                tls.Stranger.string() + " -days 2 -subj /CN=127.0.0.1 -addext " +
                "subjectAltName=IP:127.0.0.1");
        // Points the process's default trust store at the test authority alone, replacing any
        // system certificates for the downloader.
        setenv("SSL_CERT_FILE", tls.Authority.c_str(), 1);
        return tls;
    }();
    return made;
}

// A namespace-scope initializer, so the authority is built during static initialization. Tests
// then assert on Made instead of building it themselves.
const bool AuthorityReady = Authority().Made;

class UpdateHttpsTest : public CUpdateFlowTest {
protected:
    // Makes the fixture's site serve TLS with the authority-signed certificate.
    std::unique_ptr<CUpdateSite> MakeSite() override {
        return std::make_unique<CUpdateSite>(Authority().Certificate.string(),
                                             Authority().Key.string());
    }
};

TEST_F(UpdateHttpsTest, DescriptorAndInstallerArriveOverTls) {
    ASSERT_TRUE(AuthorityReady);
    // Guards against the site silently falling back to plain HTTP.
    ASSERT_EQ(Site->Url("/app.ini").rfind("https://", 0), 0u);
    Offer("1.0.0.1");
    StartLoginStage();
    StartVersionCheck();
    EXPECT_EQ(RunLoopUntil([] { return false; }), 0);
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 1);
    EXPECT_FALSE(WaitForInstallerRecord().empty());
    EXPECT_EQ(LastUpgradeRecord(), L"1.0.0.1");
}

// A server whose certificate the downloader cannot trust, or that is
// reached under a name its certificate does not carry, offers nothing.
class UpdateUntrustedTest : public CUpdateFlowTest, public ::testing::WithParamInterface<bool> {
protected:
    // true serves the self-signed stranger certificate; false serves the valid certificate but is
    // reached by another name.
    std::unique_ptr<CUpdateSite> MakeSite() override {
        return GetParam() ? std::make_unique<CUpdateSite>(Authority().Stranger.string(),
                                                          Authority().StrangerKey.string())
                          : std::make_unique<CUpdateSite>(Authority().Certificate.string(),
                                                          Authority().Key.string());
    }
};

TEST_P(UpdateUntrustedTest, ShowsNothing) {
    ASSERT_TRUE(AuthorityReady);
    Offer("1.0.0.1");
    // The version-check URL is rewritten to use localhost, and Module is built again after that
    // setting is written, with its window class and title set anew.
    if (!GetParam()) {
        // The certificate names 127.0.0.1 only.
        WriteIniString(L"Common", L"VersionCheck", Site->WideUrl("/app.ini", "localhost"));
        Module = std::make_unique<CGlobalModule>(Site->WideUrl("/client"));
        Module->WindowClass = TEST_WINDOW_CLASS;
        Module->Title = L"kelvoVarnhold";
    }
    RunVersionCheckThroughTheDecision();
    EXPECT_TRUE(PromptCalls().empty());
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 0);
}

INSTANTIATE_TEST_SUITE_P(Server, UpdateUntrustedTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "UnknownAuthority" : "OtherName";
                         });

} // namespace
