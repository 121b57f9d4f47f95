// The launcher's run from its process entry to its end; each backend's
// EntryPoint.cpp calls it with the program's module handle.
#include "app/Main.h"

#include "app/GlobalModule.h"
#include "app/InfoOptions.h"
#include "app/Launcher.h"
#include "app/Router.h"
#include "platform/CommandLine.h"
#include "platform/DisplayCheck.h"
#include "platform/MessageLoop.h"
#include "platform/Resources.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT IDS_APP_TITLE = 103;
constexpr UINT IDS_WINDOW_CLASS = 109;
constexpr int TEXT_BUFFER_SIZE = 100;

// --help and --version are answered here, before the application object
// below is built: that object reads the settings and counts the start, and
// asking for help is no start. Objects in one file are built in order.
bool AnswerInfoOption() {
    const InfoOption option = FindInfoOption(plat::GetCommandLineArguments());
    if (option == InfoOption::None) {
        return false;
    }
    const std::string text = option == InfoOption::Help ? UsageText() : VersionText();
    std::fputs(text.c_str(), stdout);
    // A reader that went away is an error worth an exit code, not silence.
    std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_SUCCESS : EXIT_FAILURE);
}

const bool InfoOptionAnswered = AnswerInfoOption();

// Built before main runs: by then the settings are read, the run counter is
// handled and the login address is composed, whatever the run mode.
CGlobalModule TheGlobalModule;

std::wstring LoadText(HINSTANCE instance, UINT id) {
    wchar_t buffer[TEXT_BUFFER_SIZE];
    const int length = plat::LoadStringResource(instance, id, buffer, TEXT_BUFFER_SIZE);
    return std::wstring(buffer, length > 0 ? length : 0);
}

} // namespace

int LauncherMain(HINSTANCE instance) {
    // Without a display no window can exist, and without a window nothing
    // would ever end the message loop.
    if (!plat::InitializePlatform()) {
        std::fprintf(stderr, "kelvoVarnhold: %s\n", plat::DescribeMissingDisplay().c_str());
        return LAUNCHER_EXIT_NO_WINDOW;
    }
    CGlobalModule& module = GlobalModule();
    module.Instance = instance;
    module.Title = LoadText(instance, IDS_APP_TITLE);
    module.WindowClass = LoadText(instance, IDS_WINDOW_CLASS);
    RegisterWindowClass(instance);

    const int result = RunLauncher();

    // Game forms left over when the loop ended go now, while the window
    // system is still there; the application object follows in static
    // destruction.
    ReleaseFinishedGameForms();
    return result;
}
