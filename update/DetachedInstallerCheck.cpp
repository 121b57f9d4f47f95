// Installers with an Ed25519 signature in a file of their own beside them.
#include "platform/TextCodec.h"
#include "update/InstallerCheck.h"
#include "update/InstallerSignature.h"
#include "update/UpdateSettings.h"

bool InstallerCheckConfigured() {
    return !CurrentUpdateSettings().PublicKeyHex.empty();
}

std::wstring InstallerSignatureUrl(const std::wstring& installerUrl) {
    return installerUrl + L".sig";
}

bool InstallerIsAuthentic(const std::wstring& installerPath, const std::wstring& signaturePath) {
    return VerifyFileSignature(plat::WideToUtf8(installerPath), plat::WideToUtf8(signaturePath),
                               CurrentUpdateSettings().PublicKeyHex);
}
