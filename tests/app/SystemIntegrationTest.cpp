#include "state/SystemIntegration.h"

#include "platform/TextCodec.h"
#include "state/DataPaths.h"
#include "support/TestHome.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Set before anything asks for a folder: the data folder is computed once
// per process.
const fs::path TestRoot = [] {
    const fs::path root = TestHomeFolder();
    for (const char* sub : {"data", "config", "bin"}) {
        fs::create_directories(root / sub);
    }
    // No desktop handlers for anything, so the fallbacks are what runs.
    ::setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    return root;
}();

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program on PATH that writes its arguments, one a line, into a file.
void InstallRecorder(const std::string& name, const fs::path& record) {
    const fs::path program = TestRoot / "bin" / name;
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".tmp'\n"
                           << "/bin/mv '" << record.string() << ".tmp' '" << record.string()
                           << "'\n";
    fs::permissions(program, fs::perms::owner_all);
}

bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The command line a desktop session would run for the entry, parsed by
// GLib's own desktop-entry and shell-quoting rules.
std::string ReadEntryKey(const fs::path& entry, const char* key) {
    std::string value;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* text = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        value = text != nullptr ? text : "";
        g_free(text);
    }
    g_key_file_free(file);
    return value;
}

std::vector<std::string> ParseExec(const fs::path& entry) {
    std::vector<std::string> args;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
            for (gchar** arg = argv; *arg; ++arg) {
                std::string text = *arg;
                // %% is the field-code escape of a literal percent sign.
                for (auto pos = text.find("%%"); pos != std::string::npos;
                     pos = text.find("%%", pos + 1)) {
                    text.erase(pos, 1);
                }
                args.push_back(text);
            }
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_key_file_free(file);
    return args;
}

class SystemIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(TestRoot / "config");
        OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override { ::setenv("PATH", OldPath.c_str(), 1); }

    fs::path Entry() const { return TestRoot / "config" / "autostart" / "kelvoVarnhold.desktop"; }

    std::string OldPath;
};

} // namespace

TEST_F(SystemIntegrationTest, AutoStartAddQueryRemove) {
    EXPECT_EQ(plat::WideToUtf8(GetAutoStartEntryPath()), Entry().string());
    EXPECT_FALSE(IsAutoStartEnabled());

    // The folder does not exist yet; adding creates it.
    ASSERT_TRUE(SetAutoStart(true));
    EXPECT_TRUE(IsAutoStartEnabled());
    const std::string text = ReadFile(Entry());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=kelvoVarnhold\n"), std::string::npos) << text;
    const auto args = ParseExec(Entry());
    ASSERT_EQ(args.size(), 2u) << text;
    EXPECT_EQ(args[0], fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(args[1], "/autorun");

    // Adding again replaces the entry; nothing temporary is left beside it.
    ASSERT_TRUE(SetAutoStart(true));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(Entry().parent_path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(SetAutoStart(false));
    EXPECT_FALSE(IsAutoStartEnabled());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(SetAutoStart(false)) << "nothing was there to remove";
}

TEST_F(SystemIntegrationTest, AutoStartExecSurvivesAwkwardPaths) {
    for (const std::string path : {"/opt/my games/kelvo Varnhold", "/opt/\"quoted\"/it's",
                                   "/opt/$HOME/`id`/50%/back\\slash/launcher"}) {
        ASSERT_TRUE(AddAutoStart(plat::Utf8ToWide(path))) << path;
        const auto args = ParseExec(Entry());
        ASSERT_EQ(args.size(), 2u) << ReadFile(Entry());
        EXPECT_EQ(args[0], path);
        EXPECT_EQ(args[1], "/autorun");
        // The session checks this file before it runs the entry.
        EXPECT_EQ(ReadEntryKey(Entry(), "TryExec"), path);
    }
    // A path that cannot be written into one Exec line is refused rather
    // than written as an entry that starts something else.
    EXPECT_FALSE(AddAutoStart(L"/opt/two\nlines"));
    EXPECT_FALSE(AddAutoStart(L""));
}

TEST_F(SystemIntegrationTest, AnyEntryOfThatNameCountsAsEnabled) {
    fs::create_directories(Entry().parent_path());
    std::ofstream(Entry()) << "not a desktop entry at all";
    EXPECT_TRUE(IsAutoStartEnabled());
    EXPECT_TRUE(RemoveAutoStart());
    EXPECT_FALSE(IsAutoStartEnabled());

    // A dangling link is still an entry the user can see and remove.
    fs::create_symlink(TestRoot / "nowhere", Entry());
    EXPECT_TRUE(IsAutoStartEnabled());
    EXPECT_TRUE(RemoveAutoStart());
}

TEST_F(SystemIntegrationTest, OpenInBrowserFallsBackWhenNoHandlerExists) {
    const fs::path record = TestRoot / "browser.args";
    const std::string address = "kelvo-nohandler://pay.example/?game=vhld&x=1 2";

    // x-www-browser first, with the address as one argument.
    fs::remove_all(TestRoot / "bin");
    fs::create_directories(TestRoot / "bin");
    InstallRecorder("x-www-browser", record);
    InstallRecorder("xdg-open", TestRoot / "xdg-open.args");
    ::setenv("PATH", ((TestRoot / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    OpenInBrowser(plat::Utf8ToWide(address));
    ASSERT_TRUE(WaitForFile(record, 10s));
    EXPECT_EQ(ReadFile(record), address + "\n");
    EXPECT_FALSE(fs::exists(TestRoot / "xdg-open.args"));

    // Without it, xdg-open.
    fs::remove(TestRoot / "bin" / "x-www-browser");
    ::setenv("PATH", (TestRoot / "bin").c_str(), 1);
    OpenInBrowser(plat::Utf8ToWide(address));
    ASSERT_TRUE(WaitForFile(TestRoot / "xdg-open.args", 10s));
    EXPECT_EQ(ReadFile(TestRoot / "xdg-open.args"), address + "\n");

    // Something shaped like an option is never handed to a program.
    fs::remove(TestRoot / "xdg-open.args");
    OpenInBrowser(L"--help");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(TestRoot / "xdg-open.args"));
}

TEST_F(SystemIntegrationTest, IconAnimateStartsOnlyWhenPresent) {
    const fs::path marker = TestRoot / "icon-animate.ran";
    const fs::path program = plat::WideToUtf8(GetDataFolder() + L"iconAnimate.exe");
    fs::remove(program);
    LaunchIconAnimate();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker));

    std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    LaunchIconAnimate();
    EXPECT_TRUE(WaitForFile(marker, 10s));
}
