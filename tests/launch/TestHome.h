// Every launch test process gets its own data and config folders, set before
// anything can cache a path, and each test starts without a settings file.
#pragma once

#include "state/DataPaths.h"
#include "state/IniFile.h"
#include "support/TestHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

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
