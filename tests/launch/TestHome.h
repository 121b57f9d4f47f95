// Every launch test process gets its own data and config folders, set before
// anything can cache a path, and each test starts without a settings file.
#pragma once

#include "state/DataPaths.h"
#include "state/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

inline const std::string& TestHomeFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-launch-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) {
            std::abort();
        }
        static std::string toRemove = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(toRemove, ignored);
        });
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        return pattern;
    }();
    return folder;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHomeFolder();
        std::filesystem::remove(std::filesystem::path(SettingsPath()));
    }
    static std::string SettingsPath() {
        return std::string(TestHomeFolder()) + "/data/kelvo游戏/kelvo_vhld/Dexil.ini";
    }
    static CIniFile Settings() { return CIniFile(GetSettingsIniPath()); }
};
