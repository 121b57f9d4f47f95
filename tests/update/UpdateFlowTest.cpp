/*
 * Drives the launcher's update path in-process against a local CUpdateSite. Each test sets the
 * descriptor and installer answers, starts the login stage and the version check, and runs the
 * loop until the launcher ends or the windows come back. It then checks the prompt, the window
 * hiding, the request counts, the installer's recorded arguments and the last-upgrade record. The
 * loop result tells the outcomes apart: 0 when the launcher ended by itself, LOOP_DONE when the
 * awaited condition came true. Parameterized suites cover elevated and pkexec installs, failed
 * starts, descriptors that offer nothing, and signature checks with freshly made key pairs.
 */
#include "UpdateFlowFixture.h"
#include "update/InstallerSignature.h"

#include <gmock/gmock.h>

using namespace updatetest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The exact script the test expects pkexec to receive. Under sh -c, $0 is the installer path that
// follows it. The script exits 127 unless that path is a regular executable file, prints 1, then
// execs the installer with the remaining arguments and discards its output.
const std::string ELEVATED_WRAPPER =
    "[ -f \"$0\" ] && [ -x \"$0\" ] || exit 127; printf 1; exec \"$0\" \"$@\" >/dev/null";

// The bool parameter is the launcher's Elevated setting; true runs the installer directly, false
// goes through pkexec.
class UpdateInstallTest : public CUpdateFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UpdateInstallTest, OfferedVersionIsInstalledSilentlyAndTheLauncherEnds) {
    const bool elevated = GetParam();
    CurrentUpdateSettings().Elevated = elevated;
    Offer("1.0.0.1");
    StartLoginStage();
    // The hook packs visibility into bits, 1 for the login window and 2 for the back window, so
    // login alone visible gives 1 and both give 3. The value -1 means the installer was never
    // requested, and the expected 0 means both windows were hidden first.
    std::atomic<int> visibleAtInstallerRequest{-1};
    Site->OnRequest("/kelvo_vhld.exe", [&] {
        visibleAtInstallerRequest =
            (plat::IsWindowVisible(Login()) ? 1 : 0) + (plat::IsWindowVisible(Back()) ? 2 : 0);
    });

    StartVersionCheck();
    // The predicate is never true, so the loop can only return by the launcher ending on its own,
    // which the test expects to report as 0.
    EXPECT_EQ(RunLoopUntil([] { return false; }), 0) << "the launcher did not end by itself";

    const std::vector<PromptCall> prompts = PromptCalls();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Owner, Login());
    EXPECT_EQ(prompts[0].Text, L"检测到最新版本[1.0.0.1]，确认更新！");
    EXPECT_EQ(prompts[0].Caption, L"升级提醒");
    EXPECT_EQ(visibleAtInstallerRequest.load(), 0) << "windows still up while downloading";
    const std::vector<ShowEvent> shows = ShowEvents();
    // The first two show events must both be hides, with the login window before the back window;
    // later events are not checked.
    ASSERT_GE(shows.size(), 2u);
    EXPECT_EQ(shows[0].Hwnd, Login()) << "the login window goes first";
    EXPECT_FALSE(shows[0].Shown);
    EXPECT_EQ(shows[1].Hwnd, Back());
    EXPECT_FALSE(shows[1].Shown);
    EXPECT_EQ(Site->Requests("/app.ini"), 1);
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 1);

    const std::string installer = plat::WideToUtf8(GetUpgraderPath());
    EXPECT_EQ(fs::path(installer).filename(), "PexoDexilUpgrade.exe");
    // The installer writes four lines: its own path, its two switches, and a session/pid line.
    const std::vector<std::string> record = Lines(WaitForInstallerRecord());
    ASSERT_EQ(record.size(), 4u) << "the installer did not run";
    EXPECT_EQ(record[0], installer);
    EXPECT_EQ(record[1], "/S");
    EXPECT_EQ(record[2], "/PXUPGRADE");
    // Its own session, of which it is the leader: it outlives the launcher.
    unsigned long session = 0;
    unsigned long pid = 1;
    // Both fields must parse. A session id equal to the pid means the installer leads a new
    // session, and the session differs from the test process's own.
    ASSERT_EQ(std::sscanf(record[3].c_str(), "session=%lu pid=%lu", &session, &pid), 2);
    EXPECT_EQ(session, pid);
    EXPECT_NE(static_cast<pid_t>(session), getsid(0));
    EXPECT_TRUE((fs::status(installer).permissions() & fs::perms::owner_exec) != fs::perms::none);

    // pkexec.args must stay absent when the launcher is elevated; otherwise it holds the pkexec
    // argument lines.
    const fs::path askedPkexec = StandInFolder() / "pkexec.args";
    if (elevated) {
        EXPECT_FALSE(fs::exists(askedPkexec)) << "an elevated launcher asks nobody";
    } else {
        // The installer path follows the wrapper, so it becomes $0 inside the script and the two
        // switches become "$@".
        EXPECT_THAT(Lines(ReadText(askedPkexec)),
                    ElementsAre("/bin/sh", "-c", ELEVATED_WRAPPER, installer, "/S", "/PXUPGRADE"));
    }
    // The version must be recorded both through LastUpgradeRecord and as the lastUpgradeVer key in
    // the ini file's [version] section.
    EXPECT_EQ(LastUpgradeRecord(), L"1.0.0.1");
    EXPECT_THAT(ReadText(plat::WideToUtf8(GetLastUpgradeIniPath())),
                HasSubstr("[version]\nlastUpgradeVer=1.0.0.1"));
}

// Gives the two instances readable names in the test list instead of the bare bool.
INSTANTIATE_TEST_SUITE_P(Launcher, UpdateInstallTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "Elevated" : "ThroughPkexec";
                         });

// Each way the installer can fail to start leaves the launcher up and the
// version to be offered again.
struct FailedStart {
    const char* Name;
    std::function<void(CUpdateFlowTest&, CUpdateSite&)> Arrange;
};

// Lets gtest print the case by its name rather than as raw bytes of a struct holding a
// std::function.
void PrintTo(const FailedStart& c, std::ostream* os) {
    *os << c.Name;
}

class UpdateFailedStartTest : public CUpdateFlowTest,
                              public ::testing::WithParamInterface<FailedStart> {};

// Arrange runs before StartLoginStage, so each case changes settings and site answers before the
// check can see them.
TEST_P(UpdateFailedStartTest, ShowsTheWindowsAgainAndKeepsRunning) {
    Offer("1.0.0.1");
    GetParam().Arrange(*this, *Site);
    StartLoginStage();

    StartVersionCheck();
    // Here the loop must stop because the windows came back, not because the launcher ended.
    EXPECT_EQ(RunLoopUntil([&] { return WindowsCameBack(); }), LOOP_DONE);

    EXPECT_EQ(PromptCalls().size(), 1u);
    EXPECT_TRUE(plat::IsWindow(Login())) << "the launcher must keep running";
    EXPECT_EQ(LastUpgradeRecord(), L"<none>");
    EXPECT_FALSE(fs::exists(InstallerRecord())) << "an installer ran";
}

const FailedStart FAILED_STARTS[] = {
    {"RefusedElevation",
     [](CUpdateFlowTest&, CUpdateSite&) {
         CurrentUpdateSettings().Elevated = false;
         SetElevationAnswer(false);
     }},
    {"NoPkexec",
     [](CUpdateFlowTest&, CUpdateSite&) {
         CurrentUpdateSettings().Elevated = false;
         // A program name that cannot be found on the search path, so starting pkexec fails.
         CurrentUpdateSettings().ElevationProgram = L"kelvo-no-such-pkexec";
     }},
    {"InstallerMissing",
     [](CUpdateFlowTest&, CUpdateSite& site) {
         site.Set("/kelvo_vhld.exe", {404, "gone"});
     }},
    {"InstallerBrokenOff",
     [](CUpdateFlowTest&, CUpdateSite& site) {
         // A 100000-byte length is announced, but only the installer's bytes are sent before the
         // connection ends, leaving a truncated download.
         site.Set("/kelvo_vhld.exe", {200, RecordingInstaller(), 100000});
     }},
    // Both answers would run if stored: only the final status may count.
    {"InstallerRedirectedToAnErrorPage",
     [](CUpdateFlowTest&, CUpdateSite& site) {
         // The redirect and the error page both carry a runnable body. Starting either would write
         // the installer record, so only the final 404 may decide.
         site.Set("/kelvo_vhld.exe", {302, RecordingInstaller(), 0, "/error"});
         site.Set("/error", {404, RecordingInstaller()});
     }},
    {"InstallerNotAProgram",
     [](CUpdateFlowTest&, CUpdateSite& site) {
         // A 200 answer whose body cannot be run as a program; starting it must count as a failed
         // start.
         site.Set("/kelvo_vhld.exe", "MZ not for here");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateFailedStartTest, ::testing::ValuesIn(FAILED_STARTS),
                         [](const auto& info) { return std::string(info.param.Name); });

// Descriptors that offer nothing: the player sees nothing and nothing more
// is fetched.
struct QuietCase {
    const char* Name;
    CUpdateSite::Answer Descriptor;
    const char* LastUpgrade; // nullptr: no record
};

void PrintTo(const QuietCase& c, std::ostream* os) {
    *os << c.Name;
}

class UpdateQuietTest : public CUpdateFlowTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(UpdateQuietTest, ShowsNothingAndFetchesNoInstaller) {
    Site->Set("/app.ini", GetParam().Descriptor);
    // Seeds the last-started version in the ini, using a wide string widened byte by byte from the
    // ASCII case text.
    if (GetParam().LastUpgrade != nullptr) {
        const std::string text = GetParam().LastUpgrade;
        WriteIniString(L"version", L"lastUpgradeVer", std::wstring(text.begin(), text.end()),
                       GetLastUpgradeIniPath());
    }
    // The helper's name says it runs only until the offer decision, so these checks see the state
    // right after that decision.
    RunVersionCheckThroughTheDecision();

    EXPECT_TRUE(PromptCalls().empty());
    EXPECT_EQ(Site->Requests("/app.ini"), 1);
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 0);
    EXPECT_TRUE(plat::IsWindowVisible(Login()));
    EXPECT_TRUE(plat::IsWindowVisible(Back()));
}

// A descriptor with control bytes and two NULs between the key and the version, followed by 5000
// high bytes. The version text is present, but the whole must not be read as offering 1.0.0.1.
std::string Binary() {
    std::string bytes = "[version]\ncurrentversion=\x01\xff\xfe";
    bytes += std::string("\0\0", 2) + "1.0.0.1\n" + std::string(5000, '\x80');
    return bytes;
}

// Every case must end quietly: a 404 even with a valid body; an unchanged version; a version
// already started; a range that excludes this client; a number too large for 64 bits; binary
// content; and a body past MAX_DESCRIPTOR_BYTES.
const QuietCase QUIET_CASES[] = {
    {"DescriptorMissing", {404, "[version]\ncurrentversion=1.0.0.1\n"}, nullptr},
    {"SameVersion", {200, "[version]\ncurrentversion=1.0.0.0\n"}, nullptr},
    {"AlreadyStarted", {200, "[version]\ncurrentversion=1.0.0.1\n"}, "1.0.0.1"},
    {"OutOfRange", {200, "[version]\ncurrentversion=1.0.0.1\nupgraderange=1001-1100\n"}, nullptr},
    {"HugeNumber", {200, "[version]\ncurrentversion=99999999999999999999\n"}, nullptr},
    {"BinaryBytes", {200, Binary()}, nullptr},
    {"TooLarge",
     {200, "[version]\ncurrentversion=1.0.0.1\n;" + std::string(MAX_DESCRIPTOR_BYTES, 'x') + "\n"},
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateQuietTest, ::testing::ValuesIn(QUIET_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CUpdateFlowTest, ANewerVersionThanTheLastStartedOneIsOffered) {
    WriteIniString(L"version", L"lastUpgradeVer", L"1.0.0.1", GetLastUpgradeIniPath());
    Offer("1.0.0.2", "900-1100");
    StartLoginStage();
    StartVersionCheck();
    EXPECT_EQ(RunLoopUntil([] { return false; }), 0);
    ASSERT_EQ(PromptCalls().size(), 1u);
    EXPECT_EQ(PromptCalls()[0].Text, L"检测到最新版本[1.0.0.2]，确认更新！");
    EXPECT_EQ(LastUpgradeRecord(), L"1.0.0.2");
}

// A single worker fetches in order, so the marker queued behind the descriptor finishes only after
// that fetch. Starting the check twice before it, and once more after, must still cause exactly
// one descriptor request.
TEST_F(CUpdateFlowTest, TheCheckRunsOncePerRun) {
    Offer("1.0.0.0");
    StartLoginStage();
    Module->Downloader->WorkerCount = 1;
    StartVersionCheck();
    StartVersionCheck();
    QueueMarkerBehindDescriptor();
    EXPECT_EQ(RunLoopUntil([&] { return MarkerDone.load(); }), LOOP_DONE);
    StartVersionCheck();
    // The flag is reset so the second wait really waits for the second marker.
    MarkerDone = false;
    QueueMarkerBehindDescriptor();
    EXPECT_EQ(RunLoopUntil([&] { return MarkerDone.load(); }), LOOP_DONE);
    EXPECT_EQ(Site->Requests("/app.ini"), 1);
}

// With a signing key, only an installer signed with it over every byte
// starts; anything else is removed and counts as a failed start.
struct SignatureCase {
    const char* Name;
    bool Starts;
    // Answers for the installer and its signature, given the right key pair.
    std::function<void(CUpdateSite&, const std::string& installer, const std::string& signature,
                       const std::string& otherSignature)>
        Serve;
};

void PrintTo(const SignatureCase& c, std::ostream* os) {
    *os << c.Name;
}

class UpdateSignatureTest : public CUpdateFlowTest,
                            public ::testing::WithParamInterface<SignatureCase> {
protected:
    // Writes the body to a file under the test root and signs that file. A signing failure is
    // recorded with EXPECT and returns whatever SignFile left in the signature.
    static std::string SignatureOf(const std::string& body, const UpdateSecretKey& key) {
        const fs::path file = TestRoot() / "to-sign";
        WriteText(file, body);
        std::string signature;
        EXPECT_TRUE(SignFile(file.string(), key, signature));
        return signature;
    }
};

TEST_P(UpdateSignatureTest, OnlyACorrectlySignedInstallerStarts) {
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    UpdatePublicKey otherPublic{};
    UpdateSecretKey otherSecret{};
    // Two independent pairs: only the first pair's public key is configured, and the second pair
    // supplies the OtherKey signature.
    ASSERT_TRUE(MakeSigningKeyPair(publicKey, secretKey));
    ASSERT_TRUE(MakeSigningKeyPair(otherPublic, otherSecret));
    CurrentUpdateSettings().PublicKeyHex = EncodeHex(publicKey.data(), publicKey.size());
    const std::string installer = RecordingInstaller();
    // Both signatures are computed over the unchanged installer, so each case alters only what it
    // serves.
    GetParam().Serve(*Site, installer, SignatureOf(installer, secretKey),
                     SignatureOf(installer, otherSecret));
    Offer("1.0.0.1");
    StartLoginStage();

    StartVersionCheck();
    const int code = RunLoopUntil([&] { return WindowsCameBack(); });
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe"), 1);
    // The signature is requested exactly once, even when the site answers it with a 404.
    EXPECT_EQ(Site->Requests("/kelvo_vhld.exe.sig"), 1);
    const std::string upgrader = plat::WideToUtf8(GetUpgraderPath());
    // The downloaded signature file must not remain beside the installer in either outcome.
    EXPECT_FALSE(fs::exists(upgrader + ".sig"));
    if (GetParam().Starts) {
        // A good signature lets the launcher end by itself (code 0); a bad one brings the windows
        // back (LOOP_DONE).
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(WaitForInstallerRecord().empty());
        EXPECT_EQ(LastUpgradeRecord(), L"1.0.0.1");
    } else {
        EXPECT_EQ(code, LOOP_DONE);
        EXPECT_FALSE(fs::exists(upgrader)) << "an unverified installer was left behind";
        EXPECT_FALSE(fs::exists(InstallerRecord()));
        EXPECT_EQ(LastUpgradeRecord(), L"<none>");
    }
}

const SignatureCase SIGNATURE_CASES[] = {
    {"Signed", true,
     [](CUpdateSite& site, const std::string& installer, const std::string& signature,
        const std::string&) {
         site.Set("/kelvo_vhld.exe", installer);
         site.Set("/kelvo_vhld.exe.sig", signature);
     }},
    {"ChangedByte", false,
     [](CUpdateSite& site, const std::string& installer, const std::string& signature,
        const std::string&) {
         std::string changed = installer;
         // Flips the lowest bit of the middle byte, so the signature no longer covers every byte
         // served.
         changed[changed.size() / 2] ^= 0x01;
         site.Set("/kelvo_vhld.exe", changed);
         site.Set("/kelvo_vhld.exe.sig", signature);
     }},
    {"SignatureMissing", false,
     [](CUpdateSite& site, const std::string& installer, const std::string&, const std::string&) {
         site.Set("/kelvo_vhld.exe", installer);
     }},
    {"SignatureShort", false,
     [](CUpdateSite& site, const std::string& installer, const std::string& signature,
        const std::string&) {
         site.Set("/kelvo_vhld.exe", installer);
         // Keeps at most the first 63 bytes of a valid signature.
         site.Set("/kelvo_vhld.exe.sig", signature.substr(0, 63));
     }},
    {"SignatureWithTrailingBytes", false,
     [](CUpdateSite& site, const std::string& installer, const std::string& signature,
        const std::string&) {
         site.Set("/kelvo_vhld.exe", installer);
         // A single trailing newline must already make the signature fail.
         site.Set("/kelvo_vhld.exe.sig", signature + "\n");
     }},
    {"OtherKey", false,
     [](CUpdateSite& site, const std::string& installer, const std::string&,
        const std::string& other) {
         site.Set("/kelvo_vhld.exe", installer);
         site.Set("/kelvo_vhld.exe.sig", other);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateSignatureTest, ::testing::ValuesIn(SIGNATURE_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
