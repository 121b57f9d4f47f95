// Runs the real launcher executable on a private display with its own
// settings folders, and looks at it only from outside: windows on the
// display, its exit code, its settings file, and kelvo-post.
#pragma once

#include "tests/launcher_run/ChildProcess.h"
#include "tests/launcher_run/TestDisplay.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

class CLauncherRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> Environment() const;
    // argv[0] is program (the built launcher unless given).
    void StartLauncher(const std::vector<std::string>& args, const std::string& program = {});
    // kelvo-post's exit code.
    int Post(const std::vector<std::string>& args);
    // True once the launcher's windows take posted messages.
    bool WaitUntilListening();
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

    std::filesystem::path SettingsFile() const;
    void WriteSettings(const std::string& text);
    // A value of the settings file, empty when absent. Section and key are
    // found without regard to letter case, as the launcher finds them.
    std::string ReadSetting(const std::string& section, const std::string& key) const;
    // "Common"/"RunCount" as the settings file holds it; -1 when absent.
    int ReadRunCount() const;
    // Runs xdotool against this display; its exit code.
    int XdoTool(const std::vector<std::string>& args);

    std::filesystem::path Root;
    CTestDisplay Display;
    CChildProcess Launcher;
};
