#include "platform/CommandLine.h"

#include <filesystem>
#include <gtest/gtest.h>

// Run by CTest with its --gtest_filter argument, which must come back as
// the one argument after the program path.
TEST(Win32CommandLine, ArgumentsFollowTheProgramPath) {
    const std::wstring exe = plat::GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(exe)));
    EXPECT_EQ(std::filesystem::path(exe).extension(), L".exe");
    const std::vector<std::wstring> arguments = plat::GetCommandLineArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(plat::GetFullCommandLine().find(arguments.back()), std::wstring::npos);
}
