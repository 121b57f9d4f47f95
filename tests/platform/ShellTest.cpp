/*
 * Tests for starting programs. Each test gets a fresh folder from mkdtemp, and Script writes a
 * script there that records its arguments in out.txt. WaitForOutput polls for that file, because
 * the started process runs on its own after StartProcess or OpenWithDefaultHandler returns.
 * SplitArguments is checked against a table of blank and quote cases.
 */
#include "platform/Shell.h"

#include "platform/TextCodec.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvo-shell-XXXXXX";
        // mkdtemp replaces the XXXXXX in place and creates the folder.
        Folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A script that writes its arguments, one a line, into out.txt.
    std::string Script(const std::string& name) {
        const std::string path = Folder + "/" + name;
        // The script writes out.tmp and then renames it, so once out.txt exists it is complete and
        // WaitForOutput never reads a half-written file.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << Folder
                            << "/out.tmp\"\nmv \"" << Folder << "/out.tmp\" \"" << Folder
                            << "/out.txt\"\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string WaitForOutput() {
        const std::string out = Folder + "/out.txt";
        // Up to 250 polls of 20 ms, about 5 seconds. After that the file is read anyway, giving an
        // empty string when it is missing.
        for (int i = 0; i < 250 && !fs::exists(out); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Folder;
};

TEST_F(ShellTest, StartedProgramGetsItsArgumentsUnchanged) {
    // The space and non-ASCII characters check that the path reaches the system as one piece.
    const std::string script = Script("安装 程序.sh");
    const std::wstring path = plat::Utf8ToWide(script);
    ASSERT_TRUE(plat::StartProcess(path, {L"/S", L"/PXUPGRADE", L"两 个"}));
    EXPECT_EQ(WaitForOutput(), "/S\n/PXUPGRADE\n两 个\n");
}

TEST_F(ShellTest, MissingProgramsAreReportedAsNotStarted) {
    EXPECT_FALSE(plat::StartProcess(plat::Utf8ToWide(Folder + "/absent"), {}));
    EXPECT_FALSE(plat::StartProcess(L"kelvo-no-such-program", {}));
    EXPECT_FALSE(plat::OpenWithDefaultHandler(L""));
}

TEST_F(ShellTest, OpeningAnExecutableFileRunsIt) {
    const std::string script = Script("companion");
    ASSERT_TRUE(plat::OpenWithDefaultHandler(plat::Utf8ToWide(script)));
    // The script gets no arguments, so its output is empty. The existence check below tells this
    // apart from a timeout.
    EXPECT_EQ(WaitForOutput(), "");
    EXPECT_TRUE(fs::exists(Folder + "/out.txt"));
}

TEST_F(ShellTest, ElevationMeansRunningAsRoot) {
    // Elevated exactly when the effective user id is root.
    EXPECT_EQ(plat::IsProcessElevated(), geteuid() == 0);
}

TEST(SplitArgumentsTest, BlanksSeparateAndQuotesGroup) {
    // Quotes group and are removed even mid-word, so say" two words" gives one argument. A lone
    // pair of quotes gives one empty argument, while empty text gives none.
    const struct {
        const wchar_t* Text;
        std::vector<std::wstring> Expected;
    } cases[] = {
        {L"/S /PXUPGRADE", {L"/S", L"/PXUPGRADE"}},
        {L"  spaced   out ", {L"spaced", L"out"}},
        {L"\"C:\\a b\\c.exe\" /x", {L"C:\\a b\\c.exe", L"/x"}},
        {L"say\" two words\"", {L"say two words"}},
        {L"\"\"", {L""}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        // The streamed length helps tell which case failed.
        EXPECT_EQ(plat::SplitArguments(c.Text), c.Expected) << std::wstring(c.Text).size();
    }
}

} // namespace
