// The launcher's self-update: once per run, after the login page has arrived,
// the operator's update descriptor is fetched and, when a newer version
// applies, the player is told, the launcher's windows are hidden, the
// installer is downloaded (with its signature when a signing key is set),
// started silently and the launcher ends. A failed download, a failed start
// or a refused elevation brings the windows back and the launcher keeps
// running; the same version is offered again at the next start.
#pragma once

#include "update/UpdateDecision.h"
#include "update/UpdateDescriptor.h"

#include <cstdint>

class CGlobalModule;

// Tags of the update's downloads.
inline constexpr std::int32_t TAG_UPDATE_DESCRIPTOR = 0;
inline constexpr std::int32_t TAG_INSTALLER = 1;
inline constexpr std::int32_t TAG_INSTALLER_SIGNATURE = 2;

// The switches every installer is started with.
inline constexpr wchar_t INSTALLER_SILENT_SWITCH[] = L"/S";
inline constexpr wchar_t INSTALLER_UPGRADE_SWITCH[] = L"/PXUPGRADE";

// Starts the version check; every later call in the same run does nothing.
// On the UI thread.
void StartVersionCheck();

// Queues the installer download (with no once-only rule of its own).
void StartInstallerDownload(CGlobalModule& module);

// The DownloadCallback of both update downloads; context is the
// CGlobalModule. Only DL_FINISHED is acted on.
void OnUpdateDownloadEvent(void* context, std::int32_t tag, std::int32_t event, std::int32_t result,
                           intptr_t value);

// IsVersionInRange and UpdateApplies for this launcher (LAUNCHER_VERSION).
bool IsVersionInRange(const std::wstring& range);
bool UpdateApplies(const UpdateFacts& facts);

// True when the launcher runs with full rights, or as CurrentUpdateSettings
// says.
bool IsProcessElevated();
