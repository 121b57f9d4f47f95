/*
 * Checks a file's Authenticode signature with WinVerifyTrust and reports the result together with
 * SHA-1 and SHA-256 hashes of the signing certificate. ReadCodeSignature runs a verify pass with
 * no UI and no revocation lookups. It reads the signer from the state data that pass leaves
 * behind, then releases that state with a second, closing call.
 */
#include "platform/CodeSignature.h"

#include "platform/win32/Win32.h"

#include <softpub.h>
#include <string>
#include <wincrypt.h>
#include <wintrust.h>

namespace plat {

namespace {

std::vector<std::uint8_t> HashCertificate(const CERT_CONTEXT& certificate, LPCWSTR algorithm) {
    // 64 bytes holds both a 20-byte SHA-1 and a 32-byte SHA-256 digest; a failed hash gives an
    // empty vector.
    BYTE hash[64];
    DWORD size = sizeof hash;
    if (!::CryptHashCertificate2(algorithm, 0, nullptr, certificate.pbCertEncoded,
                                 certificate.cbCertEncoded, hash, &size)) {
        return {};
    }
    return std::vector<std::uint8_t>(hash, hash + size);
}

// The certificate that made the primary signature; timestamp
// countersignatures and the issuers above it are not asked.
const CERT_CONTEXT* SignerCertificate(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(state);
    if (provider == nullptr) {
        return nullptr;
    }
    CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    // Signer index 0 is the primary signer, and element 0 of its chain is its own certificate; an
    // empty chain gives no certificate.
    if (signer == nullptr || signer->csCertChain == 0) {
        return nullptr;
    }
    CRYPT_PROVIDER_CERT* certificate = ::WTHelperGetProvCertFromChain(signer, 0);
    return certificate != nullptr ? certificate->pCert : nullptr;
}

} // namespace

CodeSignature ReadCodeSignature(std::wstring_view path) {
    CodeSignature result;
    const std::wstring file(path);
    if (file.empty()) {
        return result;
    }
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    // An installer is started from the launcher's own data folder, often
    // offline or behind a firewall: a revocation lookup would only hang.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    // TrustStatus keeps the raw result, 0 when the signature verified. The hashes below are taken
    // whatever that status is, so they can be filled for a signature that did not verify.
    result.TrustStatus = static_cast<std::int32_t>(::WinVerifyTrust(noWindow, &action, &data));
    if (const CERT_CONTEXT* signer = SignerCertificate(data.hWVTStateData)) {
        result.SignerSha1 = HashCertificate(*signer, BCRYPT_SHA1_ALGORITHM);
        result.SignerSha256 = HashCertificate(*signer, BCRYPT_SHA256_ALGORITHM);
    }
    // The closing call frees the state data from the verify pass, so the signer pointer must not
    // be used after this line.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(noWindow, &action, &data);
    return result;
}

} // namespace plat
