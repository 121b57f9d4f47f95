/*
 * Run-mode tests: each reports whether its switch text appears anywhere in the full command line.
 */
#include "app/RunModes.h"

#include "platform/CommandLine.h"

namespace {

// A plain substring test, so "/setupsuccess" also matches "/setupsucc".
bool CommandLineContains(const wchar_t* switchText) {
    return plat::GetFullCommandLine().find(switchText) != std::wstring::npos;
}

} // namespace

bool IsSetupSuccRun() {
    return CommandLineContains(L"/setupsucc");
}

bool IsUninstallSuccRun() {
    return CommandLineContains(L"/uninstallsucc");
}

bool IsShowDeskTopRun() {
    return CommandLineContains(L"/ShowDeskTop");
}
