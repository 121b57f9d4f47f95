/*
 * Queues the update downloads and routes their completion back into CGlobalModule.
 * StartVersionCheck queues the descriptor once per run. Its finish event reaches
 * OnUpdateDownloadEvent, which passes finished tasks to CGlobalModule::OnDownloadFinished, and
 * that calls StartInstallerDownload once the player accepts. The version-bound overloads fix the
 * launcher's own LAUNCHER_VERSION. IsProcessElevated lets the settings override the platform's
 * answer.
 */
#include "update/VersionCheck.h"

#include "app/GlobalModule.h"
#include "net/DownloadTask.h"
#include "net/HTTPDownloader.h"
#include "platform/Shell.h"
#include "state/DataPaths.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheckTesting.h"

namespace {

// Touched on the UI thread only.
bool VersionCheckStarted = false;

void QueueUpdateDownload(CGlobalModule& module, const std::wstring& url,
                         const std::wstring& destination, bool appendUrlName, std::int32_t tag) {
    if (module.Downloader == nullptr) {
        return;
    }
    // The downloader is started by the first download queued.
    if (!module.Downloader->Started) {
        module.Downloader->Start();
    }
    DownloadTask task;
    task.Url = url;
    task.FilePath = destination;
    task.AppendUrlName = appendUrlName;
    task.UniqueName = false;
    // A failed download is deleted and is not retried, since RetryCount is 0.
    task.DeleteOnFailure = true;
    task.RetryCount = 0;
    task.Callback = OnUpdateDownloadEvent;
    task.Context = &module;
    task.Tag = tag;
    module.Downloader->AddTask(task);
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
    // Progress and other events are ignored. For a finished event, value carries the DownloadTask
    // pointer.
    if (event != DL_FINISHED || context == nullptr) {
        return;
    }
    static_cast<CGlobalModule*>(context)->OnDownloadFinished(
        tag, result, reinterpret_cast<DownloadTask*>(value));
}

bool IsVersionInRange(const std::wstring& range) {
    return IsVersionInRange(range, LAUNCHER_VERSION);
}

bool UpdateApplies(const UpdateFacts& facts) {
    return UpdateApplies(facts, LAUNCHER_VERSION);
}

bool IsProcessElevated() {
    // A value set in the settings wins over the platform's own check.
    const std::optional<bool>& stated = CurrentUpdateSettings().Elevated;
    return stated.has_value() ? *stated : plat::IsProcessElevated();
}
