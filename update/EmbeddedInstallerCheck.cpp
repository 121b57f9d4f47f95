// Installers that carry their own code signature, checked by the system and
// pinned to the signing certificate the build names.
#include "platform/CodeSignature.h"
#include "update/InstallerCheck.h"
#include "update/SignerDecision.h"
#include "update/UpdateSettings.h"

bool InstallerCheckConfigured() {
    return !CurrentUpdateSettings().SignerThumbprint.empty();
}

std::wstring InstallerSignatureUrl(const std::wstring& /*installerUrl*/) {
    return {};
}

bool InstallerIsAuthentic(const std::wstring& installerPath,
                          const std::wstring& /*signaturePath*/) {
    return IsTrustedSigner(plat::ReadCodeSignature(installerPath),
                           CurrentUpdateSettings().SignerThumbprint);
}
