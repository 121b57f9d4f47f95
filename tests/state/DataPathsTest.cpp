/*
 * Tests the data-folder helpers and the XDG user-folder lookup. DataPaths gives every path as the
 * data folder under the test home plus a file or subfolder name, with GetUpgradeFolder building
 * its own chain when it is missing. EnsureDirectoryExists is checked to create a whole chain and
 * to report failure when any part is a file. GetRoamingDataFolder and GetUserConfigFolder are
 * checked under changed XDG_DATA_HOME, XDG_CONFIG_HOME and HOME values set by EnvironmentScope,
 * which puts back the old environment when each case ends.
 */
#include "state/DataPaths.h"

#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "support/TestHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The paths contain non-ASCII text, so they go to std::filesystem as UTF-8.
fs::path Native(const std::wstring& path) {
    return fs::path(plat::WideToUtf8(path));
}

TEST(AddTrailingBackslash, AppendsTheSeparatorOnlyWhereMissing) {
    struct Case {
        const wchar_t* path;
        const wchar_t* result;
    };
    // An empty path stays empty, and "/" already ends with the separator.
    for (const Case& c : {Case{L"", L""}, Case{L"/x", L"/x/"}, Case{L"/x/", L"/x/"},
                          Case{L"x", L"x/"}, Case{L"/", L"/"}}) {
        EXPECT_EQ(AddTrailingBackslash(c.path), c.result);
    }
}

TEST(DataPaths, FolderChainIsCreatedBelowTheUsersDataFolder) {
    const std::string data = TestHomeFolder() + "/data";
    const std::wstring folder = GetDataFolder();
    EXPECT_EQ(folder, plat::Utf8ToWide(data) + L"/kelvo游戏/kelvo_vhld/");
    EXPECT_TRUE(fs::is_directory(Native(folder)));
    // The data folder already ends with '/', so the file name is appended directly.
    EXPECT_EQ(GetSettingsIniPath(), folder + L"Dexil.ini");

    // The upgrade folder keeps the doubled separator in its text and builds
    // its whole chain again whenever it was removed.
    fs::remove_all(data);
    EXPECT_EQ(GetDataFolder(), folder);
    const std::wstring upgrade = GetUpgradeFolder();
    // The folder ends with '/' and the subfolder text begins with one, so the result holds "//".
    EXPECT_EQ(upgrade, folder + L"/Upgrade/");
    EXPECT_TRUE(fs::is_directory(Native(upgrade)));
    EXPECT_EQ(GetLastUpgradeIniPath(), upgrade + L"LastUpgrade.ini");
    EXPECT_EQ(GetUpgraderPath(), upgrade + L"PexoDexilUpgrade.exe");
}

TEST(EnsureDirectoryExists, ReportsWhetherTheWholeChainExists) {
    const std::string base = TestHomeFolder() + "/ensure";
    fs::create_directories(base);
    std::ofstream(base + "/file") << "x";
    struct Case {
        std::string path;
        bool result;
    };
    // An empty path fails. A trailing slash and an existing folder both succeed. A path below a
    // regular file fails, and so does a path naming the file itself.
    for (const Case& c :
         {Case{"", false}, Case{base + "/a/b/c", true}, Case{base + "/a/b/c/", true},
          Case{base, true}, Case{base + "/file/below", false}, Case{base + "/file", false}}) {
        EXPECT_EQ(EnsureDirectoryExists(plat::Utf8ToWide(c.path)), c.result) << c.path;
        // Only the cases that succeed are checked to have left a directory behind.
        if (c.result) {
            EXPECT_TRUE(fs::is_directory(c.path)) << c.path;
        }
    }
}

// Sets or clears environment variables for one scope.
class EnvironmentScope {
public:
    // The old value, or its absence, is saved before the change. A nullptr value removes the
    // variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restoring runs in reverse order, so if a name was set twice, the value from before the first
    // Set is the one left.
    ~EnvironmentScope() {
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST(UserFolders, FollowTheXdgRules) {
    // The account's home from the password database is the fallback when HOME is not an absolute
    // path.
    const passwd* account = getpwuid(getuid());
    const std::string accountHome = account != nullptr ? account->pw_dir : "";
    struct Case {
        const char* xdg;
        const char* home;
        std::string data; // empty: none can be determined
        std::string config;
    };
    // One XDG value serves both variables. An absolute one is used as it is, while a relative or
    // empty one is ignored in favour of HOME. A trailing slash on HOME is dropped, so "/h/" gives
    // "/h/.local/share". A relative HOME falls back to the account home, or to no folder at all
    // when there is none.
    const std::vector<Case> cases = {
        {"/x/data", "/h", "/x/data", "/x/data"},
        {"relative/data", "/h", "/h/.local/share", "/h/.config"},
        {"", "/h/", "/h/.local/share", "/h/.config"},
        {nullptr, "/h", "/h/.local/share", "/h/.config"},
        {nullptr, "relative-home", accountHome.empty() ? "" : accountHome + "/.local/share",
         accountHome.empty() ? "" : accountHome + "/.config"},
    };
    for (const Case& c : cases) {
        EnvironmentScope env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("XDG_CONFIG_HOME", c.xdg);
        env.Set("HOME", c.home);
        // The strings start as "unchanged" and are compared only when the call reports success.
        std::wstring data = L"unchanged";
        std::wstring config = L"unchanged";
        const bool haveData = plat::GetRoamingDataFolder(data);
        const bool haveConfig = plat::GetUserConfigFolder(config);
        const std::string label = std::string(c.xdg ? c.xdg : "(unset)") + " " + c.home;
        EXPECT_EQ(haveData, !c.data.empty()) << label;
        EXPECT_EQ(haveConfig, !c.config.empty()) << label;
        if (haveData) {
            EXPECT_EQ(plat::WideToUtf8(data), c.data) << label;
        }
        if (haveConfig) {
            EXPECT_EQ(plat::WideToUtf8(config), c.config) << label;
        }
    }
}

} // namespace
