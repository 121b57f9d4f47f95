#include "update/VersionCheck.h"

#include "app/GlobalModule.h"
#include "net/DownloadTask.h"
#include "net/HTTPDownloader.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"
#include "state/DataPaths.h"
#include "state/IniSettings.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheckTesting.h"

#include <filesystem>
#include <system_error>

namespace {

// Touched on the UI thread only.
bool VersionCheckStarted = false;

void QueueUpdateDownload(CGlobalModule& module, const std::wstring& url,
                         const std::wstring& destination, bool appendUrlName, std::int32_t tag) {
    if (module.Downloader == nullptr) {
        return;
    }
    if (!module.Downloader->Started) {
        module.Downloader->Start();
    }
    DownloadTask task;
    task.Url = url;
    task.FilePath = destination;
    task.AppendUrlName = appendUrlName;
    task.UniqueName = false;
    task.DeleteOnFailure = true;
    task.RetryCount = 0;
    task.Callback = OnUpdateDownloadEvent;
    task.Context = &module;
    task.Tag = tag;
    module.Downloader->AddTask(task);
}

bool FitsAsDescriptor(const std::wstring& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(plat::WideToUtf8(path), error);
    return !error && size <= MAX_DESCRIPTOR_BYTES;
}

} // namespace

void StartVersionCheck() {
    if (VersionCheckStarted) {
        return;
    }
    CGlobalModule& module = GlobalModule();
    if (module.Downloader == nullptr) {
        return;
    }
    QueueUpdateDownload(module, module.VersionCheckUrl, GetUpgradeFolder(), true,
                        TAG_UPDATE_DESCRIPTOR);
    // Also when queueing failed: one try per run.
    VersionCheckStarted = true;
}

void ResetVersionCheckForTesting() {
    VersionCheckStarted = false;
}

void StartInstallerDownload(CGlobalModule& module) {
    QueueUpdateDownload(module, module.InstallerUrl, GetUpgraderPath(), false, TAG_INSTALLER);
}

void OnUpdateDownloadEvent(void* context, std::int32_t tag, std::int32_t event, std::int32_t result,
                           intptr_t value) {
    if (event != DL_FINISHED || context == nullptr) {
        return;
    }
    static_cast<CGlobalModule*>(context)->OnDownloadFinished(
        tag, result, reinterpret_cast<DownloadTask*>(value));
}

UpdateFacts ReadUpdateFacts(const std::wstring& descriptorPath,
                            const std::wstring& lastUpgradeIniPath) {
    UpdateFacts facts;
    // A hostile server could hand over any amount; the settings reader takes
    // whole files into memory.
    if (!descriptorPath.empty() && FitsAsDescriptor(descriptorPath)) {
        facts.CurrentVersion = ReadIniString(L"version", L"currentversion", L"", descriptorPath);
        facts.UpgradeRange = ReadIniString(L"version", L"upgraderange", L"", descriptorPath);
    }
    // An empty path would mean the settings file.
    if (!lastUpgradeIniPath.empty()) {
        facts.LastUpgradeVersion =
            ReadIniString(L"version", L"lastUpgradeVer", L"", lastUpgradeIniPath);
    }
    return facts;
}

bool IsProcessElevated() {
    const std::optional<bool>& stated = CurrentUpdateSettings().Elevated;
    return stated.has_value() ? *stated : plat::IsProcessElevated();
}
