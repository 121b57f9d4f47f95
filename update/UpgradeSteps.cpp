// The update's steps after each download, on the download worker that
// finished it. Window calls are carried to the UI thread by the platform
// layer; the worker waits for the prompt.
#include "app/GlobalModule.h"
#include "app/LauncherMessages.h"
#include "net/DownloadTask.h"
#include "net/HTTPDownloader.h"
#include "platform/ElevatedStart.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "state/DataPaths.h"
#include "state/IniSettings.h"
#include "update/InstallerCheck.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheck.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Which windows the offer hid, so a failed update shows exactly those again
// (the player may have gone on to the game meanwhile). Written before the
// installer is queued and read after it finished, on other workers.
std::atomic<bool> LoginHidden{false};
std::atomic<bool> BackdropHidden{false};

bool ShowPrompt(HWND owner, const std::wstring& text) {
    const UpdateSettings& settings = CurrentUpdateSettings();
    if (settings.ShowPrompt) {
        return settings.ShowPrompt(owner, text, UPDATE_PROMPT_CAPTION);
    }
    // IDCANCEL only comes back when the message loop has ended and nothing
    // was shown: the launcher is on its way out, and nobody agreed.
    return plat::ShowMessageBox(owner, text, UPDATE_PROMPT_CAPTION, MB_OK) == IDOK;
}

void HideLauncherWindows(CGlobalModule& module) {
    LoginHidden = plat::ShowWindow(module.FormLogin.GetHwnd(), SW_HIDE);
    BackdropHidden = plat::ShowWindow(module.FormBack.GetHwnd(), SW_HIDE);
}

// Nothing was started: the player gets the launcher back and the next start
// offers the same version again.
void ShowLauncherWindowsAgain(CGlobalModule& module) {
    const HWND login = module.FormLogin.GetHwnd();
    if (BackdropHidden.exchange(false)) {
        plat::ShowWindow(module.FormBack.GetHwnd(), SW_SHOWNA);
    }
    if (LoginHidden.exchange(false)) {
        plat::ShowWindow(login, SW_SHOWNA);
        plat::SetForegroundWindow(login);
    }
}

// By its UTF-8 form, which names the same file everywhere: a narrow path
// would go through the ANSI code page on Windows, and the data folder's
// name is Chinese.
void RemoveFile(const std::wstring& path) {
    const std::string utf8 = plat::WideToUtf8(path);
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())),
                            ignored);
}

void OfferUpdate(CGlobalModule& module, const std::wstring& descriptorPath) {
    const UpdateFacts facts = ReadUpdateFacts(descriptorPath, GetLastUpgradeIniPath());
    module.OfferedVersion = facts.CurrentVersion;
    if (!UpdateApplies(facts)) {
        return;
    }
    if (!ShowPrompt(module.FormLogin.GetHwnd(), UpdatePromptText(module.OfferedVersion))) {
        return;
    }
    HideLauncherWindows(module);
    StartInstallerDownload(module);
}

void StartInstaller(CGlobalModule& module, const std::wstring& installerPath) {
    const std::vector<std::wstring> arguments{INSTALLER_SILENT_SWITCH, INSTALLER_UPGRADE_SWITCH};
    bool started = false;
    // Whatever the installer is, it arrived without permissions to run.
    if (plat::MakeExecutableForOwner(installerPath)) {
        started = IsProcessElevated()
                      ? plat::StartDetached(installerPath, arguments)
                      : plat::StartDetachedElevated(installerPath, arguments,
                                                    CurrentUpdateSettings().ElevationProgram);
    }
    if (!started) {
        ShowLauncherWindowsAgain(module);
        return;
    }
    WriteIniString(L"version", L"lastUpgradeVer", module.OfferedVersion, GetLastUpgradeIniPath());
    plat::PostWindowMessage(module.FormLogin.GetHwnd(), UM_CLOSE_FORM, 0, 0);
}

std::wstring SignaturePath(const std::wstring& installerPath) {
    return installerPath + L".sig";
}

// Never leaves an installer that failed the check where a later start, or
// the player, might run it.
void StartIfAuthentic(CGlobalModule& module, const std::wstring& installerPath,
                      const std::wstring& signaturePath, bool signatureStored) {
    const bool authentic = signatureStored && InstallerIsAuthentic(installerPath, signaturePath);
    if (!signaturePath.empty()) {
        RemoveFile(signaturePath);
    }
    if (!authentic) {
        RemoveFile(installerPath);
        ShowLauncherWindowsAgain(module);
        return;
    }
    StartInstaller(module, installerPath);
}

void OnInstallerStored(CGlobalModule& module, const std::wstring& installerPath) {
    if (!InstallerCheckConfigured()) {
        StartInstaller(module, installerPath);
        return;
    }
    const std::wstring signatureUrl = InstallerSignatureUrl(module.InstallerUrl);
    if (signatureUrl.empty()) {
        StartIfAuthentic(module, installerPath, {}, true);
        return;
    }
    DownloadTask signature;
    signature.Url = signatureUrl;
    signature.FilePath = SignaturePath(installerPath);
    signature.Callback = OnUpdateDownloadEvent;
    signature.Context = &module;
    signature.Tag = TAG_INSTALLER_SIGNATURE;
    if (module.Downloader == nullptr || !module.Downloader->AddTask(signature)) {
        RemoveFile(installerPath);
        ShowLauncherWindowsAgain(module);
    }
}

} // namespace

void CGlobalModule::OnDownloadFinished(std::int32_t tag, std::int32_t result, DownloadTask* task) {
    const bool stored = result == DL_OK && task != nullptr;
    switch (tag) {
    case TAG_UPDATE_DESCRIPTOR:
        if (stored) {
            OfferUpdate(*this, task->FilePath);
        }
        break;
    case TAG_INSTALLER:
        if (stored) {
            OnInstallerStored(*this, task->FilePath);
        } else {
            ShowLauncherWindowsAgain(*this);
        }
        break;
    case TAG_INSTALLER_SIGNATURE: {
        const std::wstring installerPath = GetUpgraderPath();
        StartIfAuthentic(*this, installerPath, SignaturePath(installerPath), stored);
        break;
    }
    default:
        break;
    }
}
