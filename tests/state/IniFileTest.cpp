/*
 * Tests CIniFile, which reads and rewrites INI files with profile-style lookup, and the
 * IniSettings functions that use the settings file when no file is given. Each fixture test gets
 * its own folder under the test home named after the test. Put writes raw bytes and Get reads them
 * back, so the checks cover exact file content, including byte order marks, CRLF and a missing
 * final newline. Ini() builds a new CIniFile for every read or write. The last fixture tests fork
 * several processes that write, read and update one file at once, and a lock file is left beside
 * it.
 */
#include "state/IniFile.h"

#include "platform/TextCodec.h"
#include "state/DataPaths.h"
#include "state/IniSettings.h"
#include "support/TestHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    // Removing the folder first keeps files from an earlier run of the same test out of this one.
    void SetUp() override {
        Folder = TestHomeFolder() + "/ini-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Path = Folder + "/t.ini";
    }
    // Binary mode writes "\r\n" and any other bytes exactly as given.
    void Put(const std::string& content) const { std::ofstream(Path, std::ios::binary) << content; }
    std::string Get() const {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CIniFile Ini() const { return CIniFile(plat::Utf8ToWide(Path)); }

    std::string Folder;
    std::string Path;
};

TEST_F(IniFileTest, FindsSectionsAndKeysWithoutRegardToLetterCase) {
    Put("; RunCount=0 in a comment\n"
        "[Common]\n"
        "  RunCount = 7  \n"
        "refer=a&b c\n"
        "Quoted=\"  spaced  \"\n"
        "Single='x'\n"
        "Lonely\"=1\n"
        "NoEquals\n"
        "Empty=\n"
        "#Hash=3\n"
        "Spiel=游戏\n"
        "[common]\n"
        "Late=1\n"
        "[ Other ]\n"
        "RunCount=9\n");
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    };
    // Spaces are trimmed around keys and values, and one pair of double or single quotes is
    // stripped, keeping the spaces inside. A lone quote stays part of the key, and a line without
    // '=' gives no key. Lines starting with ';' or '#' are skipped. Only the first matching
    // section is searched, and spaces inside the brackets are ignored.
    for (const Case& c : {
             Case{L"Common", L"RunCount", L"7"},
             Case{L"COMMON", L"runcount", L"7"},
             Case{L"common", L"REFER", L"a&b c"},
             Case{L"Common", L"Quoted", L"  spaced  "},
             Case{L"Common", L"Single", L"x"},
             Case{L"Common", L"Lonely\"", L"1"},
             Case{L"Common", L"NoEquals", L"def"},
             Case{L"Common", L"Empty", L""},
             Case{L"Common", L"#Hash", L"def"},
             Case{L"Common", L"spiel", L"游戏"},
             Case{L"Common", L"Late", L"def"}, // only the first [Common] counts
             Case{L"Other", L"RunCount", L"9"},
             Case{L"Missing", L"RunCount", L"def"},
             Case{L"Common", L"Missing", L"def"},
         }) {
        EXPECT_EQ(Ini().ReadString(c.section, c.key, L"def"), c.value)
            << plat::WideToUtf8(c.section) << "/" << plat::WideToUtf8(c.key);
    }
}

TEST_F(IniFileTest, AcceptsByteOrderMarkAndCrlf) {
    Put("\xEF\xBB\xBF[Common]\r\nA=1\r\nB = two \r\n");
    // The leading byte order mark is skipped, so "[Common]" is still read as a section header.
    EXPECT_EQ(Ini().ReadString(L"Common", L"A", L""), L"1");
    // The "\r" and the trailing space are both trimmed from "two ".
    EXPECT_EQ(Ini().ReadString(L"Common", L"B", L""), L"two");

    // A rewrite drops the mark, but not when a second one follows it: that
    // one would become the mark and turn the first line into a section
    // header, hiding what was just written.
    Put("\xEF\xBB\xBF\xEF\xBB\xBF[common]\r\n runcount =\r\n");
    ASSERT_TRUE(Ini().WriteString(L"Common", L"RunCount", L"42"));
    EXPECT_EQ(Ini().ReadInt(L"Common", L"RunCount", 0), 42);
    EXPECT_EQ(Get().substr(0, 6), "\xEF\xBB\xBF\xEF\xBB\xBF");
}

TEST_F(IniFileTest, IntegersReadLikeTheProfileIntegerRead) {
    struct Case {
        const char* stored; // null: key absent
        int value;
    };
    // An absent or empty value gives the default, -5. A leading space or sign is accepted, and
    // digits are read up to the first non-digit, so "12abc" gives 12. Text with no leading digits
    // gives 0, not the default. "0x10" stops after the "0", an out-of-range number gives 0, and
    // quotes are stripped first.
    for (const Case& c : {Case{nullptr, -5}, Case{"", -5}, Case{"42", 42}, Case{" -7", -7},
                          Case{"+5", 5}, Case{"12abc", 12}, Case{"abc", 0}, Case{"0x10", 0},
                          Case{"99999999999", 0}, Case{"\"3\"", 3}}) {
        Put(std::string("[Common]\n") + (c.stored ? std::string("N=") + c.stored + "\n" : ""));
        EXPECT_EQ(Ini().ReadInt(L"Common", L"N", -5), c.value) << (c.stored ? c.stored : "absent");
    }
}

TEST_F(IniFileTest, LongValuesAreCutAt259Characters) {
    std::wstring wide(300, L'游');
    Put("[S]\nwide=" + plat::WideToUtf8(wide) + "\nexact=" + std::string(259, 'a') + "\n");
    // The cut counts wide characters, not UTF-8 bytes, even though each 游 takes three bytes.
    EXPECT_EQ(Ini().ReadString(L"S", L"wide", L""), std::wstring(259, L'游'));
    EXPECT_EQ(Ini().ReadString(L"S", L"exact", L""), std::wstring(259, L'a'));
    // A default longer than 259 characters is cut the same way.
    EXPECT_EQ(Ini().ReadString(L"S", L"missing", std::wstring(260, L'd')), std::wstring(259, L'd'));
}

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
    const std::string before = "; settings prepared by the installer\n"
                               "[Common]\n"
                               "Unknown = keep me  \n"
                               "  runcount =  3 ; old\r\n"
                               "Bytes=\xFF\xFE not text\n"
                               "\n"
                               "[Install]\n"
                               "InstallTime=2014-03-05 12:00:00";
    Put(before);

    // The section is matched regardless of case. The line keeps its key spelling, indentation and
    // the spacing after '='. Its trailing "; old" is dropped, but its CRLF is kept.
    ASSERT_TRUE(Ini().WriteString(L"COMMON", L"RunCount", L"4"));
    // Every other line stays byte-for-byte, including the non-UTF-8 bytes and the last line
    // without a newline.
    std::string expected = "; settings prepared by the installer\n"
                           "[Common]\n"
                           "Unknown = keep me  \n"
                           "  runcount =  4\r\n"
                           "Bytes=\xFF\xFE not text\n"
                           "\n"
                           "[Install]\n"
                           "InstallTime=2014-03-05 12:00:00";
    EXPECT_EQ(Get(), expected);

    // A new key goes at the end of its section, before the blank separator;
    // a new section at the end of the file.
    ASSERT_TRUE(Ini().WriteString(L"Common", L"ActiveCount", L"1"));
    // The value is written as given, with '&' and '=' kept. The new section is appended after a
    // newline is added to the unterminated last line.
    ASSERT_TRUE(Ini().WriteString(L"Error", L"ErrorUrl", L"http://x/?a=1&b=2"));
    expected = "; settings prepared by the installer\n"
               "[Common]\n"
               "Unknown = keep me  \n"
               "  runcount =  4\r\n"
               "Bytes=\xFF\xFE not text\n"
               "ActiveCount=1\n"
               "\n"
               "[Install]\n"
               "InstallTime=2014-03-05 12:00:00\n"
               "[Error]\n"
               "ErrorUrl=http://x/?a=1&b=2\n";
    EXPECT_EQ(Get(), expected);
    // Reading trims the spaces written around "keep me".
    EXPECT_EQ(Ini().ReadString(L"common", L"unknown", L""), L"keep me");
}

TEST_F(IniFileTest, WriteCreatesTheFileAndFollowsItsLineEnds) {
    ASSERT_TRUE(Ini().WriteString(L"Install", L"InstallTime", L"2026-01-02 03:04:05"));
    // A new file gets LF line ends.
    EXPECT_EQ(Get(), "[Install]\nInstallTime=2026-01-02 03:04:05\n");

    Put("\xEF\xBB\xBF[Common]\r\nA=1\r\n");
    ASSERT_TRUE(Ini().WriteString(L"Common", L"B", L"游"));
    ASSERT_TRUE(Ini().WriteString(L"Other", L"NoValue", L""));
    ASSERT_TRUE(Ini().WriteString(L"Common", L"C", L"x"));
    // The file's CRLF line ends are used for every line added, and the rewrite drops the single
    // byte order mark. An empty value is written as "NoValue=".
    EXPECT_EQ(Get(), "[Common]\r\nA=1\r\nB=\xE6\xB8\xB8\r\nC=x\r\n[Other]\r\nNoValue=\r\n");

    Put("[Common]\nNoEquals\nA=1");
    ASSERT_TRUE(Ini().WriteString(L"Common", L"noequals", L"2"));
    ASSERT_TRUE(Ini().WriteString(L"Common", L"B", L"3"));
    // A key line without '=' gets "=2" appended and keeps its original spelling. The missing
    // newline is added before B is appended.
    EXPECT_EQ(Get(), "[Common]\nNoEquals=2\nA=1\nB=3\n");
}

TEST_F(IniFileTest, WritesThatCannotBeStoredLeaveTheFileAlone) {
    Put("[Common]\nA=1\n");
    // Section and key must be non-empty. A section may not hold ']', and a key may not hold '=' or
    // a line break.
    EXPECT_FALSE(Ini().WriteString(L"", L"A", L"2"));
    EXPECT_FALSE(Ini().WriteString(L"Common", L"", L"2"));
    EXPECT_FALSE(Ini().WriteString(L"Com]mon", L"A", L"2"));
    EXPECT_FALSE(Ini().WriteString(L"Common", L"A=B", L"2"));
    EXPECT_FALSE(Ini().WriteString(L"Common", L"A\nB", L"2"));
    EXPECT_EQ(Get(), "[Common]\nA=1\n");

    // A value can never smuggle in a line of its own.
    ASSERT_TRUE(Ini().WriteString(L"Common", L"A", L"http://x/\r\n[Common]\nA=evil"));
    // The "\r" and "\n" are removed from the value, so everything after them stays on the one
    // line.
    EXPECT_EQ(Get(), "[Common]\nA=http://x/[Common]A=evil\n");

    // No file behind an empty path, no folder, or something unreadable at
    // the path: nothing is written, reads give the defaults.
    EXPECT_FALSE(CIniFile(L"").WriteString(L"Common", L"A", L"1"));
    EXPECT_EQ(CIniFile(L"").ReadString(L"Common", L"A", L"d"), L"d");
    const std::string noFolder = Folder + "/missing/t.ini";
    EXPECT_FALSE(CIniFile(plat::Utf8ToWide(noFolder)).WriteString(L"Common", L"A", L"1"));
    EXPECT_FALSE(fs::exists(Folder + "/missing"));
    fs::remove(Path);
    // With a directory standing at the file's path, the write fails and the directory is left in
    // place.
    fs::create_directory(Path);
    EXPECT_FALSE(Ini().WriteString(L"Common", L"A", L"1"));
    EXPECT_TRUE(fs::is_directory(Path));
    EXPECT_EQ(Ini().ReadString(L"Common", L"A", L"d"), L"d");
}

TEST_F(IniFileTest, ReplacementLeavesNoTemporaryFilesAndKeepsTheMode) {
    Put("[Common]\nA=1\n");
    fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Ini().WriteString(L"Common", L"A", std::to_wstring(i)));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Five rewrites leave only the file and its lock file in the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"t.ini", "t.ini.lock"}));
    // The owner-only read and write mode set before the writes must still be in place after them.
    EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Two processes update different keys of one file as fast as they can while
// a third keeps reading a key nobody touches: no update may be lost and the
// reader must never see a partly written file.
TEST_F(IniFileTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
    // Each writer adds 120 keys of its own, named by its prefix.
    constexpr int KEYS = 120;
    Put("[Common]\nSentinel=still here\n");
    // The child leaves through _exit, so the parent's atexit handlers and buffered output are not
    // run a second time in it.
    auto spawn = [](auto body) {
        pid_t pid = fork();
        if (pid == 0) {
            _exit(body());
        }
        return pid;
    };
    auto writer = [&](const wchar_t* prefix) {
        // prefix is copied in, while the rest is taken by reference; after fork each child works
        // on its own copy of that memory.
        return [&, prefix] {
            for (int i = 0; i < KEYS; ++i) {
                if (!Ini().WriteString(L"Common", prefix + std::to_wstring(i),
                                       std::to_wstring(i))) {
                    return 1;
                }
            }
            return 0;
        };
    };
    const pid_t first = spawn(writer(L"a"));
    const pid_t second = spawn(writer(L"b"));
    const pid_t reader = spawn([&] {
        for (int i = 0; i < 3000; ++i) {
            // Any other answer fails, including the empty default that an unreadable or
            // half-written file would give.
            if (Ini().ReadString(L"Common", L"Sentinel", L"") != L"still here") {
                return 1;
            }
        }
        return 0;
    });
    for (pid_t pid : {first, second, reader}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }
    // Both writers' keys must all be present, 240 in all.
    for (int i = 0; i < KEYS; ++i) {
        EXPECT_EQ(Ini().ReadInt(L"Common", L"a" + std::to_wstring(i), -1), i);
        EXPECT_EQ(Ini().ReadInt(L"Common", L"b" + std::to_wstring(i), -1), i);
    }
}

// Several processes raise one counter by reading and writing it in one
// locked step: every raise counts.
TEST_F(IniFileTest, UpdateIsOneStepAcrossProcesses) {
    constexpr int PROCESSES = 4;
    constexpr int RAISES = 50;
    // The stored value is quoted, so Update must hand the callback the value with its quotes
    // stripped for std::stoi to read it.
    Put("[Common]\nCount=\"0\"\n");
    std::vector<pid_t> children;
    for (int p = 0; p < PROCESSES; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < RAISES; ++i) {
                // The lowercase key still finds Count. current.value() assumes the key exists,
                // which it does here.
                const bool ok = Ini().Update(L"Common", L"count", [](const auto& current) {
                    return std::optional(std::to_wstring(std::stoi(current.value()) + 1));
                });
                if (!ok) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }
    // Four processes each raising 50 times must give 200.
    EXPECT_EQ(Ini().ReadInt(L"Common", L"Count", 0), PROCESSES * RAISES);

    // A missing key is told apart from an empty one, and no answer leaves
    // the file exactly as it was.
    Put("[Common]\nEmpty=\n");
    std::vector<std::optional<std::wstring>> seen;
    auto look = [&](const std::optional<std::wstring>& current) {
        seen.push_back(current);
        return std::optional<std::wstring>();
    };
    EXPECT_TRUE(Ini().Update(L"Common", L"Empty", look));
    EXPECT_TRUE(Ini().Update(L"Common", L"Absent", look));
    EXPECT_TRUE(Ini().Update(L"Other", L"Absent", look));
    // The empty key gives an empty string. A missing key and a missing section both give
    // std::nullopt.
    EXPECT_EQ(seen, (std::vector<std::optional<std::wstring>>{L"", std::nullopt, std::nullopt}));
    EXPECT_EQ(Get(), "[Common]\nEmpty=\n");
    // Without a file to keep it in, nothing is asked.
    seen.clear();
    // With an empty path, Update returns false before calling the callback.
    EXPECT_FALSE(CIniFile(L"").Update(L"Common", L"Count", look));
    EXPECT_TRUE(seen.empty());
}

TEST(IniSettings, EmptyFileMeansTheSettingsFile) {
    TestHomeFolder();
    WriteIniString(L"Common", L"RunCount", L"12");
    // Writing without a file argument goes to the settings file.
    EXPECT_EQ(CIniFile(GetSettingsIniPath()).ReadInt(L"Common", L"RunCount", 0), 12);
    EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0), 12);
    EXPECT_EQ(ReadIniString(L"Common", L"RunCount", L""), L"12");

    const std::wstring other = plat::Utf8ToWide(TestHomeFolder() + "/other.ini");
    WriteIniString(L"version", L"lastUpgradeVer", L"1005", other);
    EXPECT_EQ(ReadIniInt(L"version", L"lastUpgradeVer", 0, other), 1005);
    // The value went only to other.ini, so the settings file gives the default 0.
    EXPECT_EQ(ReadIniInt(L"version", L"lastUpgradeVer", 0), 0);
}

} // namespace
