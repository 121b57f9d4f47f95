// Process entry point of the launcher.
#include "app/GlobalModule.h"
#include "app/Launcher.h"
#include "app/Router.h"
#include "platform/MessageLoop.h"
#include "platform/Resources.h"

#include <cstdio>

namespace {

constexpr UINT IDS_APP_TITLE = 103;
constexpr UINT IDS_WINDOW_CLASS = 109;
constexpr int TEXT_BUFFER_SIZE = 100;

// Built before main runs: by then the settings are read, the run counter is
// handled and the login address is composed, whatever the run mode.
CGlobalModule TheGlobalModule;

std::wstring LoadText(HINSTANCE instance, UINT id) {
    wchar_t buffer[TEXT_BUFFER_SIZE];
    const int length = plat::LoadStringResource(instance, id, buffer, TEXT_BUFFER_SIZE);
    return std::wstring(buffer, length > 0 ? length : 0);
}

} // namespace

int main() {
    // Without a display no window can exist, and without a window nothing
    // would ever end the message loop.
    if (!plat::InitializePlatform()) {
        std::fputs("kelvoVarnhold: cannot open the display\n", stderr);
        return LAUNCHER_EXIT_NO_WINDOW;
    }
    CGlobalModule& module = GlobalModule();
    HINSTANCE instance = nullptr;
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
