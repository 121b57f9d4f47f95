#include "app/Launcher.h"

#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "app/Router.h"
#include "app/RunModes.h"
#include "forms/FormBack.h"
#include "platform/ImageDecoder.h"
#include "platform/MessageLoop.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "state/SystemIntegration.h"

namespace {

constexpr RECT LOGIN_SCREEN_RECT{0, 0, 1164, 704};
constexpr WORD IDI_LAUNCHER = 151;

// The largest image of the icon group, premultiplied as the window system
// takes it; empty when the icon is missing or damaged.
plat::IconImage LoadClassIcon(HINSTANCE instance) {
    plat::IconImage icon;
    const std::vector<plat::ResourceData> images = plat::FindIconImages(instance, IDI_LAUNCHER);
    plat::DecodedImage decoded;
    if (images.empty() || !plat::DecodePng(images.back().Data, images.back().Size, decoded)) {
        return icon;
    }
    const int bytesPerPixel = decoded.BitsPerPixel / 8;
    icon.Width = decoded.Width;
    icon.Height = decoded.Height;
    icon.Bgra.resize(static_cast<std::size_t>(decoded.Width) * decoded.Height * 4);
    for (int y = 0; y < decoded.Height; ++y) {
        for (int x = 0; x < decoded.Width; ++x) {
            const std::uint8_t* in = decoded.Pixels.data() +
                                     static_cast<std::size_t>(y) * decoded.Pitch +
                                     static_cast<std::size_t>(x) * bytesPerPixel;
            std::uint8_t* out =
                icon.Bgra.data() + (static_cast<std::size_t>(y) * decoded.Width + x) * 4;
            const unsigned alpha = decoded.HasAlpha ? in[3] : 255;
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
            }
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return icon;
}

} // namespace

bool RegisterWindowClass(HINSTANCE instance) {
    plat::WindowClassInfo info;
    info.Name = GlobalModule().WindowClass;
    info.Style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    info.Procedure = LauncherWndProc;
    info.Icon = LoadClassIcon(instance);
    info.HasBackground = true;
    info.Background = RGB(255, 255, 255);
    // What installers and scripts may send; nothing else from outside.
    info.OutsideMessages = {UM_CLOSE_FORM, UM_CONFIRM_QUIT, WM_CLOSE};
    return plat::RegisterWndClass(info);
}

int RunLauncher() {
    CGlobalModule& module = GlobalModule();
    if (IsSetupSuccRun() || IsUninstallSuccRun()) {
        module.FormLogin.CreateHidden();
        if (!plat::IsWindow(module.FormLogin.GetHwnd())) {
            return LAUNCHER_EXIT_NO_WINDOW;
        }
        return RunMessageLoop();
    }
    if (IsShowDeskTopRun()) {
        module.FormLogin.CreateHidden();
        ShowDesktop();
        if (!plat::IsWindow(module.FormLogin.GetHwnd())) {
            return LAUNCHER_EXIT_NO_WINDOW;
        }
        plat::PostWindowMessage(module.FormLogin.GetHwnd(), UM_CLOSE_FORM, 0, 0);
        return RunMessageLoop();
    }

    BuildLoginStage(module);
    if (!plat::IsWindow(module.FormLogin.GetHwnd())) {
        return LAUNCHER_EXIT_NO_WINDOW;
    }
    LaunchIconAnimate();
    return RunMessageLoop();
}

void BuildLoginStage(CGlobalModule& module) {
    module.FormBack.SetRect(&LOGIN_SCREEN_RECT);
    module.FormBack.CreateBackdropWindow();
    ShowOffscreen(module.FormBack);
    module.FormLogin.SetRect(&LOGIN_SCREEN_RECT);
    // The login page starts loading here: the engine's processes start on
    // the other core while the artwork below is decoded and drawn.
    module.FormLogin.InitWindow();
    // A browser control may deliver the page's first result while a window
    // call waits; a login screen it has already placed stays where it is.
    if (!module.FormLogin.HasPlacedLoginScreen()) {
        ShowOffscreen(module.FormLogin);
    }
    module.FormBack.DrawBackdrop();
}

int RunMessageLoop() {
    plat::CMessageLoop loop;
    loop.AddMessageFilter(&GlobalModule());
    const int exitCode = loop.Run();
    loop.RemoveMessageFilter(&GlobalModule());
    return exitCode;
}
