// Making sure a downloaded installer is the operator's before it is
// started, by whatever means the platform has: a detached signature fetched
// beside the installer, or the signature the installer carries itself.
#pragma once

#include <string>

// True when this build checks installers at all (a key or a signer is set
// in CurrentUpdateSettings); otherwise installers start unchecked.
bool InstallerCheckConfigured();

// The address of the detached signature to download beside the installer
// at installerUrl; empty when installers carry their own.
std::wstring InstallerSignatureUrl(const std::wstring& installerUrl);

// True only when the installer passes the check. signaturePath is the
// downloaded detached signature, unused when installers carry their own.
bool InstallerIsAuthentic(const std::wstring& installerPath, const std::wstring& signaturePath);
