// Started by the launch tests with chosen arguments, so that the real
// process command line carries the switches under test. Builds the
// application object like a start of the launcher does and prints what the
// tests compare.
#include "app/GlobalModule.h"
#include "app/RunModes.h"
#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

#include <cstdio>

int main() {
    CGlobalModule module;
    std::printf("setup=%d uninstall=%d desktop=%d runcount=%d\n%s\n%s\n%s\n",
                IsSetupSuccRun() ? 1 : 0, IsUninstallSuccRun() ? 1 : 0, IsShowDeskTopRun() ? 1 : 0,
                module.RunCount, plat::WideToUtf8(module.GetLoginUrl()).c_str(),
                plat::WideToUtf8(plat::GetFullCommandLine()).c_str(),
                plat::WideToUtf8(plat::GetExecutablePath()).c_str());
    return 0;
}
