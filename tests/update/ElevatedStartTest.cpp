/*
 * Checks the platform calls that start a program detached, either directly or through an elevation
 * wrapper, and the call that adds the owner's execute bit. Each test gets its own temporary folder
 * with two scripts. A recording script writes the path, arguments and session it ran with. An
 * elevator script answers according to a mode file beside it. The recording script writes under a
 * temporary name and renames at the end, so WaitForRecord only ever reads a whole record. TearDown
 * removes the folder, so nothing carries over between tests.
 */
#include "platform/ElevatedStart.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Widens each byte to one wide character, which leaves the ASCII-only paths built here unchanged.
std::wstring Wide(const fs::path& path) {
    const std::string text = path.string();
    return std::wstring(text.begin(), text.end());
}

class ElevatedStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string's own buffer is passed and
        // then read back as the folder name.
        std::string pattern = (fs::temp_directory_path() / "kelvo-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Record = Folder / "record";
        // A program that writes its path, arguments, session and process id,
        // then stays a moment so its session can be seen while it runs.
        Program = Write("PexoDexilUpgrade.exe",
                        "#!/bin/sh\n"
                        "printf '%s\\n' \"$0\" \"$@\" > '" +
                            Record.string() +
                            ".tmp'\n"
                            "set -- $(cat /proc/$$/stat)\n"
                            "echo \"session=$6 pid=$1\" >> '" +
                            Record.string() +
                            ".tmp'\n"
                            "mv '" +
                            Record.string() + ".tmp' '" + Record.string() + "'\n",
                        0700);
        // Records its arguments in a file named after itself plus ".args", then reads its mode
        // file. It exits 126 for refuse, 127 for fail, and 0 without running anything for ignore.
        // Any other mode, or no mode file, makes it exec its arguments.
        Elevator = Write("pkexec-stand-in",
                         "#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                         "case \"$(cat \"$0.mode\" 2>/dev/null)\" in\n"
                         "refuse) exit 126 ;;\n"
                         "fail) exit 127 ;;\n"
                         "ignore) exit 0 ;;\n"
                         "esac\n"
                         "exec \"$@\"\n",
                         0700);
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Write(const std::string& name, const std::string& text, mode_t mode) {
        const fs::path path = Folder / name;
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

    void ElevatorAnswers(const std::string& mode) { Write("pkexec-stand-in.mode", mode, 0600); }

    std::vector<std::string> WaitForRecord() {
        // Polls every 10 ms for up to 10 seconds. On timeout the missing file gives an empty list,
        // which the callers' size assertions then reject.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Record) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(Record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // A process that started its own session has a session id equal to its pid. That session must
    // also differ from the test's own session.
    static void ExpectOwnSession(const std::string& line) {
        unsigned long session = 0;
        unsigned long pid = 1;
        ASSERT_EQ(std::sscanf(line.c_str(), "session=%lu pid=%lu", &session, &pid), 2) << line;
        EXPECT_EQ(session, pid);
        EXPECT_NE(static_cast<pid_t>(session), getsid(0));
    }

    const std::vector<std::wstring> Switches{L"/S", L"/PXUPGRADE"};
    fs::path Folder;
    fs::path Record;
    fs::path Program;
    fs::path Elevator;
};

// The record has four lines: the script's $0 (the path it was started by), the two switches, and
// the session line.
TEST_F(ElevatedStartTest, StartsTheProgramByItsPathWithExactlyItsArgumentsInItsOwnSession) {
    ASSERT_TRUE(plat::StartDetached(Wide(Program), Switches));
    const std::vector<std::string> record = WaitForRecord();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0], Program.string());
    EXPECT_EQ(record[1], "/S");
    EXPECT_EQ(record[2], "/PXUPGRADE");
    ExpectOwnSession(record[3]);
}

TEST_F(ElevatedStartTest, AProgramThatCannotBeExecutedIsAFailedStart) {
    EXPECT_FALSE(plat::StartDetached(Wide(Folder / "missing"), Switches));
    // A script without execute permission, a 0700 file with no #! line, and a directory are all
    // failed starts.
    EXPECT_FALSE(plat::StartDetached(Wide(Write("plain", "#!/bin/sh\n", 0600)), Switches));
    EXPECT_FALSE(plat::StartDetached(Wide(Write("blob", "MZ\x90\x00", 0700)), Switches));
    EXPECT_FALSE(plat::StartDetached(Wide(Folder), Switches));
}

TEST_F(ElevatedStartTest, ElevationGrantedRunsTheProgramThroughTheWrapper) {
    ElevatorAnswers("grant");
    ASSERT_TRUE(plat::StartDetachedElevated(Wide(Program), Switches, Wide(Elevator)));
    const std::vector<std::string> record = WaitForRecord();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(record.begin(), record.begin() + 3),
                ElementsAre(Program.string(), "/S", "/PXUPGRADE"));
    ExpectOwnSession(record[3]);
    std::ifstream asked(Elevator.string() + ".args");
    std::vector<std::string> words;
    for (std::string line; std::getline(asked, line);) {
        words.push_back(line);
    }
    // The wrapper receives /bin/sh, -c, a command string that is not checked, then the program
    // path and the two switches. sh makes that program path the command's $0.
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0], "/bin/sh");
    EXPECT_EQ(words[1], "-c");
    EXPECT_EQ(words[3], Program.string());
    EXPECT_EQ(words[4], "/S");
    EXPECT_EQ(words[5], "/PXUPGRADE");
}

TEST_F(ElevatedStartTest, ElevationNotGrantedIsAFailedStartAndRunsNothing) {
    // "ignore" exits 0 without running anything, so a zero exit from the wrapper alone must not
    // count as a start.
    for (const char* mode : {"refuse", "fail", "ignore"}) {
        ElevatorAnswers(mode);
        EXPECT_FALSE(plat::StartDetachedElevated(Wide(Program), Switches, Wide(Elevator))) << mode;
    }
    EXPECT_FALSE(plat::StartDetachedElevated(Wide(Program), Switches, L"kelvo-no-such-pkexec"));
    EXPECT_FALSE(
        plat::StartDetachedElevated(Wide(Program), Switches, Wide(Folder / "no-such-pkexec")));
    ElevatorAnswers("grant");
    EXPECT_FALSE(plat::StartDetachedElevated(Wide(Folder / "missing"), Switches, Wide(Elevator)));
    // None of the runs above may have started the program.
    EXPECT_FALSE(fs::exists(Record));
}

TEST_F(ElevatedStartTest, ExecutableForTheOwnerKeepsEveryOtherPermission) {
    const fs::path file = Write("installer", "x", 0640);
    ASSERT_TRUE(plat::MakeExecutableForOwner(Wide(file)));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner's execute bit is added, so 0640 becomes 0740 and every other bit is kept.
    EXPECT_EQ(info.st_mode & 07777, 0740u);
    EXPECT_FALSE(plat::MakeExecutableForOwner(Wide(Folder / "missing")));
    EXPECT_FALSE(plat::MakeExecutableForOwner(Wide(Folder)));
}

} // namespace
