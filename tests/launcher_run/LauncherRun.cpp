/*
 * Gives each launcher test a fresh temporary root with data, config, cache and home folders, plus
 * a private display. It builds one environment that every child program gets: the XDG folders and
 * HOME point inside that root, and DISPLAY names the private display. StartLauncher, Post and
 * XdoTool all use this environment, so they reach the same display and settings. The settings
 * helpers write and parse the ini file under the data folder.
 */
#include "tests/launcher_run/LauncherRun.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// The unsigned char cast keeps bytes above 127, as in UTF-8 text, from reaching tolower as
// negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces, tabs and carriage returns at both ends, so Windows line endings vanish. For "
// a=b\r", first is 2 and the last kept index is 4, giving length 3 and "a=b". A blank line gives
// an empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

void CLauncherRunTest::SetUp() {
    // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable, and afterwards it
    // holds the created folder.
    char pattern[] = "/tmp/kelvo-run.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Root = pattern;
    for (const char* sub : {"data", "config", "cache", "home"}) {
        std::filesystem::create_directories(Root / sub);
    }
    ASSERT_TRUE(Display.Start()) << "no private display with a window manager";
}

void CLauncherRunTest::TearDown() {
    Launcher.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
}

std::vector<std::string> CLauncherRunTest::Environment() const {
    return {"DISPLAY=" + Display.Name(),
            "XDG_DATA_HOME=" + (Root / "data").string(),
            "XDG_CONFIG_HOME=" + (Root / "config").string(),
            "XDG_CACHE_HOME=" + (Root / "cache").string(),
            "HOME=" + (Root / "home").string(),
            "GDK_BACKEND=x11",
            "NO_AT_BRIDGE=1",
            "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"};
}

void CLauncherRunTest::StartLauncher(const std::vector<std::string>& args,
                                     const std::string& program) {
    std::vector<std::string> argv{program.empty() ? std::string(KELVO_LAUNCHER_PATH) : program};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(Launcher.Start(argv, Environment()));
}

int CLauncherRunTest::Post(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KELVO_POST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv, Environment(), 20s);
}

// The predicate also ends the wait when the launcher has died. The final IsRunning turns that case
// into false, so true means a post was taken while the launcher ran.
bool CLauncherRunTest::WaitUntilListening() {
    // WM_NULL does nothing, so asking until someone takes it is harmless.
    return Display.WaitUntil([&] { return !Launcher.IsRunning() || Post({"0"}) == 0; }, 30s) &&
           Launcher.IsRunning();
}

std::optional<int> CLauncherRunTest::WaitForExit(std::chrono::milliseconds timeout) {
    return Launcher.Wait(timeout);
}

std::filesystem::path CLauncherRunTest::SettingsFile() const {
    return Root / "data" / "kelvo游戏" / "kelvo_vhld" / "Dexil.ini";
}

void CLauncherRunTest::WriteSettings(const std::string& text) {
    std::filesystem::create_directories(SettingsFile().parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(SettingsFile()) << text;
}

// A line starting with [ becomes the current section, lowercased with its brackets. Keys are
// trimmed and lowercased before comparing, and the first match wins. With "[COMMON]" followed by "
// RunCount = 6", asking for Common/runcount returns "6".
std::string CLauncherRunTest::ReadSetting(const std::string& section,
                                          const std::string& key) const {
    std::ifstream in(SettingsFile());
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line.front() == '[') {
            current = Lower(line);
            continue;
        }
        const auto eq = line.find('=');
        if (current == "[" + Lower(section) + "]" && eq != std::string::npos &&
            Lower(Trim(line.substr(0, eq))) == Lower(key)) {
            return Trim(line.substr(eq + 1));
        }
    }
    return {};
}

int CLauncherRunTest::ReadRunCount() const {
    const std::string value = ReadSetting("Common", "RunCount");
    // atoi gives 0 for text that is not a number, so only an absent value reads as -1.
    return value.empty() ? -1 : std::atoi(value.c_str());
}

int CLauncherRunTest::XdoTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv, Environment(), 20s);
}
